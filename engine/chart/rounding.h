#pragma once

#include <cmath>
#include <cstdint>

namespace trevik {

// 10^places; exact for 0 to 22 places.
inline double PowerOfTen(int places) {
  static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (places >= 0 && places <= 22) {
    return kExact[places];
  }
  return std::pow(10.0, places);
}

// A value stored to `places` decimals: floor(v * 10^q + 0.5) / 10^q.
inline double RoundToPlaces(double value, int places) {
  const double scale = PowerOfTen(places);
  return std::floor(value * scale + 0.5) / scale;
}

// Places of the moving-average lines: the item's price decimals plus `prec_add_t`.
inline int AveragePlaces(std::int32_t price_decimals, std::int32_t prec_add_t) {
  return price_decimals + prec_add_t;
}

// Places of the D mark and the trading strength: the price decimals, at least 2, plus
// `prec_add_sub`.
inline int OscillatorPlaces(std::int32_t price_decimals, std::int32_t prec_add_sub) {
  return (price_decimals < 2 ? 2 : price_decimals) + prec_add_sub;
}

}  // namespace trevik
