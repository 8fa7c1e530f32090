// trevik-sweep as a user runs it: real trevik-headless runs over generated day files, the
// tables, the heat map, sweep.json, walk-forward, a failed run recorded, refusals before any
// run, and the progress bar on a terminal.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "sweep/sweep_fixture.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;
using testing_support::CsvColumns;
using testing_support::CsvRows;
using testing_support::FreshFolder;
using testing_support::JsonNumber;
using testing_support::kGridArguments;
using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::RunProgram;
using testing_support::RunSweepProgram;
using testing_support::SharedLocalSweep;
using testing_support::WriteWholeFile;

// One integer from a query.
long long QueryNumber(const fs::path& database, const std::string& sql) {
  // Opens the database read-only, prepares the query and steps it once, then returns column 0 of
  // the first row as a 64-bit integer. It returns -1 when opening, preparing or stepping fails, or
  // when there is no row.
  sqlite3* db = nullptr;
  // -1 marks any failure, and no count or sum checked below is expected to be -1.
  long long value = -1;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int64(statement, 0);
    }
    // Called whether or not preparing worked; finalizing a null statement does nothing in SQLite.
    sqlite3_finalize(statement);
  }
  // Closed even when opening failed, because sqlite3_open_v2 can hand back a handle on error;
  // closing a null handle does nothing.
  sqlite3_close(db);
  return value;
}

