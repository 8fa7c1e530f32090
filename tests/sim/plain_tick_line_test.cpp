#include "sim/ticks/plain_tick_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "sim/civil_time.h"
#include "sim/tick_file.h"

namespace trevik {
namespace {

// Lines the quick reading must leave to the full reading: not plain, or not exact.
TEST(PlainTickLine, LeavesEveryOtherFormToTheFullReading) {
  const char* const lines[] = {
      " 20201201080000,12000.25",  // blanks
      "20201201080000, 12000.25",
      "20201201080000,12000.25 ",
      "20201201080000,+12000.25",  // signs and exponents
      "20201201080000,-12000.25",
      "20201201080000,1.2e4",
      "20201201080000,.25",  // a point without digits on one side
      "20201201080000,12000.",
      "20201201080000,12000.2.5",
      "20201201080000,12000.10",       // off the grid
      "20201201080000,12000.0000001",  // near the grid: the full reading's tolerance
      "20201201080000,0",              // not above 0
      "20201201080000,0.00",
      "20201201080000,1234567890123456789",  // more digits than it scales
      "20201201080000,12000.0000000000",     // more places than it scales
      "20201201080000,99999999999.75",       // more ticks than an int32 holds
      "20201201080000,12000.25,",            // an empty volume
      "20201201080000,12000.25,-1",
      "20201201080000,12000.25,1234567890",             // ten digits of volume
      "20201201080000,12000.25,1,12000.00",             // four fields
      "20201201080000,12000.25,1,12000.00,12000.50,1",  // six
      "20201201080000,12000.25,1,12000.50,12000.25",    // the bid above the ask
      "20201201080000,12000.25,1,12000.00,",
      "2020120108000,12000.25",  // a time of 13 digits
      "202012010800001,12000.25",
      "20201301080000,12000.25",  // no such month, day, hour, minute, second
      "20201232080000,12000.25",
      "20210229080000,12000.25",
      "20201201240000,12000.25",
      "20201201086000,12000.25",
      "20201201080060,12000.25",
      "19691231235959,12000.25",  // before the calendar's start
      "2020120108000x,12000.25",
      "20201201080000",
      "time,price",
  };
  for (const char* line : lines) {
    PlainTickLine plain(0.25);
    SimTick read{};
    ASSERT_TRUE(plain.Read("20201201070000,12000.25", read));  // a day kept
    EXPECT_FALSE(plain.Read(line, read)) << line;
  }
}

// Lines of the plain form, on and off the grid of several tick sizes, with varied places and
// leading zeros, over days and months: every line the quick reading takes, the full reading
// takes with the same values, and every exact line is taken.
TEST(PlainTickLine, GivesWhatTheFullReadingGivesOnManyLines) {
  const double tick_sizes[] = {0.25, 1.0, 0.1, 0.01, 0.005, 5.0, 0.5, 0.125};
  std::mt19937_64 random(20201201);
  std::int64_t start = 0;
  ASSERT_TRUE(CivilSecondsOf("20191230230000", start));
  for (const double tick_size : tick_sizes) {
    PlainTickLine plain(tick_size);
    std::int64_t time = start;
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
      time += static_cast<std::int64_t>(random() % 5000);  // across days, months and a leap day
      char clock[16];
      FormatCivil(time, clock);
      // Prices of whole ticks, written with a random number of places (some of them more than
      // the tick needs, some fewer) and leading zeros, sometimes nudged off the grid in their
      // last digit.
      const std::int64_t ticks = 2 + static_cast<std::int64_t>(random() % 4000000);
      const int places = static_cast<int>(random() % 6);
      const int width = static_cast<int>(random() % 3) + 1;
      bool exact = true;  // every price printed is a whole number of ticks
      const auto price = [&](std::int64_t in_ticks) {
        char text[48];
        std::snprintf(text, sizeof text, "%0*.*f", width, places,
                      static_cast<double>(in_ticks) * tick_size);
        exact =
            exact && std::abs(std::stod(text) / tick_size - static_cast<double>(in_ticks)) < 1e-9;
        return std::string(text);
      };
      std::string line = std::string(clock) + "," + price(ticks);
      if (random() % 4 == 0) {
        line += "1";
        exact = false;
      }
      const int form = static_cast<int>(random() % 3);
      if (form >= 1) {
        line += "," + std::to_string(random() % 1000);
      }
      if (form == 2) {
        line +=
            "," + price(ticks - 1) + "," + price(ticks + static_cast<std::int64_t>(random() % 3));
      }
      SimTick quick{};
      const bool quick_read = plain.Read(line, quick);
      SimTick full{};
      std::string why;
      const bool full_read = ParseTickLine(line, tick_size, full, why);
      if (quick_read) {
        ++taken;
        ASSERT_TRUE(full_read) << line << " (tick " << tick_size << "): " << why;
        EXPECT_EQ(quick.time, full.time) << line;
        EXPECT_EQ(quick.price, full.price) << line;
        EXPECT_EQ(quick.volume, full.volume) << line;
        EXPECT_EQ(quick.bid, full.bid) << line;
        EXPECT_EQ(quick.ask, full.ask) << line;
      }
      if (exact) {
        EXPECT_TRUE(quick_read) << line << " (tick " << tick_size << ")";
      }
    }
    EXPECT_GT(taken, 5000) << "tick " << tick_size;
  }
}

}  // namespace
}  // namespace trevik
