/*
 * Tests writing the trade history to CSV files. CCSVFile writes quoted CP949 rows ending in CRLF.
 * ExportFilePath names a file by stamp and history view. The panel's ExportHistory writes the list
 * or the statistics currently shown. Written files are checked byte for byte, or read back through
 * Python's csv module so that quoting and encoding are judged by an independent reader. The
 * ExportTest fixture starts the engine up and wires the host's history-refresh request back into
 * the panel, so an export sees freshly loaded rows.
 */
#include <QComboBox>
#include <QPushButton>
#include <cstdio>
#include <sstream>

#include "base/text_encoding.h"
#include "panel_fixture.h"
#include "persistence/csv_file.h"
#include "persistence/trade_export.h"
#include "ui/list/tv_list_ctrl.h"
#include "ui/panels/tab1_panel.h"

namespace trevik {
namespace {

// Reads a file with Python's csv module in CP949 and returns its rows (UTF-8).
std::vector<std::vector<std::string>> ReadCsv(const std::filesystem::path& file) {
  // Python joins each row's fields with 0x1f and ends each row with 0x1e, so commas, quotes and
  // line breaks inside fields survive the trip. The file path is passed as a single-quoted shell
  // argument.
  const std::string command =
      "/usr/bin/python3 -c \"import csv,sys\n"
      "with open(sys.argv[1], encoding='cp949', newline='') as f:\n"
      "  for row in csv.reader(f):\n"
      "    sys.stdout.buffer.write(('\\x1f'.join(row) + '\\x1e').encode('utf-8'))\" '" +
      file.string() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  std::size_t read = 0;
  while (pipe != nullptr && (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, read);
  }
  // The reader must exit with status 0. A pipe that failed to open counts as -1, so it fails the
  // expectation instead of passing silently.
  EXPECT_EQ(pipe != nullptr ? ::pclose(pipe) : -1, 0);
  std::vector<std::vector<std::string>> rows;
  std::stringstream records(output);
  std::string record;
  while (std::getline(records, record, '\x1e')) {
    std::vector<std::string> fields;
    std::stringstream cells(record);
    std::string cell;
    while (std::getline(cells, cell, '\x1f')) {
      fields.push_back(cell);
    }
    // getline yields no field after a trailing separator. So "a\x1fb\x1f" would lose its empty
    // last field without this step and give only two fields instead of three.
    if (!record.empty() && record.back() == '\x1f') {
      fields.emplace_back();
    }
    rows.push_back(fields);
  }
  return rows;
}

// Reads the whole file as raw bytes, with no text conversion. A file that cannot be opened gives
// an empty string.
std::string Bytes(const std::filesystem::path& file) {
  std::string bytes;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  char buffer[4096];
  std::size_t read = 0;
  while (in != nullptr && (read = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    bytes.append(buffer, read);
  }
  if (in != nullptr) {
    std::fclose(in);
  }
  return bytes;
}

// The process id in the name keeps parallel test runs from sharing a file.
TEST(CsvFileTest, RowsAreQuotedAndEndWithCrLfInCp949) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("trevik_csv_" + std::to_string(::getpid()) + ".csv");
  {
    CCSVFile csv(file);
    ASSERT_TRUE(csv.is_open());
    // This covers a plain field, one with a comma, one with quotes, and an empty last field.
    EXPECT_TRUE(csv.WriteRow({"매수", "a,b", "say \"hi\"", ""}));
    EXPECT_TRUE(csv.Close());
  }
  std::string expected;
  // The empty last field is written bare, and embedded quotes are doubled inside a quoted field.
  // The expected text is converted to CP949 so it can be compared against the file's bytes.
  ASSERT_TRUE(Utf8ToCp949("매수,\"a,b\",\"say \"\"hi\"\"\",\r\n", expected));
  EXPECT_EQ(Bytes(file), expected);
  std::filesystem::remove(file);
}

// The error text carries the system's reason. Writing to a file that never opened fails rather
// than being dropped silently.
TEST(CsvFileTest, AFileThatCannotBeCreatedReportsWhy) {
  CCSVFile csv("/nonexistent-folder/x.csv");
  EXPECT_FALSE(csv.is_open());
  EXPECT_NE(csv.error().find("No such file"), std::string::npos) << csv.error();
  EXPECT_FALSE(csv.WriteRow({"a"}));
}

// Each history view has its own name: the trade list for the day or for all days, or the daily or
// monthly statistics. Month and day are zero-padded so the stamp is always eight digits.
TEST(ExportNameTest, StampsAndKinds) {
  const struct {
    int view;
    const char* name;
  } cases[] = {{kHistoryToday, "20260105_List_Day.csv"},
               {kHistoryAll, "20260105_List_All.csv"},
               {kHistoryDaily, "20260105_Stats_Day.csv"},
               {kHistoryMonthly, "20260105_Stats_Month.csv"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExportFilePath("/home/t", 2026, 1, 5, c.view),
              std::filesystem::path("/home/t") / c.name);
  }
}

class ExportTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    StartUp();
    panel_ = std::make_unique<CTab1Panel>(Context());
    // The panel is created after StartUp, and the hook lets a refresh the panel asks the host for
    // reach the panel itself.
    host_.on_history_refresh = [this] { panel_->RefreshTradeHistory(); };
  }
  std::unique_ptr<CTab1Panel> panel_;
};

