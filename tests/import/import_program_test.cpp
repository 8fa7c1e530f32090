/*
 * Runs the built import and headless programs as child processes; it is compiled only when the
 * build defines both program paths. Each test works in a fresh temporary directory named by
 * process id and test name, and both programs share its config subdirectory. The first test
 * imports Chicago minute bars, checks the stderr summary and the written file, replays one session
 * headlessly and reads the trades back from the trade database. The second checks exit codes: 1
 * when lines were dropped, 2 when the run is refused, 0 for help.
 */
#if defined(TREVIK_IMPORT_PROGRAM) && defined(TREVIK_HEADLESS_PROGRAM)

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "headless/program_runner.h"
#include "persistence/trade_database.h"
#include "sim/sim_options.h"

namespace trevik {
namespace {

using testing_support::JsonNumber;
using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

class ImportProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/zoneinfo/America/Chicago")) {
      GTEST_SKIP() << "no time-zone database under /usr/share/zoneinfo (package tzdata)";
    }
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_import_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first removes leftovers from an earlier run that reused the same process id and
    // test name.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  ProgramRun Import(const std::string& arguments) const {
    return testing_support::RunProgram(TREVIK_IMPORT_PROGRAM, arguments, root_ / "config");
  }
  ProgramRun Headless(const std::string& arguments) const {
    return testing_support::RunProgram(TREVIK_HEADLESS_PROGRAM, arguments, root_ / "config");
  }
  // Single quotes keep each path one word in the argument string RunProgram is given.
  static std::string Data(const char* name) {
    return "'" + std::string(TREVIK_IMPORT_DATA) + "/" + name + "'";
  }

  std::filesystem::path root_;
};

// The README's example: a vendor's one-minute bars of 2006 in Chicago time, imported with its
// zone and one day of it replayed. The American session (08:30 to 15:15 in Chicago, daylight
// time) lands at 22:30 to 05:15 in Seoul, inside the default trading window, and the engine
// trades in it without any hand-shifting of the times.
TEST_F(ImportProgramTest, AChicagoMinuteBarFileImportedWithItsZoneTradesInTheReplay) {
  const std::filesystem::path ticks = root_ / "esu06.csv";
  const ProgramRun import =
      Import("--item ESZ20 --from-tz America/Chicago " + Data("esu06_1min_chicago.csv") +
             " --out '" + ticks.string() + "'");
  ASSERT_EQ(import.exit_code, 0) << import.errors;
  // With --out the ticks go to the file and stdout stays empty; 4,860 ticks is 1,215 bars times
  // four, and 1,215 is three sessions of 405 bars.
  EXPECT_EQ(import.output, "");
  EXPECT_NE(import.errors.find("4,860 ticks from 1,215 bars, first 20060614223000, last "
                               "20060617051445 (Asia/Seoul)"),
            std::string::npos)
      << import.errors;
  const std::string text = ReadWholeFile(ticks);
  ASSERT_EQ(text.rfind("time,price,volume\n20060614223000,1255.00,774\n", 0), 0u)
      << text.substr(0, 200);

  const std::filesystem::path home = root_ / "home";
  const std::filesystem::path summary = root_ / "summary.json";
  // The window from 22:00 to 06:00 Seoul time spans exactly one session, 22:30 to 05:15, so 405
  // bars of four ticks are replayed.
  const ProgramRun run =
      Headless("--home '" + home.string() + "' --item ESZ20 --ticks '" + ticks.string() +
               "' --live-from 20060615220000 --until 20060616060000 --start-trading "
               "--summary-json '" +
               summary.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  const std::string json = ReadWholeFile(summary);
  double value = 0;
  ASSERT_TRUE(JsonNumber(json, "ticks", value)) << json;
  EXPECT_EQ(value, 405 * 4);  // the day's session, bar by bar
  ASSERT_TRUE(JsonNumber(json, "closed_sets", value)) << json;
  EXPECT_GE(value, 1) << run.output;
  // A zero broker position means the replay ended with nothing open.
  ASSERT_TRUE(JsonNumber(json, "broker_position", value));
  EXPECT_EQ(value, 0);

  // The database reads its key from the config directory the programs ran with; the widest date
  // and time bounds take every trade, and up to 16 rows are fetched.
  CTradeDataBase database(home, root_ / "config" / "trevik" / "key");
  ASSERT_EQ(database.OpenAccount(kSimDemoAccount), 1);
  std::vector<TradeRow> trades(16);
  const int count = database.GetTrades(trades.data(), static_cast<int>(trades.size()),
                                       kSimDemoAccount, "00000000", "000000", "99999999", "999999");
  ASSERT_GE(count, 1);
  for (int i = 0; i < count; ++i) {
    const std::string in_time(trades[static_cast<std::size_t>(i)].in_time);
    // The first twelve characters are fixed-width digits, so comparing them as text orders them as
    // times.
    EXPECT_GE(in_time.substr(0, 12), "200606152230") << in_time;
    EXPECT_LE(in_time.substr(0, 12), "200606160515") << in_time;
  }
}

TEST_F(ImportProgramTest, ExitStatusTellsBadLinesFromRefusals) {
  const std::filesystem::path input = root_ / "trades.csv";
  WriteWholeFile(input,
                 "time,price\n"
                 "20201201090000,12000.00\n"
                 "20201201090001,12000.10\n"
                 "20201201090002,12000.25\n");
  // Without --out the ticks go to stdout, with the header and a volume of 1 added; the off-grid
  // middle line is dropped and exit code 1 marks the partial result.
  const ProgramRun partial = Import("--item NQZ20 '" + input.string() + "'");
  EXPECT_EQ(partial.exit_code, 1) << partial.errors;
  EXPECT_EQ(partial.output,
            "time,price,volume\n20201201090000,12000.00,1\n20201201090002,12000.25,1\n");
  EXPECT_NE(partial.errors.find(input.string() + " line 3: the price 12000.10 is off the tick "
                                                 "grid of 0.25"),
            std::string::npos)
      << partial.errors;
  EXPECT_NE(partial.errors.find("dropped: 1 bad lines"), std::string::npos) << partial.errors;

  struct Case {
    std::string arguments;
    const char* message;
  };
  // Each refusal exits with 2 and names its reason: an unknown zone, an unknown item code, a
  // missing --item, an input that cannot be opened, or an unknown option.
  const Case refusals[] = {
      {"--item NQZ20 --from-tz Mars/Olympus '" + input.string() + "'", "Mars/Olympus"},
      {"--item XYZ20 '" + input.string() + "'", "unknown item XYZ20"},
      {"'" + input.string() + "'", "--item CODE is needed"},
      {"--item NQZ20 '" + (root_ / "missing.csv").string() + "'", "cannot open"},
      {"--item NQZ20 --bogus '" + input.string() + "'", "unknown option --bogus"},
  };
  for (const Case& c : refusals) {
    const ProgramRun run = Import(c.arguments);
    EXPECT_EQ(run.exit_code, 2) << c.arguments;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.arguments << ": " << run.errors;
  }
  // Help is printed to stdout with exit code 0.
  const ProgramRun help = Import("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("--from-tz ZONE"), std::string::npos);
}

}  // namespace
}  // namespace trevik

#endif