// Reads the first row's column 0 as text in the same way, giving an empty string on any failure.
std::string QueryText(const fs::path& database, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      // SQLite returns a null pointer for an SQL NULL, which is turned into an empty string here.
      value = text == nullptr ? "" : reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

// Reads the shared sweep: 3 x 2 combinations over 2 days gives 12 runs, run 2 at a time.
TEST(SweepProgramTest, ALocalGridSweepWritesTablesHeatMapAndItsRecord) {
  const auto& sweep = SharedLocalSweep();
  ASSERT_EQ(sweep.run.exit_code, 0) << sweep.run.output << sweep.run.errors;
  // The summary line gives the arithmetic: 6 combinations x 2 days = 12 runs.
  EXPECT_NE(sweep.run.output.find("6 combination(s) x 2 day(s) = 12 runs, local, 2 at a time"),
            std::string::npos)
      << sweep.run.output;
  // Not a terminal: one progress line per finished run, also in the log.
  EXPECT_NE(sweep.run.output.find("12/12 runs done, 0 failed"), std::string::npos);
  // sweep.log gets the same progress lines as the output.
  EXPECT_NE(ReadWholeFile(sweep.out / "sweep.log").find("12/12 runs done, 0 failed"),
            std::string::npos);

  // One header row plus one row for each of the 6 combinations.
  const auto rows = CsvRows(ReadWholeFile(sweep.out / "results.csv"));
  ASSERT_EQ(rows.size(), 7u);
  auto column = CsvColumns(rows[0]);
  // Day figures have columns named day_figure, for example 20201201_trades, next to the totals.
  for (const char* name :
       {"in_loss", "losscut_use", "rank", "failures", "net_profit", "profit_factor", "max_drawdown",
        "profit_per_day", "20201201_trades", "20201202_net_profit"}) {
    EXPECT_TRUE(column.count(name)) << name;
  }
  // The grid in order, the last key fastest.
  EXPECT_EQ(rows[1][column["in_loss"]], "4");
  // Row 1 is in_loss=4 losscut_use=0 and row 6 is in_loss=12 losscut_use=1, the same order as
  // ExpandGrid.
  EXPECT_EQ(rows[1][column["losscut_use"]], "0");
  EXPECT_EQ(rows[6][column["in_loss"]], "12");
  EXPECT_EQ(rows[6][column["losscut_use"]], "1");
  // The settings reach the runs: the combinations do not all trade alike.
  std::vector<std::string> profits;
  // Every combination must have run both days without failure.
  for (std::size_t r = 1; r < rows.size(); ++r) {
    EXPECT_EQ(rows[r][column["failures"]], "0");
    profits.push_back(rows[r][column["net_profit"]]);
  }
  std::sort(profits.begin(), profits.end());
  // After sorting, unique leaves one copy of each distinct profit, so a count above 1 means at
  // least two combinations differed.
  EXPECT_GT(std::unique(profits.begin(), profits.end()) - profits.begin(), 1) << "all alike";

  // Each day's figures are the report's figures of that run's own store.
  for (const auto& [row, day] :
       std::vector<std::pair<std::size_t, std::string>>{{1, "20201201"}, {6, "20201202"}}) {
    // Run folders are named by combination number, so CSV row 1 is c0001 and row 6 is c0006.
    const fs::path run = sweep.out / "runs" / ("c000" + std::to_string(row)) / day;
    // The report program reads the run's own home and writes summary.json into one shared report
    // folder, which is overwritten on each pass of the loop.
    const ProgramRun report = RunProgram(
        TREVIK_REPORT_PROGRAM,
        "--home '" + (run / "home").string() + "' --out '" + (sweep.root / "report").string() + "'",
        sweep.root / "config");
    ASSERT_EQ(report.exit_code, 0) << report.errors;
    const std::string summary = ReadWholeFile(sweep.root / "report" / "summary.json");
    for (const char* figure : {"trades", "net_profit", "max_drawdown", "profit_per_day"}) {
      double expected = 0;
      ASSERT_TRUE(JsonNumber(summary, figure, expected)) << summary;
      // The sweep's per-day column must equal the report's figure for that run, compared as
      // doubles.
      EXPECT_DOUBLE_EQ(std::stod(rows[row][column[day + "_" + figure]]), expected)
          << day << " " << figure;
    }
  }

  // results.sqlite: the same combinations, a row per run, totals that add up.
  const fs::path database = sweep.out / "results.sqlite";
  // Six combination rows and twelve runs that exited with 0, matching the CSV.
  EXPECT_EQ(QueryNumber(database, "SELECT COUNT(*) FROM combinations"), 6);
  EXPECT_EQ(QueryNumber(database, "SELECT COUNT(*) FROM runs WHERE exit_code = 0"), 12);
  EXPECT_EQ(QueryNumber(database, "SELECT COUNT(*) FROM settings"), 12);
  // The trades of combination 3, summed over its two day runs in the database, must equal the
  // trades total in CSV row 3.
  EXPECT_EQ(QueryNumber(database, "SELECT SUM(trades) FROM runs WHERE combination = 3"),
            std::stoll(rows[3][column["trades"]]));
  // The label ranked 1 must be the combination with the highest net_profit, so the default ranking
  // is by net profit.
  EXPECT_EQ(QueryText(database, "SELECT label FROM combinations WHERE rank = 1"),
            QueryText(database,
                      "SELECT 'in_loss=' || in_loss || ' losscut_use=' || losscut_use "
                      "FROM combinations ORDER BY net_profit DESC LIMIT 1"));

  // sweep.json: enough to repeat the sweep.
  const nlohmann::json record =
      nlohmann::json::parse(ReadWholeFile(sweep.out / "sweep.json"), nullptr, false);
  // With exceptions turned off, nlohmann::json::parse returns a discarded value for bad JSON
  // instead of throwing.
  ASSERT_FALSE(record.is_discarded());
  // The first word of the recorded command is the sweep program's own path.
  EXPECT_TRUE(record["command"][0].get<std::string>().ends_with("trevik-sweep"));
  EXPECT_EQ(record["grid"][0]["key"], "in_loss");
  EXPECT_EQ(record["grid"][0]["values"], nlohmann::json({4, 8, 12}));
  EXPECT_EQ(record["set"]["day_loss_limit"], 100000000);
  EXPECT_EQ(record["ticks"][1]["day"], "20201202");
  EXPECT_EQ(record["runs"], 12);
  EXPECT_EQ(record["mode"], "local");
  EXPECT_FALSE(record["versions"]["trevik-headless"].get<std::string>().empty());
  EXPECT_GT(record["timings"]["wall_seconds"].get<double>(), 0.0);

  // The heat map: three columns by two rows of cells.
  QImage map;
  // The heat map must load as an image, and with 3 in_loss columns it must be more than 3 x 100
  // pixels wide.
  ASSERT_TRUE(map.load(QString::fromStdString((sweep.out / "heatmap.png").string())));
  EXPECT_GT(map.width(), 3 * 100);
  fs::create_directories(TREVIK_SCREENSHOT_DIR);
  // A copy is kept in the screenshot folder so the picture can be looked at after the tests.
  fs::copy_file(sweep.out / "heatmap.png", fs::path(TREVIK_SCREENSHOT_DIR) / "sweep_heatmap.png",
                fs::copy_options::overwrite_existing);
  const std::string index = ReadWholeFile(sweep.out / "index.html");
  EXPECT_NE(index.find("heatmap.png"), std::string::npos);
  // The index page names combinations by label, here the last one of the grid.
  EXPECT_NE(index.find("in_loss=12 losscut_use=1"), std::string::npos);
}

// --walk-forward 1:1 over two days makes one window: train on day 1, test on day 2.
TEST(SweepProgramTest, WalkForwardPrintsTheChoiceAndBothSamples) {
  const auto& sweep = SharedLocalSweep();
  ASSERT_EQ(sweep.run.exit_code, 0) << sweep.run.output << sweep.run.errors;
  const auto rows = CsvRows(ReadWholeFile(sweep.out / "results.csv"));
  ASSERT_EQ(rows.size(), 7u);
  auto column = CsvColumns(rows[0]);
  // The best of the first day (ties to the earlier combination), by the table.
  std::size_t best = 1;
  // A strict > keeps the earlier row on a tie, which matches the sweep's own tie rule.
  for (std::size_t r = 2; r < rows.size(); ++r) {
    if (std::stod(rows[r][column["20201201_net_profit"]]) >
        std::stod(rows[best][column["20201201_net_profit"]])) {
      best = r;
    }
  }
  // The chosen number is the CSV row number, which is also the combination number.
  const std::string chosen = "window 1: train 20201201, test 20201202, chosen #" +
                             std::to_string(best) + " in_loss=" + rows[best][column["in_loss"]] +
                             " losscut_use=" + rows[best][column["losscut_use"]];
  const std::string& out = sweep.run.output;
  EXPECT_NE(out.find(chosen), std::string::npos) << chosen << "\n" << out;
  const std::size_t in_sample = out.find("  in-sample ");
  const std::size_t out_of_sample = out.find("  out-of-sample ");
  ASSERT_NE(in_sample, std::string::npos) << out;
  ASSERT_NE(out_of_sample, std::string::npos) << out;
  char expected[64];
  // The expected text for the out-of-sample block, for example net profit 123.4 prints as "net"
  // followed by "123.40" right-aligned in 10 characters.
  std::snprintf(expected, sizeof expected, "net %10.2f",
                std::stod(rows[best][column["20201202_net_profit"]]));
  // Searching from the out-of-sample heading makes sure the figure is found in that block and not
  // in the in-sample one.
  EXPECT_NE(out.find(expected, out_of_sample), std::string::npos)
      << "the out-of-sample figures are the chosen combination's second day: " << expected;
  EXPECT_TRUE(fs::exists(sweep.out / "walk_forward.txt"));
}

// Day 1 is good, day 2 is removed and day 3 is refused, so 2 combinations x 2 days = 4 runs, of
// which 2 fail.
TEST(SweepProgramTest, AFailedRunIsRecordedWithItsExitCodeAndLogAndTheSweepGoesOn) {
  const fs::path root = FreshFolder("sweep_failed");
  testing_support::WriteTwoDayFiles(root / "days");
  fs::remove(root / "days" / "day2.csv");
  // A third day whose second tick is off the tick grid: the headless program refuses the file.
  WriteWholeFile(root / "days" / "day3.csv",
                 "time,price,volume\n20201203090000,12000.00,1\n20201203090001,12000.10,1\n");
  const fs::path out = root / "out";
  const ProgramRun run =
      RunSweepProgram("--ticks '" + (root / "days").string() + "' --out '" + out.string() +
                          "' --grid in_loss=4,8 --set day_loss_limit=100000000",
                      root);
  // Exit 3 means the sweep finished but some runs failed; the sweep does not stop at the first
  // failure.
  EXPECT_EQ(run.exit_code, 3) << "finished with failed runs\n" << run.output << run.errors;
  EXPECT_NE(run.output.find("4/4 runs done, 2 failed"), std::string::npos) << run.output;
  const auto rows = CsvRows(ReadWholeFile(out / "results.csv"));
  // Both combinations still get a row: the header plus 2.
  ASSERT_EQ(rows.size(), 3u);
  auto column = CsvColumns(rows[0]);
  for (std::size_t r = 1; r < 3; ++r) {
    EXPECT_EQ(rows[r][column["failures"]], "1");
    // failed_days lists each failed day with the headless program's exit code.
    EXPECT_EQ(rows[r][column["failed_days"]], "20201203:exit 2");
    EXPECT_EQ(rows[r][column["20201203_trades"]], "") << "no figures for a failed run";
    EXPECT_NE(rows[r][column["20201201_trades"]], "") << "the good day's run is kept";
  }
  const fs::path database = out / "results.sqlite";
  // The database keeps the failed run's exit code, 2, for combination 2 on day 3.
  EXPECT_EQ(QueryNumber(database,
                        "SELECT exit_code FROM runs WHERE combination = 2 AND "
                        "day = '20201203'"),
            2);
  // The failure text holds the run log's last lines, which include the headless program's own
  // reason.
  EXPECT_NE(QueryText(database,
                      "SELECT failure FROM runs WHERE combination = 2 AND "
                      "day = '20201203'")
                .find("off the tick grid"),
            std::string::npos)
      << "the last run-log lines come with the failure";
  // The failed run's folder also gets a result.txt with its exit code.
  EXPECT_NE(ReadWholeFile(out / "runs/c0001/20201203/result.txt").find("exit 2"),
            std::string::npos);
  fs::remove_all(root);
}

TEST(SweepProgramTest, EachRunsHomeIsACopyOfTheBaseHome) {
  const fs::path root = FreshFolder("sweep_base_home");
  fs::create_directories(root / "base" / "DataBase");
  WriteWholeFile(root / "base" / "DataBase" / "marker.txt", "from the base home\n");
  // A day the headless program refuses at once: the homes are made before it runs.
  WriteWholeFile(root / "bad.csv", "time,price\n20201203090000,12000.10\n");
  const ProgramRun run = RunSweepProgram("--ticks '" + (root / "bad.csv").string() + "' --out '" +
                                             (root / "out").string() + "' --home '" +
                                             (root / "base").string() + "' --grid in_loss=4,8",
                                         root);
  // Both runs fail on the bad day, so the sweep ends with exit 3.
  EXPECT_EQ(run.exit_code, 3) << run.output << run.errors;
  for (const char* combination : {"c0001", "c0002"}) {
    // Each combination's home holds its own copy of the marker, made before the headless program
    // refused the day.
    EXPECT_EQ(ReadWholeFile(root / "out" / "runs" / combination / "20201203" / "home" / "DataBase" /
                            "marker.txt"),
              "from the base home\n")
        << combination;
  }
  // The base folder still has exactly one entry, so nothing was written into it.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(root / "base" / "DataBase"), fs::directory_iterator{}),
      1)
      << "the base home is only read";
  fs::remove_all(root);
}

