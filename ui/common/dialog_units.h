#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace trevik {

// Dialog units of the templates become pixels here, and nowhere else: the main window, its tab
// pages and settings column, and every dialog use the one scale, the same for x and y, so a
// control's place in units means the same size wherever it stands.
inline constexpr double kDialogUnitPixels = 1.75;

constexpr int Du(int units) {
  return static_cast<int>(units * kDialogUnitPixels + 0.5);
}

constexpr QRect DuRect(int x, int y, int width, int height) {
  return QRect(Du(x), Du(y), Du(width), Du(height));
}

// The main window's template, in dialog units, shared by the window and the panels it hosts.
// A tab page is 472 × 331 units; the tab area holds one whole with the tab bar above it and
// the frame around it. The settings column stands right of the tab area, the trading buttons
// below it.
namespace window_template {
inline constexpr int kTabPageWidth = 472;
inline constexpr int kTabPageHeight = 331;
inline constexpr int kTabAreaLeft = 7;
inline constexpr int kTabAreaTop = 86;
inline constexpr int kTabAreaWidth = kTabPageWidth + 4;
inline constexpr int kTabAreaHeight = kTabPageHeight + 18;
inline constexpr int kColumnLeft = kTabAreaLeft + kTabAreaWidth + 6;
inline constexpr int kWidth = kColumnLeft + 130;
inline constexpr int kButtonRowTop = kTabAreaTop + kTabAreaHeight + 7;
inline constexpr int kHeight = kButtonRowTop + 39;
}  // namespace window_template

// Every control is found by its numeric id.
inline void SetControlId(QWidget* widget, int id) {
  widget->setObjectName(QString::number(id));
}

}  // namespace trevik
