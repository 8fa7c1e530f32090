#include "sim/tick_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/civil_time.h"

namespace trevik {
namespace {

TEST(TickFile, ReadsHeaderBlankLinesCarriageReturnsAndOptionalVolume) {
  const std::string text =
      "time,price,volume\r\n"
      "\n"
      "20201201080000,12000.25,3\r\n"
      "   \n"
      "20201201080000,12000.50\n"
      "20201201080105, 11999.75 , 0\n"
      "20201201080106,11999.75,2,11999.50,11999.75\n";
  std::vector<SimTick> ticks;
  std::string error;
  ASSERT_TRUE(ParseTickText(text, 0.25, ticks, error)) << error;
  ASSERT_EQ(ticks.size(), 4U);
  EXPECT_EQ(CivilText(ticks[0].time), "20201201080000");
  EXPECT_EQ(ticks[0].price, 48001);
  EXPECT_EQ(ticks[0].volume, 3);
  EXPECT_EQ(ticks[1].price, 48002);
  EXPECT_EQ(ticks[1].volume, 1);
  EXPECT_EQ(CivilText(ticks[2].time), "20201201080105");
  EXPECT_EQ(ticks[2].price, 47999);
  EXPECT_EQ(ticks[2].volume, 0);
  EXPECT_EQ(ticks[2].bid, 0);  // no quotes given
  EXPECT_EQ(ticks[2].ask, 0);
  EXPECT_EQ(ticks[3].volume, 2);
  EXPECT_EQ(ticks[3].bid, 47998);
  EXPECT_EQ(ticks[3].ask, 47999);
}

TEST(TickFile, RefusesBadLinesWithTheirLineNumber) {
  struct Case {
    const char* bad_line;
    const char* reason;
  };
  const Case cases[] = {
      {"20201201080002,12000.10", "off the tick grid"},
      {"20201201080002,0", "not a number above 0"},
      {"20201201080002,-12000.00", "not a number above 0"},
      {"20201201080002,abc", "not a number above 0"},
      {"20201201080002,1e4", "not a number above 0"},
      {"20201201080002", "expected time,price"},
      {"20201201080002,12000.00,1,2", "expected time,price"},
      {"20201201080002,12000.00,1,11999.75,12000.00,1", "expected time,price"},
      {"20201201080002,12000.00,1,11999.80,12000.00", "bid is off the tick grid"},
      {"20201201080002,12000.00,1,11999.75,", "ask is not a number above 0"},
      {"20201201080002,12000.00,1,12000.25,12000.00", "bid is above ask"},
      {"2020120108000,12000.00", "not YYYYMMDDHHMMSS"},
      {"20201301080002,12000.00", "not YYYYMMDDHHMMSS"},
      {"20201201250002,12000.00", "not YYYYMMDDHHMMSS"},
      {"20201201075959,12000.00", "earlier than the line before"},
      {"20201201080002,12000.00,x", "volume"},
      {"20201201080002,12000.00,-1", "volume"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("time,price\n20201201080000,12000.00\n\n") + c.bad_line +
                             "\n20201201080003,12000.25\n";
    std::vector<SimTick> ticks;
    std::string error;
    EXPECT_FALSE(ParseTickText(text, 0.25, ticks, error)) << c.bad_line;
    EXPECT_EQ(error.rfind("line 4: ", 0), 0U) << c.bad_line << " -> " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.bad_line << " -> " << error;
    EXPECT_TRUE(ticks.empty());
  }
}

TEST(TickFile, HangSengPricesAreWholePointsAndEmptyFilesAreRefused) {
  std::vector<SimTick> ticks;
  std::string error;
  EXPECT_TRUE(ParseTickText("20201201101500,26500\n", 1.0, ticks, error)) << error;
  EXPECT_FALSE(ParseTickText("20201201101500,26500.5\n", 1.0, ticks, error));
  EXPECT_EQ(error.rfind("line 1: ", 0), 0U) << error;
  EXPECT_FALSE(ParseTickText("time,price\n\n", 1.0, ticks, error));
  EXPECT_FALSE(ReadTickFile("/nonexistent/ticks.csv", 1.0, ticks, error));
  EXPECT_NE(error.find("/nonexistent/ticks.csv"), std::string::npos);
}

}  // namespace
}  // namespace trevik
