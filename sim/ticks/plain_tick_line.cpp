#include "sim/ticks/plain_tick_line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "sim/civil_time.h"

namespace trevik {
namespace {

constexpr int kMostDigits = 18;  // a number below 10^18 leaves room to scale it
constexpr int kMostPlaces = 9;
constexpr std::uint64_t kPowers[kMostPlaces + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

int TwoDigits(const char* at) {
  return (at[0] - '0') * 10 + (at[1] - '0');
}

// Whether the eight bytes are all ASCII digits: each byte's high half is 3, and adding 6 to
// it does not carry into the high half.
bool EightDigits(const char* at) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, at, sizeof bytes);
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ULL;
  constexpr std::uint64_t kThrees = 0x3030303030303030ULL;
  constexpr std::uint64_t kSixes = 0x0606060606060606ULL;
  return (bytes & kHighHalves) == kThrees && ((bytes + kSixes) & kHighHalves) == kThrees;
}

// Digits with an optional fraction of digits, up to the next ',' or the end: all the digits as
// one number and how many of them follow the point.
bool ReadDecimal(const char*& at, const char* end, std::uint64_t& mantissa, int& places) {
  const char* p = at;
  std::uint64_t value = 0;
  while (p < end && IsDigit(*p)) {
    value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    ++p;
  }
  const auto whole_digits = p - at;
  std::ptrdiff_t fraction_digits = 0;
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    while (p < end && IsDigit(*p)) {
      value = value * 10 + static_cast<std::uint64_t>(*p - '0');
      ++p;
    }
    fraction_digits = p - fraction;
    if (fraction_digits == 0) {
      return false;
    }
  }
  // More digits than fit are refused here, before their wrapped value is used.
  if (whole_digits == 0 || whole_digits + fraction_digits > kMostDigits || (p < end && *p != ',')) {
    return false;
  }
  at = p;
  mantissa = value;
  places = static_cast<int>(fraction_digits);
  return true;
}

// Digits only, at most nine of them, up to the next ',' or the end.
bool ReadWhole(const char*& at, const char* end, std::int32_t& value) {
  const char* p = at;
  std::int32_t read = 0;
  while (p < end && IsDigit(*p) && p - at < 9) {
    read = read * 10 + (*p - '0');
    ++p;
  }
  if (p == at || (p < end && *p != ',')) {
    return false;
  }
  at = p;
  value = read;
  return true;
}

}  // namespace

PlainTickLine::PlainTickLine(double tick_size) {
  // The tick size as a whole number of units of its last decimal: 0.25 is 25 hundredths.
  for (int places = 0; places <= kMostPlaces && tick_size > 0.0; ++places) {
    const double units = tick_size * static_cast<double>(kPowers[places]);
    if (units >= 1.0 && units < 1e9 && units == std::round(units)) {
      usable_ = true;
      tick_units_ = static_cast<std::uint64_t>(units);
      tick_places_ = places;
      return;
    }
  }
}

bool PlainTickLine::ReadTime(const char* at, std::int64_t& seconds) {
  if (!EightDigits(at) || !EightDigits(at + 6)) {  // the 14 digits, six of them twice
    return false;
  }
  const int hour = TwoDigits(at + 8);
  const int minute = TwoDigits(at + 10);
  const int second = TwoDigits(at + 12);
  const std::int64_t in_day = hour * 3600 + minute * 60 + second;
  std::uint64_t key = 0;
  std::memcpy(&key, at, sizeof key);
  if (has_day_ && key == day_key_) {
    if (hour > 23 || minute > 59 || second > 59) {
      return false;
    }
    seconds = day_seconds_ + in_day;
    return true;
  }
  if (!CivilSecondsOf(std::string_view(at, 14), seconds)) {
    return false;
  }
  day_key_ = key;
  day_seconds_ = seconds - in_day;
  has_day_ = true;
  return true;
}

bool PlainTickLine::TicksOf(std::uint64_t mantissa, int places, std::int32_t& ticks) const {
  if (mantissa == 0 || places > kMostPlaces) {
    return false;
  }
  // Both in units of the finer of the two last decimals.
  const int common = std::max(places, tick_places_);
  std::uint64_t price_units = 0;
  if (__builtin_mul_overflow(mantissa, kPowers[common - places], &price_units)) {
    return false;
  }
  const std::uint64_t tick_units = tick_units_ * kPowers[common - tick_places_];
  if (price_units % tick_units != 0) {
    return false;
  }
  const std::uint64_t whole = price_units / tick_units;
  if (whole > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  ticks = static_cast<std::int32_t>(whole);
  return true;
}

bool PlainTickLine::Read(std::string_view line, SimTick& tick) {
  if (!usable_ || line.size() < 16 || line[14] != ',') {
    return false;
  }
  const char* at = line.data();
  const char* const end = at + line.size();
  std::int64_t time = 0;
  if (!ReadTime(at, time)) {
    return false;
  }
  at += 15;
  std::uint64_t mantissa = 0;
  int places = 0;
  std::int32_t price = 0;
  if (!ReadDecimal(at, end, mantissa, places) || !TicksOf(mantissa, places, price)) {
    return false;
  }
  std::int32_t volume = 1;
  std::int32_t bid = 0;
  std::int32_t ask = 0;
  if (at < end) {
    ++at;  // the ',' after the price
    if (!ReadWhole(at, end, volume)) {
      return false;
    }
    if (at < end) {
      ++at;  // the ',' after the volume: the bid and the ask follow, and nothing else
      if (!ReadDecimal(at, end, mantissa, places) || !TicksOf(mantissa, places, bid) || at == end) {
        return false;
      }
      ++at;
      if (!ReadDecimal(at, end, mantissa, places) || !TicksOf(mantissa, places, ask) || at != end ||
          bid > ask) {
        return false;
      }
    }
  }
  tick = SimTick{time, price, volume, bid, ask};
  return true;
}

}  // namespace trevik