TEST_F(ExportTest, AnEmptyListGivesTheHeaderAlone) {
  panel_->RefreshTradeHistory();
  ASSERT_TRUE(panel_->ExportHistory());
  const auto rows = ReadCsv(home_ / "20261216_List_Day.csv");
  ASSERT_EQ(rows.size(), 1u);
  // With no trades, the file holds the header row alone, and the success message is still shown.
  EXPECT_EQ(rows[0], ExportHeader(kHistoryToday));
  EXPECT_EQ(host_.messages.back(), "매매내역이 파일로 저장되었습니다.");
}

TEST_F(ExportTest, TradeRowsAsDisplayedWithoutSeparators) {
  LogTrade("20261216090000", "20261216093000", kSideSell, 3, 18100.0, 17853.25, 1234.5, 14.94, 1);
  // Columns 6 to 10 lose every comma, the item code's too.
  PositionSet set;
  set.in_type = kSideBuy;
  std::strcpy(set.in_time, "20261216100000");
  std::strcpy(set.out_time, "20261216101500");
  set.out_cheqty = 1;
  set.in_cheprice = 1000.0;
  set.out_cheprice = 1001.0;
  set.out_profit = -5.0;
  // The item code contains a comma, to show that it is stripped like the number columns.
  ASSERT_EQ(database_->LogClosedSet(kPanelAccount, "A,B", 1, 2, 2, set), 1);
  panel_->RefreshTradeHistory();
  ASSERT_TRUE(panel_->ExportHistory());
  const std::filesystem::path file = home_ / "20261216_List_Day.csv";
  const auto rows = ReadCsv(file);
  ASSERT_EQ(rows.size(), 3u);
  // The newer trade comes first, with ordinal 2. Its fee column is 0.00 because no fees were set
  // on this set.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2", "2026-12-16", "10:00:00", "10:15:00", "매수",
                                               "1", "1000.00", "1001.00", "-5.00", "0.00", "AB"}));
  EXPECT_EQ(rows[2],
            (std::vector<std::string>{"1", "2026-12-16", "09:00:00", "09:30:00", "매도", "3",
                                      "18100.00", "17853.25", "1234.50", "14.94", "NQH27"}));
}

TEST_F(ExportTest, StatisticsDropTheOrdinalAndSeparators) {
  LogTrade("20261216090000", "20261216093000", kSideSell, 3, 18100.0, 17853.25, 1234.5, 14.94, 1);
  // The export is run in the daily statistics view, then again after switching back to today's
  // list, so both files must exist afterwards.
  panel_->SelectHistoryView(kHistoryDaily);
  ASSERT_TRUE(panel_->ExportHistory());
  panel_->SelectHistoryView(kHistoryToday);
  ASSERT_TRUE(panel_->ExportHistory());
  const auto rows = ReadCsv(home_ / "20261216_Stats_Day.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], ExportHeader(kHistoryDaily));
  // The statistics row has no ordinal: date, trade count, profit, fee, and net (1234.50 - 14.94 =
  // 1219.56).
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2026-12-16", "1", "1234.50", "14.94", "1219.56"}));
  EXPECT_TRUE(std::filesystem::exists(home_ / "20261216_List_Day.csv"));
}

TEST_F(ExportTest, AFileThatCannotBeCreatedShowsTheErrorAndNoSuccess) {
  // The folder does not exist, so opening the file fails. Exactly one message, carrying the
  // system's reason, is shown, with no success message after it.
  host_.export_folder = root_ / "missing";
  EXPECT_FALSE(panel_->ExportHistory());
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_NE(host_.messages[0].find("No such file"), std::string::npos);
}

}  // namespace
}  // namespace trevik