// The base home has already traded day 1. The sweep then runs only day 2 with no grid, so it makes
// one combination.
TEST(SweepProgramTest, OnlyTheSetsOfTheRunCountNotThoseOfTheBaseHome) {
  const fs::path root = FreshFolder("sweep_base_trades");
  testing_support::WriteTwoDayFiles(root / "days");
  // A base home that already traded the first day.
  const ProgramRun first_day =
      RunProgram(TREVIK_HEADLESS_PROGRAM,
                 "--home '" + (root / "base").string() + "' --ticks '" +
                     (root / "days" / "day1.csv").string() +
                     "' --start-trading --set day_loss_limit=100000000 --set day_profit_goal_use=0",
                 root / "config");
  ASSERT_EQ(first_day.exit_code, 0) << first_day.errors;
  const ProgramRun run =
      RunSweepProgram("--ticks '" + (root / "days" / "day2.csv").string() + "' --out '" +
                          (root / "out").string() + "' --home '" + (root / "base").string() +
                          "' --set day_loss_limit=100000000 --set day_profit_goal_use=0",
                      root);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  const auto rows = CsvRows(ReadWholeFile(root / "out" / "results.csv"));
  // Without --grid there is one combination: the header plus 1 row.
  ASSERT_EQ(rows.size(), 2u);
  auto column = CsvColumns(rows[0]);
  double closed_sets = 0;
  ASSERT_TRUE(JsonNumber(ReadWholeFile(root / "out/runs/c0001/20201202/summary.json"),
                         "closed_sets", closed_sets));
  ASSERT_GT(closed_sets, 0) << "the second day should trade";
  // trades must equal the day-2 run's own closed_sets count; sets already in the base home are not
  // added.
  EXPECT_EQ(rows[1][column["trades"]], std::to_string(static_cast<int>(closed_sets)));
  EXPECT_EQ(rows[1][column["trading_days"]], "1") << "the base home's first day is not counted";
  fs::remove_all(root);
}

