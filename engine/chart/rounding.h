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

// floor(y), bit for bit, without a library call for the values prices and indicators take:
// below 2^52 in magnitude a truncating conversion corrects by one for negative fractions
// (y + 0.5 is never -0.0, so the sign of zero cannot differ). Anything else goes to floor.
inline double FloorOf(double y) {
  constexpr double kExactIntegers = 4503599627370496.0;  // 2^52
  if (!(y < kExactIntegers && y > -kExactIntegers)) {
    return std::floor(y);
  }
  const double truncated = static_cast<double>(static_cast<std::int64_t>(y));
  if (truncated > y) {
    return truncated - 1.0;
  }
  if (truncated == 0.0 && std::signbit(y)) {
    return std::floor(y);  // -0.0 stays -0.0
  }
  return truncated;
}

// RoundToPlaces with 10^q already at hand (loops over many values).
inline double RoundWithScale(double value, double scale) {
  return FloorOf(value * scale + 0.5) / scale;
}

// A value stored to `places` decimals: floor(v * 10^q + 0.5) / 10^q.
inline double RoundToPlaces(double value, int places) {
  return RoundWithScale(value, PowerOfTen(places));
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
