#ifdef TREVIK_HEADLESS_PROGRAM

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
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
using testing_support::WriteWholeFile;

// Settings that trade often on the generated market: no day limits, scalping with add-ons,
// small bricks and a short wait before a re-entry.
constexpr char kActiveSettings[] =
    "--set day_loss_limit_use=0 --set day_trade_due_count_use=0 --set day_profit_goal_use=0 "
    "--set profit_reserve_use=0 --set trade_type=0 --set in_accum_count=3 --set re_in_term=10 "
    "--set in_tick=5 ";

class FaultProgramTest : public testing_support::HeadlessProgramFixture {
 protected:
  static double Figure(const std::string& json, const char* key) {
    double value = -1;
    EXPECT_TRUE(JsonNumber(json, key, value)) << key << " missing in " << json;
    return value;
  }
};

struct KindCase {
  const char* fault;
  bool market_orders;  // else the entry is a limit that waits below the market
};

// The whole line of `text` holding `part`, or "" when none does.
std::string FirstLineWith(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  if (at == std::string::npos) {
    return "";
  }
  const std::size_t start = text.rfind('\n', at);
  const std::size_t begin = start == std::string::npos ? 0 : start + 1;
  return text.substr(begin, text.find('\n', at) - begin);
}

// Each kind, switched on from 09:19:50 of an hour in which the operator buys at 09:20,
// cancels at 09:25 and liquidates at 09:40, strikes the run: the audit names it, counts it
// and the run ends normally.
TEST_F(FaultProgramTest, EachKindSwitchedOnStrikesTheRunOfTheProgram) {
  const auto ticks = Write("ticks.csv", StepTickText());
  const auto actions = Write("actions.txt",
                             "20201201092000,buy\n20201201092500,cancel\n"
                             "20201201094000,liquidate\n");
  const KindCase cases[] = {
      {"reject", true},
      {"reject-after-accept", true},
      {"reject-by-message", true},
      {"refuse-cancel", false},
      {"drop-answer", true},
      {"late-answer=20", true},
      {"delay-notices=5", true},
      {"repeat-fills", true},
      {"partial-fills=1", true},
      {"no-notice", true},
      {"balance-before-fill", true},
      {"orderable-between", true},
      {"lose-connection=10", true},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string fault(c.fault);
    const std::string kind = fault.substr(0, fault.find('='));
    const std::filesystem::path home = root_ / ("home_" + kind);
    const std::filesystem::path summary = root_ / (kind + ".json");
    const ProgramRun run = RunAt(
        home, std::string(c.market_orders ? "--set in_order_type=0 --set in_order_type2=0 " : "") +
                  "--ticks '" + ticks.string() + "' --actions '" + actions.string() + "' --fault " +
                  fault + "@20201201091950 --summary-json '" + summary.string() + "'");
    EXPECT_EQ(run.exit_code, 0) << run.output << run.errors;
    EXPECT_GE(CountLines(run.output, "--- 장애: " + fault + " 2020120109"), 1) << run.output;
    EXPECT_EQ(CountLines(run.output, "--- 장애: "), CountLines(run.output, "--- 장애: " + fault));
    const std::string json = ReadWholeFile(summary);
    EXPECT_GE(Figure(json, "faults_injected"), 1);
    EXPECT_EQ(Figure(json, "faults_injected"), CountLines(run.output, "--- 장애: "));
    // The figures are there, whatever they are for this kind.
    Figure(json, "book_checks");
    Figure(json, "book_mismatches");
    Figure(json, "duplicate_orders");
  }
}

