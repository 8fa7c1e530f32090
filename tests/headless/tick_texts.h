#pragma once

// Tick files the scenario tests replay: NQZ20 trades, one a second from 2020-12-01 09:00:00
// (inside the default trading window), as `time,price,volume` lines under a header.

#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/civil_time.h"

namespace trevik::testing_support {

// `hours` of a seeded walk in quarter points from 12,000.00 whose drift turns every 40
// minutes, so trends build and break and the strategy enters and leaves several times. Another
// start (YYYYMMDDHHMMSS) or seed gives another day.
inline std::string SwingingTickText(int hours, const char* start_clock = "20201201090000",
                                    std::uint64_t seed = 12345) {
  std::string text = "time,price,volume\n";
  std::int64_t start = 0;
  CivilSecondsOf(start_clock, start);
  std::uint64_t state = seed;
  std::int64_t ticks = 48000;
  for (std::int64_t s = 0; s < hours * std::int64_t{3600}; ++s) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int draw = static_cast<int>((state >> 33) % 100);
    const int drift = (s / 2400) % 2 == 0 ? 8 : -8;
    ticks += draw < 46 + drift ? 1 : (draw < 92 ? -1 : 0);
    const std::int64_t cents = ticks * 25;
    char line[64];
    std::snprintf(line, sizeof line, ",%lld.%02lld,1\n", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    text += CivilText(start + s) + line;
  }
  return text;
}

// An hour at 12,000.00 for the first half and 12,010.00 (40 ticks higher) for the second.
inline std::string StepTickText() {
  std::string text = "time,price,volume\n";
  std::int64_t start = 0;
  CivilSecondsOf("20201201090000", start);
  for (std::int64_t s = 0; s < 3600; ++s) {
    text += CivilText(start + s) + (s < 1800 ? ",12000.00,1\n" : ",12010.00,1\n");
  }
  return text;
}

}  // namespace trevik::testing_support
