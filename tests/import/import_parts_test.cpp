/*
 * Tests each stage of turning a vendor's trade or bar file into the program's ticks: loading zone
 * files and reading offsets and local-time instants from them, parsing date and time fields,
 * finding the column layout from a header, a list or a field count, splitting lines, and expanding
 * a bar into four ticks. TickImportTest drives TickImport in its required order: Begin with
 * settings, then BeginFile, AddLine for each line and EndFile for each input, then Finish, after
 * which the ticks, the summary and the bad-line reports are read. Tests that need the zone
 * database skip when it is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/import/bar_ticks.h"
#include "apps/import/column_layout.h"
#include "apps/import/input_lines.h"
#include "apps/import/source_time.h"
#include "apps/import/tick_import.h"
#include "base/time_zone.h"
#include "base/whole_file.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// One zone file stands for the whole database; the tests also load Australia/Sydney, Asia/Seoul,
// Asia/Hong_Kong and UTC from it.
bool HaveZoneDatabase() {
  return std::filesystem::exists("/usr/share/zoneinfo/America/Chicago");
}

// The EXPECT is non-fatal, so an unreadable clock string is reported and the value still returned,
// making the caller's comparison fail as well.
std::int64_t Civil(const char* clock14) {
  std::int64_t seconds = 0;
  EXPECT_TRUE(CivilSecondsOf(clock14, seconds)) << clock14;
  return seconds;
}

TEST(TimeZone, OffsetsFollowDaylightSavingAsItWasEachYear) {
  if (!HaveZoneDatabase()) {
    GTEST_SKIP() << "no time-zone database under /usr/share/zoneinfo (package tzdata)";
  }
  struct Case {
    const char* zone;
    std::int64_t utc;
    std::int32_t offset;
  };
  // Offsets are seconds east of UTC: -21600 is UTC-6, -18000 is UTC-5, 39600 is UTC+11, 36000 is
  // UTC+10 and 32400 is UTC+9. Paired rows check a transition at its last second before and at its
  // first second after.
  const Case cases[] = {
      {"America/Chicago", 1143964799, -21600},  // 2006-04-02 01:59:59 CST
      {"America/Chicago", 1143964800, -18000},  // 2006: first Sunday of April
      {"America/Chicago", 1162105199, -18000},  // 2006-10-29 01:59:59 CDT
      {"America/Chicago", 1162105200, -21600},  // 2006: last Sunday of October
      {"America/Chicago", 1173600000, -18000},  // 2007: second Sunday of March
      {"America/Chicago", 2215065599, -21600},  // 2040: past the table, the zone's rule
      {"America/Chicago", 2215065600, -18000},
      {"America/Chicago", 2235625200, -21600},
      {"Australia/Sydney", 2368051200, 39600},  // southern summer, by the rule
      {"Australia/Sydney", 2383689600, 36000},
      {"Asia/Seoul", 1150378200, 32400},
      {"UTC", 1150378200, 0},
  };
  for (const Case& c : cases) {
    // A fresh zone per case keeps one load from leaning on what an earlier one left behind.
    TimeZone zone;
    std::string error;
    ASSERT_TRUE(TimeZone::Load(c.zone, zone, error)) << error;
    EXPECT_EQ(zone.OffsetAt(c.utc), c.offset) << c.zone << " " << c.utc;
  }
}

TEST(TimeZone, LocalReadingsInAGapHaveNoInstantAndInADoubledHourTwo) {
  if (!HaveZoneDatabase()) {
    GTEST_SKIP() << "no time-zone database under /usr/share/zoneinfo (package tzdata)";
  }
  TimeZone chicago;
  std::string error;
  ASSERT_TRUE(TimeZone::Load("America/Chicago", chicago, error)) << error;
  // InstantsOf fills up to two slots and returns how many UTC instants show a local reading: none
  // in the skipped spring hour, two in the repeated autumn hour with the daylight one first, one
  // otherwise. Civil seconds of a UTC reading equal epoch seconds, as the last check compares with
  // a raw epoch value; 01:30 local is 06:30 UTC under UTC-5 and 07:30 UTC under UTC-6.
  std::int64_t instants[2] = {0, 0};
  EXPECT_EQ(chicago.InstantsOf(Civil("20060402023000"), instants), 0);
  ASSERT_EQ(chicago.InstantsOf(Civil("20061029013000"), instants), 2);
  EXPECT_EQ(instants[0], Civil("20061029063000"));  // CDT
  EXPECT_EQ(instants[1], Civil("20061029073000"));  // CST
  ASSERT_EQ(chicago.InstantsOf(Civil("20060615083000"), instants), 1);
  EXPECT_EQ(instants[0], 1150378200);
}

TEST(TimeZone, NamesThatLeaveTheDatabaseOrDoNotExistAreRefused) {
  // Refused names climb out of the database directory, are absolute, empty or unknown, hold an
  // empty path segment or carry a ';'; every refusal must also fill in error.
  for (const char* name : {"../../etc/passwd", "/etc/localtime", "America/../../etc/passwd", "",
                           "America/Nowhere", "America//Chicago", "Asia/Seoul;rm"}) {
    TimeZone zone;
    std::string error;
    EXPECT_FALSE(TimeZone::Load(name, zone, error)) << name;
    EXPECT_FALSE(error.empty());
  }
  TimeZone zone;
  // ReadTzif takes raw file bytes: a text that starts like a zone file but stops short, and one
  // without that start at all, are both refused.
  EXPECT_FALSE(zone.ReadTzif("TZif2 cut short"));
  EXPECT_FALSE(zone.ReadTzif("not a zone file at all, but long enough to hold a header"));
  // A damaged Seoul file (found by fuzzing) whose offsets lie days from UTC.
  std::string damaged;
  // TREVIK_IMPORT_DATA is a build-time macro naming the test-data directory; the same zone object
  // is reused after each refusal.
  ASSERT_TRUE(
      ReadWholeFile(std::string(TREVIK_IMPORT_DATA) + "/offset_beyond_a_day.tzif", damaged));
  EXPECT_FALSE(zone.ReadTzif(damaged));
  // One whose first block claims more records than any file holds (also found by fuzzing: the
  // size of that block overflowed).
  ASSERT_TRUE(
      ReadWholeFile(std::string(TREVIK_IMPORT_DATA) + "/counts_beyond_the_file.tzif", damaged));
  EXPECT_FALSE(zone.ReadTzif(damaged));
}

TEST(SourceTime, CommonLayoutsOfOneField) {
  struct Case {
    const char* text;
    const char* expected;  // civil seconds as YYYYMMDDHHMMSS, of UTC when absolute
    bool absolute;
  };
  // Readings with Z, an offset or an epoch number are absolute and come out as UTC, so 08:30 at
  // -05:00 reads as 13:30 and 08:30 at +0900 as 23:30 of the day before. Fractions of a second are
  // dropped, and a 13-digit epoch is read as milliseconds, so 1150378200999 lands on the same
  // second as 1150378200.
  const Case cases[] = {
      {"20060615083000", "20060615083000", false},
      {"20060615 083000", "20060615083000", false},
      {"20060615 08:30", "20060615083000", false},
      {"2006-06-15T08:30:00", "20060615083000", false},
      {"2006-06-15 08:30:00.250", "20060615083000", false},
      {"2006-06-15T08:30:00Z", "20060615083000", true},
      {"2006-06-15T08:30:00.5-05:00", "20060615133000", true},
      {"2006-06-15T08:30:00+0900", "20060614233000", true},
      {"06/15/2006 08:30:59", "20060615083059", false},
      {"2006/06/15 08:30", "20060615083000", false},
      {"1150378200", "20060615133000", true},
      {"1150378200999", "20060615133000", true},
  };
  for (const Case& c : cases) {
    SourceTime time;
    ASSERT_TRUE(ParseDateTimeField(c.text, time)) << c.text;
    EXPECT_EQ(CivilText(time.seconds), c.expected) << c.text;
    EXPECT_EQ(time.absolute, c.absolute) << c.text;
  }
  // Refusals include a time with too few digits, a date alone, month 13, day 31 of month 06, hour
  // 24, an offset of 25 hours, a day-first dotted date, text after the time and a digit run longer
  // than any epoch.
  for (const char* bad : {"", "20060615083", "20060615", "20061315083000", "20060631083000",
                          "2006-06-15T24:00:00", "2006-06-15T08:30:00+25:00", "15.06.2006 08:30",
                          "12345", "20060615 083000 PM", "2006-06-15T08:30:00X",
                          // a run of digits too long for any epoch (it overflowed when added up)
                          "4444444444444444444444"}) {
    SourceTime time;
    EXPECT_FALSE(ParseDateTimeField(bad, time)) << bad;
  }
}

TEST(SourceTime, SeparateDateAndTimeFields) {
  struct Case {
    const char* date;
    const char* time;
    const char* expected;
  };
  // Separate date and time fields always give a local reading; a four-digit time means HHMM and a
  // fraction is dropped, so 15:14:59.999 stays at 59 seconds.
  const Case cases[] = {
      {"20060615", "083000", "20060615083000"},
      {"20060615", "0830", "20060615083000"},
      {"2006-06-15", "08:30", "20060615083000"},
      {"06/15/2006", "08:30:15", "20060615083015"},
      {"06/15/2006", "15:14:59.999", "20060615151459"},
  };
  for (const Case& c : cases) {
    SourceTime time;
    ASSERT_TRUE(ParseDateAndTimeFields(c.date, c.time, time)) << c.date << " " << c.time;
    EXPECT_EQ(CivilText(time.seconds), c.expected);
    EXPECT_FALSE(time.absolute);
  }
  SourceTime time;
  // Refused: a one-digit hour, a date field that also carries a time, and a day the month does not
  // have.
  EXPECT_FALSE(ParseDateAndTimeFields("2006-06-15", "8:30", time));
  EXPECT_FALSE(ParseDateAndTimeFields("2006-06-15 08:30", "08:30", time));
  EXPECT_FALSE(ParseDateAndTimeFields("02/30/2006", "08:30", time));
}

TEST(ColumnLayout, FoundByHeaderNamesByListOrByCount) {
  struct Case {
    std::vector<std::string_view> names;
    bool from_header;
    const char* expected;  // "" when refused
  };
  // From a header, names match ignoring case and angle brackets, a lone time, timestamp or 'Date
  // Time' column is a full date-time, 'Last' is a price, and unknown columns become '-' and are
  // skipped. From a list (from_header false) names are taken literally. Bars need all four prices
  // and a complete time, and a layout may not mix a trade price with bar prices or name a column
  // twice.
  const Case cases[] = {
      {{"Date", "Time", "Open", "High", "Low", "Close", "Volume"},
       true,
       "date,time,open,high,low,close,volume"},
      {{"<DATE>", "<TIME>", "<OPEN>", "<HIGH>", "<LOW>", "<CLOSE>", "<VOL>"},
       true,
       "date,time,open,high,low,close,volume"},
      {{"time", "price", "volume"}, true, "datetime,price,volume"},
      {{"Date Time", "Last", "Volume"}, true, "datetime,price,volume"},
      {{"symbol", "timestamp", "price", "size", "exchange"}, true, "-,datetime,price,volume,-"},
      {{"date", "time", "price"}, false, "date,time,price"},
      {{"time", "price"}, false, ""},  // --columns means what it says: no date
      {{"date", "open", "high", "low", "close"}, true, ""},
      {{"datetime", "open", "high", "close"}, true, ""},
      {{"datetime", "price", "open", "high", "low", "close"}, true, ""},
      {{"datetime", "price", "price"}, true, ""},
  };
  for (const Case& c : cases) {
    ColumnLayout layout;
    std::string error;
    const bool ok = layout.FromNames(c.names, c.from_header, error);
    // An empty expected text marks a refusal, so success must match its absence exactly.
    EXPECT_EQ(ok, std::string(c.expected) != "") << c.expected << " " << error;
    if (ok) {
      EXPECT_EQ(layout.Describe(), c.expected);
    }
  }
  ColumnLayout layout;
  std::string error;
  // Without a header only the field count decides: seven fields are bars, three a trade with
  // volume, and five are refused with an error pointing to the --columns option.
  ASSERT_TRUE(layout.FromFieldCount(7, error));
  EXPECT_TRUE(layout.bars());
  ASSERT_TRUE(layout.FromFieldCount(3, error));
  EXPECT_EQ(layout.Describe(), "datetime,price,volume");
  EXPECT_FALSE(layout.FromFieldCount(5, error));
  EXPECT_NE(error.find("--columns"), std::string::npos);
}

TEST(ColumnLayout, FieldsAreSplitTrimmedAndUnquoted) {
  // SplitFields trims spaces and a trailing carriage return and strips surrounding double quotes.
  std::array<std::string_view, ColumnLayout::kMaxColumns> fields;
  std::size_t count = 0;
  ASSERT_TRUE(SplitFields(" \"20060615\" ;08:30; 1255.25 \r", ';', fields, count));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(fields[0], "20060615");
  EXPECT_EQ(fields[2], "1255.25");
  // A comma wins over a tab on the same line; a tab or a semicolon is used when it is the only
  // separator present.
  EXPECT_EQ(SeparatorOf("a\tb,c"), ',');
  EXPECT_EQ(SeparatorOf("a\tb"), '\t');
  EXPECT_EQ(SeparatorOf("a;b"), ';');
  // Forty commas make 41 empty fields, more than kMaxColumns, so the split fails.
  EXPECT_FALSE(SplitFields(std::string(40, ','), ',', fields, count));
}

TEST(BarTicks, OpenNearerExtremeOtherExtremeCloseWithTheVolumeSplit) {
  struct Case {
    std::int32_t open, high, low, close, volume;
    bool has_volume;
    std::array<std::int32_t, 4> prices;
    std::array<std::int32_t, 4> volumes;
  };
  // The ticks are the open, the extreme nearer to it, the other extreme, then the close: with open
  // 10, high 14 and low 9 the low is 1 away against 4, giving 10, 9, 14, 12. On a tie a close
  // above the open visits the low first, otherwise the high. Volume is split four ways with the
  // remainder on the earliest ticks (10 gives 3, 3, 2, 2; 3 gives 1, 1, 1, 0), and without a
  // volume column each tick gets 1.
  const Case cases[] = {
      {10, 14, 9, 12, 10, true, {10, 9, 14, 12}, {3, 3, 2, 2}},    // the low is nearer
      {10, 11, 5, 6, 4, true, {10, 11, 5, 6}, {1, 1, 1, 1}},       // the high is nearer
      {10, 12, 8, 11, 3, true, {10, 8, 12, 11}, {1, 1, 1, 0}},     // as near: closes up, low
      {10, 12, 8, 9, 0, true, {10, 12, 8, 9}, {0, 0, 0, 0}},       // as near: closes down, high
      {10, 10, 10, 10, 7, false, {10, 10, 10, 10}, {1, 1, 1, 1}},  // no volume column
  };
  for (const Case& c : cases) {
    const std::array<BarTick, 4> ticks =
        TicksOfBar(c.open, c.high, c.low, c.close, c.volume, c.has_volume);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ticks[i].price, c.prices[i]) << c.open << " " << i;
      EXPECT_EQ(ticks[i].volume, c.volumes[i]) << c.open << " " << i;
    }
  }
}

// The import of texts given line by line (the program reads files the same way).
class TickImportTest : public ::testing::Test {
 protected:
  // Skipping in SetUp covers every test of this fixture.
  void SetUp() override {
    if (!HaveZoneDatabase()) {
      GTEST_SKIP() << "no time-zone database under /usr/share/zoneinfo (package tzdata)";
    }
  }
  // Settings left with a zero tick size get 0.25, the grid every text below is written for.
  bool Begin(ImportSettings settings) {
    if (settings.tick_size == 0.0) {
      settings.tick_size = 0.25;
    }
    std::string error;
    const bool begun = import_.Begin(settings, error);
    EXPECT_TRUE(begun) << error;
    return begun;
  }
  void AddText(const std::string& name, std::string_view text) {
    import_.BeginFile(name);
    // An empty line in the middle reaches AddLine as an empty line, but a final newline adds none
    // after it, because the loop ends once the text is used up.
    while (!text.empty()) {
      const std::size_t newline = text.find('\n');
      import_.AddLine(text.substr(0, newline));
      // With no newline left, the rest of the text is the last line and is consumed whole.
      text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    }
    std::string error;
    EXPECT_TRUE(import_.EndFile(error)) << error;
  }
  void AddFile(const std::string& name) {
    std::string error;
    // InputLines also reads the gzip-compressed case; an empty error afterwards means reading
    // ended at the end of input.
    const std::unique_ptr<InputLines> lines =
        InputLines::Open(std::string(TREVIK_IMPORT_DATA) + "/" + name, error);
    ASSERT_TRUE(lines) << error;
    import_.BeginFile(name);
    std::string_view line;
    while (lines->Next(line)) {
      import_.AddLine(line);
    }
    EXPECT_EQ(lines->error(), "");
    EXPECT_TRUE(import_.EndFile(error)) << error;
  }
  // Output rebuilds the program's text, one AppendLine per tick, with prices written at the set
  // decimals.
  std::string Output() const {
    std::string text;
    for (const ImportedTick& tick : import_.ticks()) {
      import_.AppendLine(tick, text);
    }
    return text;
  }
  TickImport import_;
};

// Each layout of the test data, from its own clock to the Korean one.
TEST_F(TickImportTest, EveryLayoutOfTheTestDataLandsOnTheProgramsClock) {
  // An empty from_zone suffices for files whose times carry an offset or are epoch values. The
  // first count is three sessions of 405 one-minute bars, four ticks each.
  struct Case {
    const char* file;
    double tick_size;
    int decimals;
    const char* from_zone;
    std::size_t ticks;
    const char* first_line;
    const char* last_time;
  };
  const Case cases[] = {
      // 2006 one-minute bars, Chicago daylight time (UTC-5): 08:30 is 22:30 in Seoul.
      {"esu06_1min_chicago.csv", 0.25, 2, "America/Chicago", 3 * 405 * 4,
       "20060614223000,1255.00,774", "20060617051445"},
      // ISO 8601 with an offset: the offset decides, whatever the input's zone.
      {"nqz20_trades_iso.csv", 0.25, 2, "", 240, "20201201233000,12149.75,3", "20201201233149"},
      // "YYYYMMDD HHMMSS" in Hong Kong time (UTC+8), ';' between fields.
      {"hsi_trades_hongkong.csv", 1.0, 0, "Asia/Hong_Kong", 180, "20210302101500,29100,1",
       "20210302101811"},
      // Epoch milliseconds, gzip-compressed.
      {"esh21_trades_epoch_ms.csv.gz", 0.25, 2, "", 200, "20210301233000,3850.25,7",
       "20210301233156"},
  };
  for (const Case& c : cases) {
    // A fresh TickImport per case keeps ticks and counts from running together.
    import_ = TickImport();
    ImportSettings settings;
    settings.tick_size = c.tick_size;
    settings.decimals = c.decimals;
    settings.from_zone = c.from_zone;
    ASSERT_TRUE(Begin(settings));
    AddFile(c.file);
    import_.Finish();
    EXPECT_EQ(import_.summary().bad_lines, 0u) << c.file;
    ASSERT_EQ(import_.ticks().size(), c.ticks) << c.file;
    const std::string output = Output();
    EXPECT_EQ(output.substr(0, output.find('\n')), c.first_line) << c.file;
    EXPECT_EQ(CivilText(import_.ticks().back().time), c.last_time) << c.file;
    // Output must be in non-decreasing time order.
    for (std::size_t i = 1; i < import_.ticks().size(); ++i) {
      ASSERT_LE(import_.ticks()[i - 1].time, import_.ticks()[i].time) << c.file << " " << i;
    }
  }
}

TEST_F(TickImportTest, BarsBecomeFourTradesAQuarterOfTheBarApart) {
  ImportSettings settings;
  settings.from_zone = "America/Chicago";
  // 08:30 in Chicago standard time (UTC-6) is 14:30 UTC, which the program's clock, nine hours
  // ahead of UTC here, shows as 23:30; the ticks fall 15 seconds apart, the low 1289.75 before the
  // high because it is nearer the open.
  ASSERT_TRUE(Begin(settings));
  AddText("bars.csv",
          "Date,Time,Open,High,Low,Close,Volume\n"
          "01/16/2006,08:30,1290.00,1291.50,1289.75,1291.00,10\n");  // CST: UTC-6
  import_.Finish();
  EXPECT_EQ(Output(),
            "20060116233000,1290.00,3\n"
            "20060116233015,1289.75,3\n"
            "20060116233030,1291.50,2\n"
            "20060116233045,1291.00,2\n");

  import_ = TickImport();
  // With bar_stamp_end the stamp 08:31 closes the bar, so its ticks fall at 15, 30, 45 and 60
  // seconds past 08:30; the Chicago zone carries over from settings.
  settings.bar_stamp_end = true;
  ASSERT_TRUE(Begin(settings));
  AddText("bars.csv", "20060116 083100,1290.00,1291.50,1289.75,1291.00,10\n");
  import_.Finish();
  EXPECT_EQ(CivilText(import_.ticks().front().time), "20060116233015");
  EXPECT_EQ(CivilText(import_.ticks().back().time), "20060116233100");
}

// Two inputs that overlap by a stretch: the stretch is kept once, while one input's
// identical trades in one second all stay, in their order.
TEST_F(TickImportTest, OverlapsAreDroppedButTradesSharingASecondAreKept) {
  // Default settings leave the times as read, as the expected output shows.
  ASSERT_TRUE(Begin(ImportSettings{}));
  AddText("monday.csv",
          "time,price,volume\n"
          "20201201090000,12000.00,1\n"
          "20201201090001,12000.25,2\n"
          "20201201090001,12000.25,2\n"
          "20201201090001,12000.00,1\n"
          "20201201090002,12000.50,1\n");
  // The second input repeats the first one's last four rows; those four are counted as
  // repeated_rows and dropped, while the two identical rows inside the first input both stay and
  // the one new row is appended.
  AddText("monday_again.csv",
          "time,price,volume\n"
          "20201201090001,12000.25,2\n"
          "20201201090001,12000.25,2\n"
          "20201201090001,12000.00,1\n"
          "20201201090002,12000.50,1\n"
          "20201201090003,12000.75,4\n");
  import_.Finish();
  EXPECT_EQ(Output(),
            "20201201090000,12000.00,1\n"
            "20201201090001,12000.25,2\n"
            "20201201090001,12000.25,2\n"
            "20201201090001,12000.00,1\n"
            "20201201090002,12000.50,1\n"
            "20201201090003,12000.75,4\n");
  EXPECT_EQ(import_.summary().repeated_rows, 4u);
  EXPECT_NE(import_.SummaryText().find("4 repeated trades"), std::string::npos)
      << import_.SummaryText();

  // An input that is out of order comes out sorted, ties in the input's order.
  import_ = TickImport();
  ASSERT_TRUE(Begin(ImportSettings{}));
  AddText("unsorted.csv",
          "20201201090005,12001.00\n"
          "20201201090001,12000.25\n"
          "20201201090005,12000.75\n");
  // Ties keep input order: the two rows at second 05 stay 12001.00 then 12000.75, and rows without
  // a volume get 1.
  import_.Finish();
  EXPECT_EQ(Output(),
            "20201201090001,12000.25,1\n"
            "20201201090005,12001.00,1\n"
            "20201201090005,12000.75,1\n");
}

TEST_F(TickImportTest, BadLinesAreLeftOutAndReportedByLineNumber) {
  ImportSettings settings;
  settings.from_zone = "America/Chicago";
  ASSERT_TRUE(Begin(settings));
  // The header and the blank line are neither ticks nor bad lines, so ten lines yield two ticks
  // and six reports; 1300.10 is not a multiple of 0.25, and 02:30 falls in the hour Chicago skips
  // in spring.
  AddText("mixed.csv",
          "date,time,price,volume\n"         // 1
          "20060401,08:30:00,1300.00,1\n"    // 2
          "20060401,08:30:01,1300.10,1\n"    // 3: off the grid
          "20060401,25:00:00,1300.00,1\n"    // 4: no such time
          "20060402,02:30:00,1300.00,1\n"    // 5: in the gap of the spring
          "\n"                               // 6
          "20060401,08:30:02,1300.00\n"      // 7: a field short
          "20060401,08:30:03,0,1\n"          // 8: not above 0
          "20060401,08:30:04,1300.25,-2\n"   // 9: volume
          "20060401,08:30:05,1300.25,2\n");  // 10
  import_.Finish();
  ASSERT_EQ(import_.ticks().size(), 2u);
  EXPECT_EQ(import_.summary().bad_lines, 6u);
  const std::vector<std::string>& bad = import_.bad_lines();
  ASSERT_EQ(bad.size(), 6u);
  const char* expected[] = {"mixed.csv line 3: the price 1300.10 is off the tick grid of 0.25",
                            "mixed.csv line 4: the time is not in a known layout",
                            "mixed.csv line 5: the time does not exist in America/Chicago",
                            "mixed.csv line 7: expected 4 fields",
                            "mixed.csv line 8: the price 0 is not a number above 0",
                            "mixed.csv line 9: the volume is not a whole number"};
  for (std::size_t i = 0; i < bad.size(); ++i) {
    // Each report is checked as a prefix, starting with the file name and line number.
    EXPECT_EQ(bad[i].rfind(expected[i], 0), 0u) << bad[i];
  }
  EXPECT_NE(import_.SummaryText().find("6 bad lines"), std::string::npos);
}

// The hour the clocks are put back happens twice: an input that goes through it twice keeps
// its order on the program's clock.
TEST_F(TickImportTest, TheDoubledHourOfAutumnKeepsItsOrder) {
  ImportSettings settings;
  // The first 01:30 resolves to its daylight instant; once the readings step back from 01:59:59 to
  // 01:00 they resolve to standard-time instants, so the output keeps rising.
  settings.from_zone = "America/Chicago";
  settings.to_zone = "UTC";
  ASSERT_TRUE(Begin(settings));
  AddText("autumn.csv",
          "20061029 013000,1300.00\n"    // CDT: 06:30 UTC
          "20061029 015959,1300.25\n"    // CDT: 06:59:59 UTC
          "20061029 010000,1300.50\n"    // CST: 07:00 UTC
          "20061029 013000,1300.75\n");  // CST: 07:30 UTC
  import_.Finish();
  EXPECT_EQ(Output(),
            "20061029063000,1300.00,1\n"
            "20061029065959,1300.25,1\n"
            "20061029070000,1300.50,1\n"
            "20061029073000,1300.75,1\n");
}

TEST_F(TickImportTest, ColumnsGivenForAFileWithoutAHeaderAndSettingsRefused) {
  ImportSettings settings;
  // An explicit column list needs no header; '-' entries are skipped, and the tab separator is
  // found from the line itself.
  settings.columns = "-,date,time,-,price,volume";
  ASSERT_TRUE(Begin(settings));
  AddText("vendor.txt", "ES\t20201201\t090000\tX\t3650.25\t7\n");
  import_.Finish();
  EXPECT_EQ(Output(), "20201201090000,3650.25,7\n");

  // Column lists are checked in Begin, and their errors start with '--columns: '.
  for (const char* columns : {"date,price", "datetime,open,high,low"}) {
    TickImport import;
    ImportSettings bad;
    bad.tick_size = 0.25;
    bad.columns = columns;
    std::string error;
    EXPECT_FALSE(import.Begin(bad, error)) << columns;
    EXPECT_EQ(error.rfind("--columns: ", 0), 0u) << error;
  }
  TickImport import;
  ImportSettings bad;
  bad.tick_size = 0.25;
  bad.from_zone = "Mars/Olympus";
  std::string error;
  // An unknown zone fails Begin with the name in the error.
  EXPECT_FALSE(import.Begin(bad, error));
  EXPECT_NE(error.find("Mars/Olympus"), std::string::npos);

  // Five unnamed columns cannot be guessed.
  bad.from_zone.clear();
  // The same import can begin again after a failed Begin; the five-column line is taken by AddLine
  // and the refusal comes from EndFile, prefixed with the file's name.
  ASSERT_TRUE(import.Begin(bad, error)) << error;
  import.BeginFile("five.csv");
  import.AddLine("20201201,090000,1,2,3");
  EXPECT_FALSE(import.EndFile(error));
  EXPECT_EQ(error.rfind("five.csv: no header and 5 columns", 0), 0u) << error;
}

}  // namespace
}  // namespace trevik
