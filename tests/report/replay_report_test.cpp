// A replayed tick file traded by trevik-headless, then read by trevik-report: every figure of
// the report agrees with one computed here from the stored trades.

#if defined(TREVIK_HEADLESS_PROGRAM) && defined(TREVIK_REPORT_PROGRAM)

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "headless/program_runner.h"
#include "headless/tick_texts.h"
#include "persistence/trade_database.h"
#include "sim/civil_time.h"
#include "sim/sim_options.h"

namespace trevik {
namespace {

using testing_support::JsonNumber;
using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::RunProgram;
using testing_support::SwingingTickText;
using testing_support::WriteWholeFile;

// Runs the headless and report programs as child processes in a folder named by this process id.
// The folder is cleared first so files from an earlier run with the same id cannot leak in.
TEST(ReplayReportTest, TheReportAgreesWithTheStoredTradesOfAReplay) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("trevik_replay_report_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  const std::filesystem::path home = root / "home";
  const std::filesystem::path ticks = root / "ticks.csv";
  WriteWholeFile(ticks, SwingingTickText(8));

  // Settings go under root/config; the trade database below reads its key from that same folder.
  const ProgramRun replay =
      RunProgram(TREVIK_HEADLESS_PROGRAM,
                 "--home '" + home.string() + "' --ticks '" + ticks.string() +
                     "' --start-trading --set day_loss_limit=100000000 --set day_profit_goal_use=0",
                 root / "config");
  ASSERT_EQ(replay.exit_code, 0) << replay.output << replay.errors;

  // GetTrades fills at most 1024 rows and returns the count, and the vector is cut to it; the day
  // and time bounds are set to span every stored trade.
  std::vector<TradeRow> rows(1024);
  {
    CTradeDataBase database(home, root / "config" / "trevik" / "key");
    ASSERT_EQ(database.OpenAccount(kSimDemoAccount), 1);
    const int got = database.GetTrades(rows.data(), static_cast<int>(rows.size()), kSimDemoAccount,
                                       "00000000", "000000", "99999999", "999999");
    rows.resize(static_cast<std::size_t>(got));
  }
  // Fewer than three sets would leave most figures trivial, so the replay must trade more than
  // that.
  ASSERT_GE(rows.size(), 3u) << "the replay should trade several times\n" << replay.output;

  const std::filesystem::path out = root / "report";
  const ProgramRun report = RunProgram(TREVIK_REPORT_PROGRAM,
                                       "--html --home '" + home.string() + "' --account " +
                                           kSimDemoAccount + " --out '" + out.string() + "'",
                                       root / "config");
  ASSERT_EQ(report.exit_code, 0) << report.output << report.errors;

  // The figures by hand, in the order the sets were closed.
  int wins = 0;
  int losses = 0;
  double profit = 0;
  double fees = 0;
  double gross_win = 0;
  double gross_loss = 0;
  double largest_loss = 0;
  double equity = 0;
  double peak = 0;
  double drawdown = 0;
  std::map<std::string, int> days;
  for (const TradeRow& row : rows) {
    profit += row.profit;
    fees += row.fee;
    if (row.profit > 0) {
      ++wins;
      gross_win += row.profit;
    } else if (row.profit < 0) {
      ++losses;
      gross_loss -= row.profit;
      largest_loss = std::min(largest_loss, row.profit);
    }
    equity += row.profit;
    peak = std::max(peak, equity);
    drawdown = std::max(drawdown, peak - equity);
    days[std::string(row.out_time).substr(0, 8)] += 1;
  }
  const std::string json = ReadWholeFile(out / "summary.json");
  double value = 0;
  ASSERT_TRUE(JsonNumber(json, "trades", value)) << json;
  // Counts must match exactly, and money figures must match to within half a cent.
  EXPECT_EQ(value, static_cast<double>(rows.size()));
  ASSERT_TRUE(JsonNumber(json, "wins", value));
  EXPECT_EQ(value, wins);
  ASSERT_TRUE(JsonNumber(json, "losses", value));
  EXPECT_EQ(value, losses);
  ASSERT_TRUE(JsonNumber(json, "realized_profit", value));
  EXPECT_NEAR(value, profit, 0.005);
  ASSERT_TRUE(JsonNumber(json, "fees", value));
  EXPECT_NEAR(value, fees, 0.005);
  ASSERT_TRUE(JsonNumber(json, "largest_loss", value));
  EXPECT_NEAR(value, largest_loss, 0.005);
  ASSERT_TRUE(JsonNumber(json, "max_drawdown", value));
  EXPECT_NEAR(value, drawdown, 0.005);
  ASSERT_TRUE(JsonNumber(json, "profit_per_day", value));
  EXPECT_NEAR(value, profit / static_cast<double>(days.size()), 0.005);
  // With no losing set the profit factor has no denominator, so its presence is not checked.
  if (gross_loss > 0) {
    ASSERT_TRUE(JsonNumber(json, "profit_factor", value));
    EXPECT_NEAR(value, gross_win / gross_loss, 0.005);
  }
  // The per-trade file holds a header and one line a set.
  const std::string csv = ReadWholeFile(out / "trades.csv");
  // Counts newline characters, so the file must end every line, the last one included, with one.
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')), rows.size() + 1);
  EXPECT_GT(std::filesystem::file_size(out / "equity.png"), 0u);
  // The page lists every set: one row each under the trade table's header.
  const std::string page = ReadWholeFile(out / "report.html");
  const std::size_t trade_table = page.find("<section id=\"trades\">");
  ASSERT_NE(trade_table, std::string::npos);
  std::size_t table_rows = 0;
  // Counts every "<tr>" from the start of the trade section to the end of the page; the header row
  // accounts for the extra one.
  for (std::size_t at = page.find("<tr>", trade_table); at != std::string::npos;
       at = page.find("<tr>", at + 1)) {
    ++table_rows;
  }
  EXPECT_EQ(table_rows, rows.size() + 1);
#ifdef TREVIK_SCREENSHOT_DIR
  std::filesystem::create_directories(TREVIK_SCREENSHOT_DIR);
  std::filesystem::copy_file(out / "report.html",
                             std::filesystem::path(TREVIK_SCREENSHOT_DIR) / "report_replay.html",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(
      out / "equity.png", std::filesystem::path(TREVIK_SCREENSHOT_DIR) / "report_equity_replay.png",
      std::filesystem::copy_options::overwrite_existing);
#endif
  // Reached only when no assertion above ended the test early.
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace trevik

#endif
