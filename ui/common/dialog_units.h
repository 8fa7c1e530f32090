#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace trevik {

// Dialog units of the templates become pixels here, and nowhere else.
//
// The main window's template (its own controls, the settings column, the login and message
// dialogs, the run-log page) turns units into pixels with one scale for x and y.
inline constexpr double kDialogUnitPixels = 1.75;

inline int Du(int units) {
  return static_cast<int>(units * kDialogUnitPixels + 0.5);
}

inline QRect DuRect(int x, int y, int width, int height) {
  return QRect(Du(x), Du(y), Du(width), Du(height));
}

// The tab pages and the settings dialogs were drawn for the 8-point dialog font, whose units
// are smaller: four horizontal units are six pixels, eight vertical units thirteen. At the
// window's scale a 472-unit page would not fit the 409-unit tab it is shown in.
constexpr int DluX(int units) {
  return units * 3 / 2;
}
constexpr int DluY(int units) {
  return units * 13 / 8;
}
inline QRect DluRect(int x, int y, int width, int height) {
  return QRect(DluX(x), DluY(y), DluX(width), DluY(height));
}

// Every control is found by its numeric id.
inline void SetControlId(QWidget* widget, int id) {
  widget->setObjectName(QString::number(id));
}

}  // namespace trevik