TEST(SweepProgramTest, TheIndexLinksTheReportPagesWhenTheReportProgramWritesThem) {
  const fs::path root = FreshFolder("sweep_pages");
  testing_support::WriteTwoDayFiles(root / "days");
  fs::remove(root / "days" / "day2.csv");
  // A report program that offers --html and writes a page naming the home it read.
  const fs::path report = root / "report-with-html";
  WriteWholeFile(report,
                 "#!/bin/sh\n"
                 "if [ \"$1\" = --help ]; then echo 'usage: --home DIR --out DIR [--html]'; "
                 "exit 0; fi\n"
                 "while [ $# -gt 0 ]; do case \"$1\" in --home) home=$2; shift;; --out) out=$2; "
                 "shift;; esac; shift; done\n"
                 "mkdir -p \"$out\" && echo \"$home\" > \"$out/report.html\"\n");
  // Sets the permissions to owner read, write and execute, so the script can run.
  fs::permissions(report, fs::perms::owner_all);
  const ProgramRun run = RunSweepProgram(
      "--ticks '" + (root / "days").string() + "' --out '" + (root / "out").string() +
          "' --report '" + report.string() + "' --grid in_loss=4,8 --set day_loss_limit=100000000",
      root);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  const std::string index = ReadWholeFile(root / "out" / "index.html");
  // The index links each run's report page, labelled by its day.
  EXPECT_NE(index.find("<a href=\"runs/c0002/20201201/report/report.html\">20201201</a>"),
            std::string::npos)
      << index;
  // The page holds exactly that run's home path and a newline, which shows the sweep passed the
  // run's own home to the report program.
  EXPECT_EQ(ReadWholeFile(root / "out" / "runs/c0002/20201201/report/report.html"),
            (root / "out" / "runs/c0002/20201201/home").string() + "\n");
  fs::remove_all(root);
}