// An hour at 12,000.00 until 09:21, then 12,000.00 less `drop` ticks of a quarter point: a buy
// limit placed at 09:20 below the market rests, then fills on the drop.
std::string DroppingTickText(int drop) {
  std::string text = "time,price,volume\n";
  std::int64_t start = 0;
  CivilSecondsOf("20201201090000", start);
  for (std::int64_t s = 0; s < 3600; ++s) {
    const std::int64_t cents = 1200000 - (s < 1260 ? 0 : drop * 25);
    char line[64];
    std::snprintf(line, sizeof line, ",%lld.%02lld,1\n", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    text += CivilText(start + s) + line;
  }
  return text;
}

struct BookCase {
  const char* name;
  const char* fault;
  const char* actions;
  int drop;              // ticks the market falls at 09:21
  const char* settings;  // more options
  const char* closing;   // the run-log line of the position's close, or "" for any
};

// Faults the campaign met, each alone on a short hour: the book equals the brokerage at every
// check and at the end, and the closed set is stored as the brokerage closed it.
TEST_F(FaultProgramTest, SingleFaultsKeepTheBookEqualToTheBrokerage) {
  const BookCase cases[] = {
      // The entry gets no notice at all: the brokerage's records show it resting, then it
      // fills without a word (the market falls one tick through its limit, 8 ticks below).
      {"silent-resting-entry", "no-notice@20201201091950",
       "20201201092000,buy\n20201201094000,liquidate\n", 9, "",
       // Both fills read from the records: bought at 11,998.00, sold at 11,997.75.
       "전체 포지션 청산완료: 청산손익:-0.25, 수수료:4.98"},
      // Two sets liquidated one after the other, each fill reported twice: the repeat of the
      // first exit's fill names a finished order and must not be taken for the second exit.
      {"repeated-fill-of-a-finished-order", "repeat-fills@20201201093950",
       "20201201092000,buy\n20201201092100,buy\n20201201094000,liquidate-all\n", 9,
       " --set in_order_type=0 --set in_order_type2=0", ""},
      // The first exit's notices come after the link found it filled in the records and the
      // second exit went out: they must not be taken for the second exit's.
      {"late-notices-of-an-order-found-in-the-records", "delay-notices=25@20201201093950",
       "20201201092000,buy\n20201201092100,buy\n20201201094000,liquidate-all\n", 9,
       " --set in_order_type=0 --set in_order_type2=0", ""},
  };
  for (const BookCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ticks = Write(std::string(c.name) + ".csv", DroppingTickText(c.drop));
    const auto actions = Write(std::string(c.name) + ".txt", c.actions);
    const std::filesystem::path home = root_ / ("home_" + std::string(c.name));
    const std::filesystem::path summary = root_ / (std::string(c.name) + ".json");
    std::string fault_options;
    for (std::string_view rest = c.fault; !rest.empty();) {
      const std::size_t blank = rest.find(' ');
      fault_options += " --fault " + std::string(rest.substr(0, blank));
      rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    }
    const ProgramRun run =
        RunAt(home, "--ticks '" + ticks.string() + "' --actions '" + actions.string() + "'" +
                        c.settings + fault_options + " --summary-json '" + summary.string() + "'");
    ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
    const std::string json = ReadWholeFile(summary);
    EXPECT_GE(Figure(json, "faults_injected"), 1) << run.output;
    EXPECT_GE(Figure(json, "book_checks"), 1) << run.output;
    EXPECT_EQ(Figure(json, "book_mismatches"), 0) << run.output;
    EXPECT_EQ(Figure(json, "duplicate_orders"), 0) << run.output;
    EXPECT_EQ(Figure(json, "engine_position"), Figure(json, "broker_position")) << run.output;
    EXPECT_EQ(Figure(json, "closed_contracts"), Figure(json, "broker_closed_contracts"))
        << run.output;
    EXPECT_EQ(static_cast<double>(StoredTrades(home).size()), Figure(json, "closed_sets"));
    if (*c.closing != '\0') {
      EXPECT_EQ(CountLines(run.output, c.closing), 1) << run.output;
    }
  }
}

// Without faults nothing is injected, every figure is 0 and the summary line says so.
TEST_F(FaultProgramTest, ARunWithoutFaultsCountsNone) {
  const std::filesystem::path summary = root_ / "summary.json";
  const ProgramRun run =
      RunAt(root_ / "home", std::string(kActiveSettings) +
                                "--start-trading --duration 3600 --summary-json '" +
                                summary.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  EXPECT_EQ(CountLines(run.output, "장애 0건, 장부점검 0건, 불일치 0건, 중복주문 0건"), 1)
      << run.output;
  const std::string json = ReadWholeFile(summary);
  EXPECT_EQ(Figure(json, "faults_injected"), 0);
  EXPECT_EQ(Figure(json, "book_checks"), 0);
  EXPECT_EQ(Figure(json, "duplicate_orders"), 0);
  EXPECT_EQ(Figure(json, "closed_contracts"), Figure(json, "broker_closed_contracts"));
}

// A generated trading day under a seeded campaign of 300 faults, over several seeds: the book
// never differs from the brokerage once a fault has settled, no order goes out twice for a
// set, the book equals the brokerage at the end and every closed set is stored once (the
// stored sets exit as many contracts as the brokerage closed, and each is reported once).
TEST_F(FaultProgramTest, ARandomCampaignOverATradingDayKeepsTheBookEqualToTheBrokerage) {
  for (const int seed : {1, 2, 3, 4}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::filesystem::path home = root_ / ("home_" + std::to_string(seed));
    const std::filesystem::path summary = root_ / ("campaign_" + std::to_string(seed) + ".json");
    const std::string faults = "random:" + std::to_string(seed) + ":300";
    const ProgramRun run =
        RunAt(home, std::string(kActiveSettings) + "--seed " + std::to_string(seed) +
                        " --start-trading --duration 21600 --faults " + faults +
                        " --summary-json '" + summary.string() + "'");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    const std::string json = ReadWholeFile(summary);
    const double injected = Figure(json, "faults_injected");
    const double checks = Figure(json, "book_checks");
    const double mismatches = Figure(json, "book_mismatches");
    const double closed_sets = Figure(json, "closed_sets");
    const double engine_position = Figure(json, "engine_position");
    const double broker_position = Figure(json, "broker_position");
    const double closed_contracts = Figure(json, "closed_contracts");
    const double broker_closed = Figure(json, "broker_closed_contracts");
    char figures[320];
    std::snprintf(figures, sizeof figures,
                  "%s: faults_injected %.0f, book_checks %.0f, book_mismatches %.0f, "
                  "unsettled_checks %.0f, position %+.0f (brokerage %+.0f), contracts closed "
                  "%.0f (brokerage %.0f)",
                  faults.c_str(), injected, checks, mismatches, Figure(json, "unsettled_checks"),
                  engine_position, broker_position, closed_contracts, broker_closed);
    std::printf("campaign %s\n", figures);
    RecordProperty("campaign_" + std::to_string(seed), figures);

    EXPECT_GE(injected, 1);
    EXPECT_EQ(injected, CountLines(run.output, "--- 장애: "));
    EXPECT_EQ(Figure(json, "duplicate_orders"), 0);
    EXPECT_EQ(FirstLineWith(run.output, "중복 주문"), "");
    // Each closed set is reported once in the run log and stored once.
    const std::vector<TradeRow> trades = StoredTrades(home);
    EXPECT_EQ(static_cast<double>(trades.size()), closed_sets);
    EXPECT_EQ(CountLines(run.output, " 차 포지션 청산체결: "), static_cast<int>(trades.size()));

    EXPECT_GE(checks, 1);
    EXPECT_EQ(mismatches, 0) << FirstLineWith(run.output, "장부 불일치");
    EXPECT_EQ(engine_position, broker_position);
    EXPECT_EQ(closed_contracts, broker_closed);
  }
}

}  // namespace
}  // namespace trevik

#endif  // TREVIK_HEADLESS_PROGRAM
