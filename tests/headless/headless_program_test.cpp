#ifdef TREVIK_HEADLESS_PROGRAM

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "headless/program_fixture.h"
#include "headless/program_runner.h"
#include "headless/tick_texts.h"
#include "persistence/trade_database.h"
#include "sim/civil_time.h"
#include "sim/sim_options.h"

namespace trevik {
namespace {

using testing_support::CountLines;
using testing_support::JsonNumber;
using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::StepTickText;
using testing_support::SwingingTickText;
using testing_support::WriteWholeFile;

// The market is flat at first, so the operator's market orders fill at known prices; without
// a start no automatic exit acts, so the trade is the operator's alone.
constexpr char kKnownTradeSettings[] = "--set in_order_type=0 --set in_order_type2=0 ";

class HeadlessProgramTest : public testing_support::HeadlessProgramFixture {};

TEST_F(HeadlessProgramTest, GeneratedMarketLogsInLoadsTheHistoryStartsAndWritesTheDayLog) {
  const ProgramRun run = RunAt(home_, "--duration 600 --start-trading --seed 3");
  EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("과거차트 조회완료"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("매매가 시작되었습니다."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--- 요약:"), std::string::npos) << run.output;
  bool log_file = false;
  for (const auto& entry : std::filesystem::directory_iterator(home_ / "Log")) {
    log_file =
        log_file || entry.path().filename().string().find("_0000000001.log") != std::string::npos;
  }
  EXPECT_TRUE(log_file);
}

// The operator buys one contract at 12,000.00 and liquidates it when the market trades at
// 12,010.00. With the default spread of one tick the buy fills at the ask (the market traded
// there last, after an uptick) and the sale at the bid, 12,009.75: 39 ticks of $5 are $195,
// and the fees are 2.49 a side. The run log shows both fills at the quote's side.
TEST_F(HeadlessProgramTest, ATickFileAndActionsMakeAKnownTrade) {
  const auto ticks = Write("ticks.csv", StepTickText());
  const auto actions = Write("actions.txt",
                             "# operator\n"
                             "20201201092000,buy\n"
                             "\n"
                             "20201201094000,liquidate\n");
  const auto summary = root_ / "summary.json";
  const ProgramRun run = RunAt(home_, std::string(kKnownTradeSettings) + "--ticks '" +
                                          ticks.string() + "' --actions '" + actions.string() +
                                          "' --summary-json '" + summary.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_EQ(CountLines(run.output, "매수 진입조건 - 사용자 대기진입"), 1) << run.output;
  EXPECT_EQ(CountLines(run.output, "포지션 진입체결: 진입가:12000.00, 수량:1"), 1) << run.output;
  EXPECT_EQ(CountLines(run.output, "포지션 청산체결: 청산가:12009.75 수량:1"), 1) << run.output;

  const std::vector<TradeRow> trades = StoredTrades(home_);
  ASSERT_EQ(trades.size(), 1u);
  EXPECT_STREQ(trades[0].code, "NQZ20");
  EXPECT_EQ(trades[0].side, 2);
  EXPECT_EQ(trades[0].volume, 1);
  EXPECT_DOUBLE_EQ(trades[0].in_price, 12000.0);
  EXPECT_DOUBLE_EQ(trades[0].out_price, 12009.75);
  EXPECT_DOUBLE_EQ(trades[0].profit, 195.0);
  EXPECT_NEAR(trades[0].fee, 4.98, 1e-9);
  EXPECT_EQ(std::string(trades[0].in_time).substr(0, 12), "202012010920");
  EXPECT_EQ(std::string(trades[0].out_time).substr(0, 12), "202012010940");

  const std::string json = ReadWholeFile(summary);
  double value = 0;
  ASSERT_TRUE(JsonNumber(json, "ticks", value)) << json;
  EXPECT_EQ(value, 3600);
  ASSERT_TRUE(JsonNumber(json, "closed_sets", value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(JsonNumber(json, "realized_profit", value));
  EXPECT_DOUBLE_EQ(value, 195.0);
  ASSERT_TRUE(JsonNumber(json, "fees", value));
  EXPECT_DOUBLE_EQ(value, 4.98);
  ASSERT_TRUE(JsonNumber(json, "engine_position", value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(JsonNumber(json, "broker_position", value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(JsonNumber(json, "day_result_won", value));
  EXPECT_TRUE(JsonNumber(json, "wall_seconds", value));
}

// Killed in the middle of a position (here: ended at --until), the program finds the book
// and the brokerage as they were and goes on; a book that no longer matches the brokerage
// stops the start-up with the balance message and a failing exit.
// The brokerage's settings: sim.conf of the home folder, and --sim over it for one run; a bad
// key or value in either ends the program with exit status 2 before anything is written.
TEST_F(HeadlessProgramTest, SimSettingsComeFromSimConfAndTheCommandLine) {
  const auto ticks = Write("ticks.csv", StepTickText());
  const auto actions = Write("actions.txt", "20201201092000,buy\n20201201094000,liquidate\n");
  const std::string known = std::string(kKnownTradeSettings) + "--ticks '" + ticks.string() +
                            "' --actions '" + actions.string() + "' ";
  struct Case {
    const char* name;
    const char* conf;  // nullptr: no sim.conf
    const char* sim;   // --sim arguments
    int exit_code;
    const char* exit_line;  // with exit code 0
  };
  const Case cases[] = {
      {"no spread from sim.conf", "# the old market\nspread_ticks = 0\n", "", 0,
       "포지션 청산체결: 청산가:12010.00 수량:1"},
      {"--sim over sim.conf", "spread_ticks = 0\n", "--sim spread_ticks=2 ", 0,
       "포지션 청산체결: 청산가:12009.50 수량:1"},
      {"slippage on the command line", nullptr, "--sim slippage_ticks=1 --sim fee.NQ=1.5 ", 0,
       "포지션 청산체결: 청산가:12009.50 수량:1"},
      {"unknown key on the command line", nullptr, "--sim spread=2 ", 2, ""},
      {"bad value on the command line", nullptr, "--sim partial_fills=some ", 2, ""},
      {"bad line in sim.conf", "spread_ticks = 0\nfill_at_touch = maybe\n", "", 2, ""},
      {"a password on the command line", nullptr, "--sim account_password=Pw-Seen-4410 ", 2, ""},
      {"a password with a blank in sim.conf", "account_password = Pw Seen 4410\n", "", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path home = root_ / (std::string("home_") + c.name);
    std::filesystem::remove_all(home);
    if (c.conf != nullptr) {
      std::filesystem::create_directories(home / "sim");
      WriteWholeFile(home / "sim" / "sim.conf", c.conf);
    }
    const ProgramRun run = RunAt(home, known + c.sim);
    ASSERT_EQ(run.exit_code, c.exit_code) << run.output << run.errors;
    if (c.exit_code == 0) {
      EXPECT_EQ(CountLines(run.output, c.exit_line), 1) << run.output;
    } else {
      EXPECT_FALSE(run.errors.empty());
      EXPECT_EQ(run.errors.find("Seen"), std::string::npos) << "a password is never repeated";
      EXPECT_FALSE(std::filesystem::exists(home / "DataBase")) << "nothing is written";
    }
  }
}

TEST_F(HeadlessProgramTest, ARestartFindsThePositionAndAMismatchStopsTheStart) {
  const auto ticks = Write("ticks.csv", StepTickText());
  const auto actions = Write("actions.txt", "20201201092000,buy\n");
  const std::string replay = std::string(kKnownTradeSettings) + "--ticks '" + ticks.string() +
                             "' --actions '" + actions.string() + "' ";
  const auto summary = root_ / "summary.json";
  const ProgramRun first =
      RunAt(home_, replay + "--until 20201201092500 --summary-json '" + summary.string() + "'");
  ASSERT_EQ(first.exit_code, 0) << first.output << first.errors;
  double value = 0;
  ASSERT_TRUE(JsonNumber(ReadWholeFile(summary), "engine_position", value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(JsonNumber(ReadWholeFile(summary), "broker_position", value));
  EXPECT_EQ(value, 1);

  // The copy of the home folder is the same program killed at the same moment.
  const std::filesystem::path copy = root_ / "copy";
  std::filesystem::copy(home_, copy, std::filesystem::copy_options::recursive);

  const ProgramRun second =
      RunAt(home_, replay + "--until 20201201093000 --summary-json '" + summary.string() + "'");
  ASSERT_EQ(second.exit_code, 0) << second.output << second.errors;
  EXPECT_EQ(CountLines(second.output, "포지션 진입체결"), 0) << second.output;
  const std::string json = ReadWholeFile(summary);
  ASSERT_TRUE(JsonNumber(json, "engine_position", value));
  EXPECT_EQ(value, 1) << second.output;
  ASSERT_TRUE(JsonNumber(json, "broker_position", value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(JsonNumber(json, "ticks", value));
  EXPECT_EQ(value, 300) << "the replay went on where it stood";

  // The stored sets are gone, the brokerage still holds the contract.
  {
    CTradeDataBase database(copy, root_ / "config" / "trevik" / "key");
    ASSERT_EQ(database.OpenAccount(kSimDemoAccount), 1);
    ASSERT_EQ(database.ResetSets(), 1);
  }
  const ProgramRun mismatch = RunAt(copy, replay + "--until 20201201093000");
  EXPECT_NE(mismatch.exit_code, 0) << mismatch.output;
  EXPECT_NE(mismatch.output.find("프로그램과 HTS와의 잔고가 맞지 않습니다."), std::string::npos)
      << mismatch.output;
  EXPECT_EQ(CountLines(mismatch.output, "사용자 대기진입"), 0);

  // The operator takes the brokerage's position on purpose: the program starts with it.
  const ProgramRun adopted =
      RunAt(copy, replay + "--until 20201201093000 --adopt-brokerage-position --summary-json '" +
                      summary.string() + "'");
  ASSERT_EQ(adopted.exit_code, 0) << adopted.output << adopted.errors;
  EXPECT_EQ(CountLines(adopted.output, "운용자 요청으로 증권사 잔고를 장부로 채택합니다"), 1)
      << adopted.output;
  EXPECT_EQ(CountLines(adopted.output, "증권사 잔고로 1차 포지션 생성: 매수 1계약"), 1)
      << adopted.output;
  ASSERT_TRUE(JsonNumber(ReadWholeFile(summary), "engine_position", value));
  EXPECT_EQ(value, 1) << adopted.output;
}

// A program killed as it created its store leaves an empty database file: the next start
// treats it as a store with nothing in it yet.
TEST_F(HeadlessProgramTest, AnEmptyStoreFileLeftByAKillIsANewStore) {
  std::filesystem::create_directories(home_ / "DataBase");
  std::FILE* empty = std::fopen((home_ / "DataBase" / "qxvn_trevik2.db").c_str(), "wb");
  ASSERT_NE(empty, nullptr);
  std::fclose(empty);
  const ProgramRun run = RunAt(home_, "--duration 120");
  EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("--- 요약:"), std::string::npos) << run.output;
}

// Recomputing every indicator in full gives the same run: the same run log and the same
// stored trades.
TEST_F(HeadlessProgramTest, TheFastPathGivesTheSameRunAsTheFullRecompute) {
  const std::filesystem::path other = root_ / "full";
  const std::string run = "--duration 10800 --start-trading --seed 11 ";
  const ProgramRun fast = RunAt(home_, run);
  const ProgramRun full = RunAt(other, run + "--no-fast-path");
  ASSERT_EQ(fast.exit_code, 0) << fast.errors;
  ASSERT_EQ(full.exit_code, 0) << full.errors;
  EXPECT_GT(CountLines(fast.output, "체결"), 0) << "the run should trade";
  EXPECT_EQ(fast.output, full.output);
  const std::vector<TradeRow> fast_trades = StoredTrades(home_);
  const std::vector<TradeRow> full_trades = StoredTrades(other);
  ASSERT_EQ(fast_trades.size(), full_trades.size());
  for (std::size_t i = 0; i < fast_trades.size(); ++i) {
    EXPECT_STREQ(fast_trades[i].out_time, full_trades[i].out_time);
    EXPECT_EQ(fast_trades[i].profit, full_trades[i].profit);
  }
}

// The program keeps the brokerage's clock, never the machine's: a replay gives the same run
// log under any time zone, also over the hours that do not exist or come twice on a machine
// in New York (the spring and autumn nights of its daylight-saving changes).
TEST_F(HeadlessProgramTest, TheMachinesTimeZoneChangesNothing) {
  // The operator buys and sells inside the hour New York skips (spring) or repeats (autumn).
  // Those nights are Sunday mornings here, when Chicago's market is closed: the brokerage is
  // told to take orders at any hour, as the program's clock is what this is about.
  const struct {
    const char* start;
    const char* actions;
  } nights[] = {
      {"20210314000000", "20210314023000,buy\n20210314024500,liquidate\n"},
      {"20201101000000", "20201101013000,buy\n20201101014500,liquidate\n"},
  };
  for (const auto& night : nights) {
    const auto ticks = Write("ticks.csv", SwingingTickText(4, night.start));
    const auto actions = Write("actions.txt", night.actions);
    std::vector<ProgramRun> runs;
    std::vector<std::string> day_logs;
    for (const char* zone : {"UTC", "America/New_York", "Asia/Seoul"}) {
      const std::filesystem::path home = root_ / (std::string("home_") + zone[0] + zone[1]);
      std::filesystem::remove_all(home);
      runs.push_back(
          testing_support::RunProgram(std::string("TZ=") + zone + " " + TREVIK_HEADLESS_PROGRAM,
                                      "--home '" + home.string() + "' " + kKnownTradeSettings +
                                          "--set day_loss_limit_use=0 --sim market_hours=always "
                                          "--ticks '" +
                                          ticks.string() + "' --actions '" + actions.string() + "'",
                                      root_ / "config"));
      ASSERT_EQ(runs.back().exit_code, 0) << zone << runs.back().errors;
      std::string logs;
      for (const auto& entry : std::filesystem::directory_iterator(home / "Log")) {
        logs += entry.path().filename().string() + "\n" + ReadWholeFile(entry.path());
      }
      day_logs.push_back(logs);
    }
    EXPECT_EQ(CountLines(runs[0].output, "포지션 진입체결"), 1) << runs[0].output;
    for (std::size_t i = 1; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].output, runs[0].output) << night.start << " zone " << i;
      EXPECT_EQ(day_logs[i], day_logs[0]) << night.start << " zone " << i;
    }
  }
}

// The stored passwords are used to log in and appear nowhere else: not in what the program
// writes out, not in its run log, not in any file of its home (the store keeps them sealed).
// The brokerage's own settings hold the account's password, so the account is registered
// only when the program sent the stored one.
TEST_F(HeadlessProgramTest, PasswordsAppearInNoOutputAndNoFile) {
  const char* const secrets[] = {"Pw-Login-8841", "Pw-Cert-5512", "Pw-Acct-7730"};
  const std::filesystem::path brokerage_settings = home_ / "sim" / "sim.conf";
  {
    std::filesystem::create_directories(brokerage_settings.parent_path());
    WriteWholeFile(brokerage_settings, std::string("account_password = ") + secrets[2] + "\n");
    CTradeDataBase database(home_, root_ / "config" / "trevik" / "secret.key");
    ASSERT_EQ(database.CreateCommonTables(), 1);
    AccountRecord account;
    account.id = "demo";
    account.password = secrets[0];
    account.cert_password = secrets[1];
    account.account_number = kSimDemoAccount;
    account.account_password = secrets[2];
    ASSERT_EQ(database.SaveAccount(account), 1);
  }
  const ProgramRun run = RunAt(home_, "--duration 1800 --start-trading --seed 3");
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("계좌정보 로딩완료"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("계좌비밀번호"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("과거차트 조회완료"), std::string::npos) << run.output;
  for (const char* secret : secrets) {
    EXPECT_EQ(run.output.find(secret), std::string::npos) << secret;
    EXPECT_EQ(run.errors.find(secret), std::string::npos) << secret;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      if (entry.is_regular_file() && entry.path() != brokerage_settings) {
        EXPECT_EQ(ReadWholeFile(entry.path()).find(secret), std::string::npos)
            << secret << " in " << entry.path();
      }
    }
  }
}

// A paper-trading run at the wall clock's pace is stopped by SIGTERM while a contract is held:
// the lines come out as they are written, the program ends normally, and the open set is in
// the store for the next start.
TEST_F(HeadlessProgramTest, ASignalEndsARealTimeRunWithTheOpenSetSaved) {
  // The generated market starts at 08:00:00; the operator buys at 08:00:05.
  const auto actions = Write("actions.txt", "20201201080005,buy\n");
  const std::string home = home_.string();
  const std::string actions_file = actions.string();
  const std::string config = (root_ / "config").string();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::execl(TREVIK_HEADLESS_PROGRAM, TREVIK_HEADLESS_PROGRAM, "--home", home.c_str(), "--realtime",
            "--duration", "120", "--set", "in_order_type=0", "--set", "in_order_type2=0",
            "--actions", actions_file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::FILE* from_child = ::fdopen(pipe_ends[0], "r");
  ASSERT_NE(from_child, nullptr);
  std::string output;
  char line[4096];
  bool signalled = false;
  while (std::fgets(line, sizeof line, from_child) != nullptr) {
    output += line;
    if (!signalled && output.find("포지션 진입체결") != std::string::npos) {
      // The program holds the account's password: it writes no core file.
      const std::string limits = ReadWholeFile("/proc/" + std::to_string(child) + "/limits");
      // A process that cannot be dumped has its /proc entries owned by root: only root reads
      // them.
      const std::size_t core = limits.find("Max core file size");
      EXPECT_TRUE(core != std::string::npos || (limits.empty() && ::getuid() != 0)) << limits;
      if (core != std::string::npos) {
        std::istringstream fields(limits.substr(core + std::string("Max core file size").size()));
        std::string soft;
        std::string hard;
        fields >> soft >> hard;
        EXPECT_EQ(soft, "0") << limits;
        EXPECT_EQ(hard, "0") << limits;
      }
      ::kill(child, SIGTERM);  // the fill was seen while the run still goes on
      signalled = true;
    }
  }
  std::fclose(from_child);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(signalled) << output;
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  const std::size_t summary = output.find("--- 요약: 시각 ");
  ASSERT_NE(summary, std::string::npos) << output;
  // Ended by the signal soon after the fill at 08:00:05, long before the 120 s were up: the
  // fill line was passed on as it was written.
  EXPECT_LT(output.substr(summary + std::string("--- 요약: 시각 ").size(), 14), "20201201080100")
      << output;
  EXPECT_NE(output.find("포지션 +1, 증권사 포지션 +1"), std::string::npos) << output;

  CTradeDataBase database(home_, root_ / "config" / "trevik" / "key");
  ASSERT_EQ(database.OpenAccount(kSimDemoAccount), 1);
  StoredBook book;
  EXPECT_EQ(database.LoadSets(book), 1) << "one contract held in the stored sets";
  EXPECT_EQ(book.open_count, 1);
}

struct RefusalCase {
  std::string arguments;
  std::string message;  // part of the one line on standard error
};

TEST_F(HeadlessProgramTest, BadArgumentsAndFilesAreRefusedWithOneLineAndNothingWritten) {
  const auto bad_time = Write("bad_time.csv", "time,price\n20201201090000,12000.00\nnoon,1\n");
  const auto off_grid = Write("off_grid.csv", "20201201090000,12000.00\n20201201090001,12000.10\n");
  const auto bad_action = Write("bad_action.txt", "20201201090000,buy\n20201201090100,jump\n");
  const auto a_file = Write("plain_file", "x");
  const std::string missing = (root_ / "missing.csv").string();
  const std::string home = "--home '" + home_.string() + "' ";
  const std::vector<RefusalCase> cases = {
      {home + "--bogus", "option '--bogus'"},
      {home + "--bogus value", "unknown option '--bogus'"},
      {home + "--duration 0", "--duration"},
      {home + "--duration 12x", "--duration"},
      {home + "--seed -1", "--seed"},
      {home + "--set nosuchkey=1", "unknown settings key 'nosuchkey'"},
      {home + "--set in_count=11", "in_count=11 is outside 1 to 10"},
      {home + "--set in_count=two", "needs a whole number"},
      {home + "--set sign_use=0", "fixed at load"},
      {home + "--until 2020120109", "--until needs"},
      {home + "--live-from 20201201090000", "--live-from needs --ticks"},
      {home + "--ticks '" + missing + "'", missing},
      {home + "--ticks '" + bad_time.string() + "'", "line 3"},
      {home + "--ticks '" + off_grid.string() + "'", "line 2"},
      {home + "--actions '" + missing + "'", "cannot read the action file"},
      {home + "--actions '" + bad_action.string() + "'", "line 2: unknown action 'jump'"},
      {home + "--item NQH99", "not in the item list"},
      {"--home '" + a_file.string() + "'", "cannot be read and written"},
      {home + "--account 12ab", "--account"},
      {home + "--fault", "incomplete option '--fault'"},
      {home + "--fault jump", "--fault: unknown kind 'jump'"},
      {home + "--fault reject=2", "reject takes no value"},
      {home + "--fault late-answer=0", "late-answer needs a whole number from 1 to 3600"},
      {home + "--fault partial-fills=many", "partial-fills needs"},
      {home + "--fault reject@202012010930", "needs YYYYMMDDHHMMSS"},
      {home + "--faults random:7", "random:SEED:COUNT"},
      {home + "--faults random:7:0", "random:SEED:COUNT"},
      {home + "--faults reject", "random:SEED:COUNT"},
  };
  for (const RefusalCase& refusal : cases) {
    const ProgramRun run = Run(refusal.arguments);
    EXPECT_EQ(run.exit_code, 2) << refusal.arguments << "\n" << run.output;
    EXPECT_NE(run.errors.find("trevik-headless: "), std::string::npos) << refusal.arguments;
    EXPECT_NE(run.errors.find(refusal.message), std::string::npos)
        << refusal.arguments << " said: " << run.errors;
    EXPECT_TRUE(run.output.empty()) << refusal.arguments << ": " << run.output;
    EXPECT_FALSE(std::filesystem::exists(home_)) << refusal.arguments;
  }
}

}  // namespace
}  // namespace trevik

#endif  // TREVIK_HEADLESS_PROGRAM