// Each bad command line must give exit 2, a message naming the problem, and no runs folder.
TEST(SweepProgramTest, BadSettingsAreRefusedBeforeAnyRun) {
  const fs::path root = FreshFolder("sweep_refused");
  testing_support::WriteTwoDayFiles(root / "days");
  struct Case {
    std::string arguments;
    const char* message;
  };
  const Case cases[] = {
      {"--grid in_count=0,1", "in_count=0 is outside 1 to 10"},
      {"--set nosuchkey=3", "unknown settings key 'nosuchkey'"},
      {"--grid in_loss=1,2 --walk-forward 2:1", "needs at least 3 day files, got 2"},
      {"--grid in_loss=1,2 --random 3 --seed 1", "needs 1 to 2 draws"},
  };
  for (const Case& c : cases) {
    // Every case uses the same out folder; the check below relies on no case having made a runs
    // folder in it.
    const fs::path out = root / "out";
    const ProgramRun run = RunSweepProgram(
        "--ticks '" + (root / "days").string() + "' --out '" + out.string() + "' " + c.arguments,
        root);
    EXPECT_EQ(run.exit_code, 2) << c.arguments;
    EXPECT_NE((run.output + run.errors).find(c.message), std::string::npos)
        << c.arguments << "\n"
        << run.output << run.errors;
    EXPECT_FALSE(fs::exists(out / "runs")) << "nothing ran: " << c.arguments;
  }
  fs::remove_all(root);
}

