#pragma once

#include <QRect>

namespace trevik {

// Dialog units of an 8-point dialog font in pixels: four horizontal units are six pixels,
// eight vertical units thirteen.
constexpr int DluX(int units) {
  return units * 3 / 2;
}
constexpr int DluY(int units) {
  return units * 13 / 8;
}
inline QRect DluRect(int x, int y, int width, int height) {
  return QRect(DluX(x), DluY(y), DluX(width), DluY(height));
}

}  // namespace trevik
