/*
 * Tests the tick file parser and reader. ParseTickText turns CSV text into SimTick records whose
 * prices are counted in ticks of the given size, TickFileReader streams the same records from a
 * file through a fixed buffer, and ScanTickFile summarises a whole file. The text tests check what
 * a line may hold and that each bad line's error begins with its line number. The stream tests
 * write generated files to a per-test temporary path and compare the reader, at several read
 * sizes, with ParseTickText on the same text. They then check an error found deep in a file,
 * over-long lines and a file with no trade.
 */
#include "sim/tick_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/civil_time.h"

namespace trevik {
namespace {

TEST(TickFile, ReadsHeaderBlankLinesCarriageReturnsAndOptionalVolume) {
  // Prices are divided by the tick size 0.25, so 12000.25 becomes 48001 ticks and 11999.75 becomes
  // 47999. The header, blank and whitespace-only lines give no tick, and a missing volume defaults
  // to 1.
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
  // A second trade in the same second is kept; only a time earlier than the line before is
  // refused.
  EXPECT_EQ(ticks[1].price, 48002);
  EXPECT_EQ(ticks[1].volume, 1);
  EXPECT_EQ(CivilText(ticks[2].time), "20201201080105");
  EXPECT_EQ(ticks[2].price, 47999);
  EXPECT_EQ(ticks[2].volume, 0);
  EXPECT_EQ(ticks[2].bid, 0);  // no quotes given
  EXPECT_EQ(ticks[2].ask, 0);
  EXPECT_EQ(ticks[3].volume, 2);
  // Bid and ask are converted to ticks like the price, so 11999.50 / 0.25 gives 47998.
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
      // above 0, but far below one tick (found by fuzzing: it was read as a price of 0 ticks)
      {"20201201080002,.0000000000006755347707", "not a number above 0"},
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
    // A refused file leaves the output empty, even though a valid trade came before the bad line.
    EXPECT_TRUE(ticks.empty());
  }
}

TEST(TickFile, HangSengPricesAreWholePointsAndEmptyFilesAreRefused) {
  std::vector<SimTick> ticks;
  std::string error;
  // With a tick size of 1.0 a whole price is its own tick count, and any fraction is off the grid.
  EXPECT_TRUE(ParseTickText("20201201101500,26500\n", 1.0, ticks, error)) << error;
  EXPECT_FALSE(ParseTickText("20201201101500,26500.5\n", 1.0, ticks, error));
  EXPECT_EQ(error.rfind("line 1: ", 0), 0U) << error;
  // A header followed only by blank lines holds no trade and is refused.
  EXPECT_FALSE(ParseTickText("time,price\n\n", 1.0, ticks, error));
  TickFileSummary summary;
  // A file that cannot be opened is refused, and the error names its path.
  EXPECT_FALSE(ScanTickFile("/nonexistent/ticks.csv", 1.0, summary, error));
  EXPECT_NE(error.find("/nonexistent/ticks.csv"), std::string::npos);
}

class TickFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() /
            ("trevik_tick_stream_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv");
  }
  void TearDown() override { std::filesystem::remove(file_); }
  void Write(const std::string& text) const {
    std::FILE* out = std::fopen(file_.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  // Trades one second apart from 2020-12-01 08:00:00, prices rising a tick each; lines of
  // varied length so that many of them straddle the reader's buffer.
  static std::string ManyTrades(int count, const char* ending) {
    std::string text = "time,price,volume" + std::string(ending);
    char line[64];
    for (int i = 0; i < count; ++i) {
      // Line i has the price 12000 + i/4 with the fraction kQuarters[i % 4], so tick counts rise
      // by one from 48000. The volume 1 + i % 97 varies the line length.
      std::snprintf(line, sizeof line, "%s,%d.%s,%d%s", CivilText(StartTime() + i).c_str(),
                    12000 + i / 4, kQuarters[i % 4], 1 + i % 97, ending);
      text += line;
    }
    return text;
  }
  static std::int64_t StartTime() {
    std::int64_t start = 0;
    CivilSecondsOf("20201201080000", start);
    return start;
  }
  // The "5" entry makes those lines one character shorter than lines with two-digit fractions.
  static constexpr const char* kQuarters[4] = {"00", "25", "5", "75"};
  std::filesystem::path file_;
};

// The reader sees the same trades as the text parser, across buffer refills and reads of any
// size, with "\r\n" endings and without a "\n" after the last line.
TEST_F(TickFileStreamTest, ReadsLinesAcrossItsBufferAsTheTextParserDoes) {
  const int count = 40000;  // about 1.1 MB: four refills of the buffer
  for (const char* ending : {"\n", "\r\n"}) {
    std::string text = ManyTrades(count, ending);
    // Dropping the last ending leaves the final line without a terminator.
    text.resize(text.size() - std::strlen(ending));
    Write(text);
    // The file must span more than three buffers so that several refills are exercised.
    ASSERT_GT(text.size(), 3 * TickFileReader::kBufferSize);
    std::vector<SimTick> expected;
    std::string error;
    ASSERT_TRUE(ParseTickText(text, 0.25, expected, error)) << error;
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(count));
    // Whole buffers, the replay's small reads, and reads shorter than a line.
    for (const std::size_t read_size :
         {TickFileReader::kBufferSize, TickFileReader::kSmallReads, std::size_t{7}}) {
      std::unique_ptr<TickFileReader> reader = TickFileReader::Open(file_, 0.25, error, read_size);
      ASSERT_TRUE(reader) << error;
      SimTick tick{};
      std::size_t read = 0;
      while (reader->Next(tick)) {
        ASSERT_LT(read, expected.size());
        EXPECT_EQ(tick.time, expected[read].time) << read;
        EXPECT_EQ(tick.price, expected[read].price) << read;
        EXPECT_EQ(tick.volume, expected[read].volume) << read;
        ++read;
      }
      // An empty error after Next returns false tells a clean end of file apart from a failure.
      EXPECT_EQ(reader->error(), "") << read_size;
      EXPECT_EQ(read, expected.size()) << read_size;
    }
    TickFileSummary summary;
    ASSERT_TRUE(ScanTickFile(file_, 0.25, summary, error)) << error;
    EXPECT_EQ(summary.trades, static_cast<std::uint64_t>(count));
    EXPECT_EQ(summary.first_time, StartTime());
    EXPECT_EQ(summary.last_time, StartTime() + count - 1);
    // The first trade is 12000.00, and 12000.00 / 0.25 gives 48000 ticks.
    EXPECT_EQ(summary.first.price, 48000);
  }
}