// The headless program lists --sim, so the sweep passes its values on to every run: runs with
// a good setting succeed, and one the headless program refuses fails each run with exit 2.
TEST(SweepProgramTest, SimSettingsArePassedOnToEveryRun) {
  // The test is only meaningful if the headless program lists --sim in its help.
  const ProgramRun help = RunProgram(TREVIK_HEADLESS_PROGRAM, "--help", fs::temp_directory_path());
  ASSERT_NE(help.output.find("--sim"), std::string::npos) << help.output;
  const fs::path root = FreshFolder("sweep_sim");
  testing_support::WriteTwoDayFiles(root / "days");
  const std::string days = "--ticks '" + (root / "days").string() + "' ";
  // One combination over 2 days with a --sim setting the headless program accepts: both runs
  // succeed.
  const ProgramRun good =
      RunSweepProgram(days + "--out '" + (root / "good").string() +
                          "' --grid in_loss=4 --set day_loss_limit=100000000 --sim spread_ticks=0",
                      root);
  EXPECT_EQ(good.exit_code, 0) << good.output << good.errors;
  // The same sweep with a --sim key the headless program refuses: both of the 2 runs fail, giving
  // exit 3.
  const ProgramRun bad =
      RunSweepProgram(days + "--out '" + (root / "bad").string() +
                          "' --grid in_loss=4 --set day_loss_limit=100000000 --sim spread=2",
                      root);
  EXPECT_EQ(bad.exit_code, 3) << bad.output << bad.errors;
  EXPECT_NE(bad.output.find("2 failed"), std::string::npos) << bad.output;
  // The failure text keeps the headless program's message about the unknown setting.
  EXPECT_NE(QueryText(root / "bad" / "results.sqlite", "SELECT failure FROM runs LIMIT 1")
                .find("unknown setting spread"),
            std::string::npos);
  fs::remove_all(root);
}

TEST(SweepProgramTest, OnATerminalTheProgressIsABarRedrawnInPlace) {
  // command -v checks that the script program is present before the test depends on it.
  if (std::system("command -v script >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the 'script' program (util-linux) is needed to give the sweep a terminal";
  }
  const fs::path root = FreshFolder("sweep_terminal");
  // A day the headless program refuses at once: the bar is what is looked at here.
  WriteWholeFile(root / "bad.csv", "time,price\n20201203090000,12000.10\n");
  const std::string sweep = std::string(TREVIK_SWEEP_PROGRAM) + " --ticks '" +
                            (root / "bad.csv").string() + "' --out '" + (root / "out").string() +
                            "' --grid in_loss=4,8 --jobs 1";
  // script runs the sweep on a pseudo-terminal. Here -q keeps it quiet, -e returns the child's
  // exit code, -f flushes output and -c gives the command, and the typescript goes to /dev/null.
  const ProgramRun run = RunProgram("script", "-qefc \"" + sweep + "\" /dev/null", root / "config");
  // The first drawing starts with a carriage return and an empty bar of 30 dots, showing 0 of 2
  // runs and no ETA yet.
  EXPECT_NE(run.output.find("\r[" + std::string(30, '.') + "]  0/2 runs  0 failed  ETA --:--"),
            std::string::npos)
      << run.output;
  // The last drawing shows 2 of 2 runs, both failed, with an ETA of 0:00.
  EXPECT_NE(run.output.find("]  2/2 runs  2 failed  ETA 0:00"), std::string::npos) << run.output;
  // On a terminal, the output gets the bar instead of one progress line per run.
  EXPECT_EQ(run.output.find("runs done,"), std::string::npos) << "no log lines on a terminal";
  // sweep.log still gets the plain progress lines even when the output is a bar.
  EXPECT_NE(ReadWholeFile(root / "out" / "sweep.log").find("2/2 runs done, 2 failed"),
            std::string::npos);
  fs::remove_all(root);
}

}  // namespace
}  // namespace trevik
