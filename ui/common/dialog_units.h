#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

namespace trevik {

// Dialog units of the window templates become pixels with one scale for x and y.
inline constexpr double kDialogUnitPixels = 1.75;

inline int Du(int units) {
  return static_cast<int>(units * kDialogUnitPixels + 0.5);
}

inline QRect DuRect(int x, int y, int width, int height) {
  return QRect(Du(x), Du(y), Du(width), Du(height));
}

// Every control is found by its numeric id.
inline void SetControlId(QWidget* widget, int id) {
  widget->setObjectName(QString::number(id));
}

}  // namespace trevik