// A bad line far into the file (past several refills) is found with its own line number.
TEST_F(TickFileStreamTest, ABadLineDeepInTheFileIsReportedWithItsNumber) {
  std::string text = ManyTrades(30000, "\n");
  text += "20201202000000,12000.10\n";  // line 30002: off the grid
  Write(text);
  TickFileSummary summary;
  std::string error;
  EXPECT_FALSE(ScanTickFile(file_, 0.25, summary, error));
  EXPECT_NE(error.find(file_.string() + ": line 30002: price is off the tick grid"),
            std::string::npos)
      << error;
}

TEST_F(TickFileStreamTest, ALineLongerThanTheBufferAndAnEmptyFileAreRefused) {
  Write("time,price\n20201201080000,12000.00," + std::string(TickFileReader::kBufferSize, '1'));
  TickFileSummary summary;
  std::string error;
  EXPECT_FALSE(ScanTickFile(file_, 0.25, summary, error));
  EXPECT_NE(error.find("line 2: the line is too long"), std::string::npos) << error;
  // The same limit when the line comes in many small reads.
  std::unique_ptr<TickFileReader> reader =
      TickFileReader::Open(file_, 0.25, error, TickFileReader::kSmallReads);
  ASSERT_TRUE(reader) << error;
  SimTick tick{};
  // The same over-long line is refused when the reader gets it through many small reads.
  EXPECT_FALSE(reader->Next(tick));
  EXPECT_NE(reader->error().find("line 2: the line is too long"), std::string::npos)
      << reader->error();
  // A header and a blank line, both ending in "\r\n", still count as a file with no trade.
  Write("time,price\r\n\r\n");
  EXPECT_FALSE(ScanTickFile(file_, 0.25, summary, error));
  EXPECT_NE(error.find("holds no trade"), std::string::npos) << error;
}

}  // namespace
}  // namespace trevik
