// The sweep's arithmetic and texts on small fixtures: ranking by each figure, failed runs last,
// walk-forward windows and choices, the results table, progress, the plan, Slurm's arguments,
// the heat map's colours and the index page.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "apps/sweep/day_files.h"
#include "apps/sweep/heat_map.h"
#include "apps/sweep/index_page.h"
#include "apps/sweep/slurm_runner.h"
#include "apps/sweep/sweep_plan.h"
#include "apps/sweep/sweep_progress.h"
#include "apps/sweep/sweep_results.h"

namespace trevik {
namespace {

// Fixture data flows from Result, which builds one CombinationResult per grid point from day by
// day profit lists, into the sweep functions under test: ranking, walk-forward, the CSV and
// ranking texts, the heat map and the index page. Each fixture test starts from the four
// combinations in SweepResultsTest, and some mark a day as failed to see where failure moves a
// combination. The progress, plan, Slurm and tick-file tests build their own small inputs. Result
// indexes kDays by day, so no profit list may hold more than three days.
const std::vector<std::string> kDays = {"20201201", "20201202", "20201203"};

// Times are the day followed by a six-digit time, so each trade falls on its day. The fee of 1 is
// what separates realized from net profit in the CSV, as in 60 realized against 57 net for three
// trades.
ClosedTrade Trade(const std::string& day, double profit) {
  ClosedTrade trade;
  trade.code = "NQZ20";
  trade.in_time = day + "100000";
  trade.out_time = day + "110000";
  trade.side = 2;
  trade.volume = 1;
  trade.profit = profit;
  trade.fee = 1.0;
  return trade;
}

// Day by day profits of one combination; every day ran.
CombinationResult Result(std::size_t first_value, std::size_t second_value,
                         const std::vector<std::vector<double>>& profits) {
  // combination holds each axis's value index, so {1, 0} means in_loss=8 losscut_use=0 with the
  // fixture's axes.
  CombinationResult result;
  result.combination = {first_value, second_value};
  for (std::size_t d = 0; d < profits.size(); ++d) {
    DayRun day;
    day.succeeded = true;
    day.exit_code = 0;
    for (double profit : profits[d]) {
      day.trades.push_back(Trade(kDays[d], profit));
    }
    result.days.push_back(day);
  }
  return result;
}

// The four results fill the 2 by 2 grid in order c1 to c4, with c1 at indices {0, 0}; tests may
// change a day of results_ before calling.
class SweepResultsTest : public ::testing::Test {
 protected:
  // Net profit (after 1 a trade): c1 57, c2 -64, c3 47, c4 12. Profit factor: 2.2, 0.81, 3.5,
  // none (no loss). Drawdown: 50, 300, 20, 0. Profit per day: 20, -20, 16.67, 5.
  std::vector<GridAxis> axes_ = {{"in_loss", {4, 8}}, {"losscut_use", {0, 1}}};
  std::vector<CombinationResult> results_ = {
      Result(0, 0, {{100}, {-50}, {10}}),
      Result(0, 1, {{50, -10}, {200}, {-300}}),
      Result(1, 0, {{-20}, {30}, {40}}),
      Result(1, 1, {{5}, {5}, {5}}),
  };
};

// RankCombinations returns indices best first over the days given by its last two arguments. Net
// profit and profit per day rank alike here because every combination ran all three days.
TEST_F(SweepResultsTest, EachFigureRanksItsOwnWay) {
  struct Case {
    RankMetric metric;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {RankMetric::kNetProfit, {0, 2, 3, 1}},
      {RankMetric::kProfitFactor, {3, 2, 0, 1}},  // no losing set but a profit: unbounded
      {RankMetric::kMaxDrawdown, {3, 2, 0, 1}},   // the smallest drawdown first
      {RankMetric::kProfitPerDay, {0, 2, 3, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RankCombinations(results_, c.metric, 0, 3), c.order) << RankMetricName(c.metric);
  }
  EXPECT_NEAR(TotalFigures(results_[0]).net_profit, 57.0, 1e-9);
  EXPECT_NEAR(TotalFigures(results_[1]).max_drawdown, 300.0, 1e-9);
  // c4 has no losing trade, so its profit factor is infinite rather than missing, which is what
  // puts it first under kProfitFactor.
  EXPECT_TRUE(std::isinf(MetricValue(TotalFigures(results_[3]), RankMetric::kProfitFactor)));
}

// c1's two days that still ran net 99 + 9 = 108, more than any other, yet the failed day must drop
// it to last.
TEST_F(SweepResultsTest, ACombinationWithAFailedRunRanksLast) {
  results_[0].days[1] = DayRun{false, 2, "exit 2", {}};
  EXPECT_EQ(RankCombinations(results_, RankMetric::kNetProfit, 0, 3),
            (std::vector<std::size_t>{2, 3, 1, 0}));
  // Only the days ranked count: on the first day alone it ran and leads.
  EXPECT_EQ(RankCombinations(results_, RankMetric::kNetProfit, 0, 1)[0], 0u);
  // The failed day shows as date:message in failed_days and the failures column counts 1; the rank
  // column reads 4 because it comes from the ranking passed in.
  const std::string csv = ResultsCsv(axes_, kDays, results_, {2, 3, 1, 0});
  EXPECT_NE(csv.find("\n1,4,0,4,1,20201202:exit 2,"), std::string::npos) << csv;
}

TEST(ParseRankMetricTest, NamesWithDashesOrUnderscores) {
  EXPECT_EQ(ParseRankMetric("net-profit"), RankMetric::kNetProfit);
  EXPECT_EQ(ParseRankMetric("profit_factor"), RankMetric::kProfitFactor);
  EXPECT_EQ(ParseRankMetric("max_drawdown"), RankMetric::kMaxDrawdown);
  EXPECT_EQ(ParseRankMetric("profit-per-day"), RankMetric::kProfitPerDay);
  // An unknown name gives a result that converts to false.
  EXPECT_FALSE(ParseRankMetric("sharpe"));
}

// Each group of four in flat is one window. For 5 days, train 2 and test 1 the windows are train
// 0-1 test 2, train 1-2 test 3, train 2-3 test 4. A window whose test days would run past the end
// is dropped, so 5 days with 2 and 2 give one window and 3 training days out of 3 give none.
TEST(WalkForwardWindowsTest, WholeWindowsMovingOnByTheTestDays) {
  struct Case {
    std::size_t days, train, test;
    std::vector<std::size_t> flat;  // train_first, train_count, test_first, test_count ...
  };
  const Case cases[] = {
      {3, 1, 1, {0, 1, 1, 1, 1, 1, 2, 1}},
      {5, 2, 1, {0, 2, 2, 1, 1, 2, 3, 1, 2, 2, 4, 1}},
      {5, 2, 2, {0, 2, 2, 2}},
      {4, 1, 3, {0, 1, 1, 3}},
      {3, 3, 1, {}},
      {2, 1, 1, {0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> flat;
    for (const WalkWindow& w : WalkForwardWindows(c.days, c.train, c.test)) {
      flat.insert(flat.end(), {w.train_first, w.train_count, w.test_first, w.test_count});
    }
    EXPECT_EQ(flat, c.flat) << c.days << " days " << c.train << ":" << c.test;
  }
}

TEST_F(SweepResultsTest, WalkForwardChoosesOnTheTrainingDaysAndTradesTheNext) {
  // Each step ranks every combination on its training days alone, then sums the chosen one's
  // figures on its test days.
  const std::vector<WalkStep> steps =
      WalkForward(results_, WalkForwardWindows(3, 1, 1), RankMetric::kNetProfit);
  ASSERT_EQ(steps.size(), 2u);
  // Day 1: c1 made 99 net, the best; on day 2 it lost 51.
  EXPECT_EQ(steps[0].chosen, 0u);
  EXPECT_NEAR(steps[0].in_sample.net_profit, 99.0, 1e-9);
  EXPECT_NEAR(steps[0].out_of_sample.net_profit, -51.0, 1e-9);
  // Day 2: c2 made 199; on day 3 it lost 301.
  EXPECT_EQ(steps[1].chosen, 1u);
  EXPECT_NEAR(steps[1].in_sample.net_profit, 199.0, 1e-9);
  EXPECT_NEAR(steps[1].out_of_sample.net_profit, -301.0, 1e-9);
  // Windows and combinations are numbered from 1 in the text, so #1 is index 0, with each axis's
  // value spelled out. The out-of-sample total adds the steps: -51 and -301 give -352 over 2
  // trades.
  const std::string text = WalkForwardText(axes_, kDays, results_, steps, RankMetric::kNetProfit);
  EXPECT_NE(text.find("window 1: train 20201201, test 20201202, chosen #1 in_loss=4 losscut_use=0"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("in-sample"), std::string::npos);
  EXPECT_NE(text.find("out-of-sample total     2 trades  net    -352.00"), std::string::npos)
      << text;
}

TEST_F(SweepResultsTest, TheResultsTableHasTotalsAndEachDaysFigures) {
  const std::vector<std::size_t> ranking = RankCombinations(results_, RankMetric::kNetProfit, 0, 3);
  // Each row begins with the combination number from 1, its axis values and its rank; then come
  // the totals and, for each day, the same day figures under columns prefixed with its date.
  const std::string csv = ResultsCsv(axes_, kDays, results_, ranking);
  const std::string header = csv.substr(0, csv.find('\n'));
  EXPECT_TRUE(header.starts_with(
      "combination,in_loss,losscut_use,rank,failures,failed_days,trades,wins,losses,"
      "realized_profit,fees,net_profit,gross_profit,gross_loss,profit_factor,largest_loss,"
      "max_drawdown,trading_days,profit_per_day,20201201_trades,"))
      << header;
  EXPECT_TRUE(header.ends_with(",20201203_profit_per_day")) << header;
  // Combination 1: 3 trades, 2 won; net 57; factor 2.2; day 1 alone 1 trade, net 99.
  EXPECT_NE(csv.find("\n1,4,0,1,0,,3,2,1,60,3,57,110,50,2.2,-50,50,3,20,1,1,0,100,1,99,"),
            std::string::npos)
      << csv;
  // Combination 4 never lost: no profit factor.
  EXPECT_NE(csv.find("\n4,8,1,3,0,,3,3,0,15,3,12,15,0,,0,0,3,5,"), std::string::npos) << csv;
  // Five newlines mean the header and the four rows, each ending in a newline.
  std::size_t lines = 0;
  for (char c : csv) {
    lines += c == '\n' ? 1 : 0;
  }
  EXPECT_EQ(lines, 5u);
  // The last argument limits the rows: with 2, #3 (net 47) comes second and #2 is left out.
  const std::string ranking_text = RankingText(axes_, results_, ranking, RankMetric::kNetProfit, 2);
  EXPECT_NE(ranking_text.find("1. #1 in_loss=4 losscut_use=0"), std::string::npos) << ranking_text;
  EXPECT_NE(ranking_text.find("2. #3 in_loss=8 losscut_use=0"), std::string::npos);
  EXPECT_EQ(ranking_text.find("#2 "), std::string::npos) << "only the rows asked for";
}

TEST_F(SweepResultsTest, TheHeatMapPlacesEachCombinationAndColoursBestToWorst) {
  HeatMap map;
  // Cells run row by row, rows following losscut_use and columns in_loss, so a cell's index is its
  // row times the in_loss count plus its column; c2 (in_loss 4, losscut_use 1) is 1 * 2 + 0 = 2.
  ASSERT_TRUE(BuildHeatMap(axes_, results_, RankMetric::kNetProfit, map));
  ASSERT_EQ(map.cells.size(), 4u);
  // Columns: in_loss 4, 8; rows: losscut_use 0, 1.
  EXPECT_EQ(map.cells[0].text, "57");   // in_loss=4 losscut_use=0
  EXPECT_EQ(map.cells[1].text, "47");   // in_loss=8 losscut_use=0
  EXPECT_EQ(map.cells[2].text, "-64");  // in_loss=4 losscut_use=1
  EXPECT_EQ(map.cells[3].text, "12");
  // Each colour places a cell between the best and worst values of the chosen figure.
  const Rgb best = HeatColour(map, map.cells[0]);
  const Rgb worst = HeatColour(map, map.cells[2]);
  EXPECT_EQ(best.green, 152);
  EXPECT_EQ(worst.red, 215);
  // For drawdown the smallest value is best, so c4 with 0 takes the best colour and c2 with 300
  // the worst.
  HeatMap drawdown;
  ASSERT_TRUE(BuildHeatMap(axes_, results_, RankMetric::kMaxDrawdown, drawdown));
  EXPECT_EQ(HeatColour(drawdown, drawdown.cells[3]).green, 152) << "no drawdown is best";
  EXPECT_EQ(HeatColour(drawdown, drawdown.cells[2]).red, 215);
  // A failed run makes c2's cell read "failed" and take its own colour instead of a place on the
  // scale.
  results_[1].days[0] = DayRun{false, 1, "exit 1", {}};
  ASSERT_TRUE(BuildHeatMap(axes_, results_, RankMetric::kNetProfit, map));
  EXPECT_EQ(map.cells[2].text, "failed");
  EXPECT_EQ(HeatColour(map, map.cells[2]).red, 200);
  // With only one axis the map cannot be built and BuildHeatMap returns false.
  EXPECT_FALSE(BuildHeatMap({axes_[0]}, results_, RankMetric::kNetProfit, map))
      << "one varied key: no map";
}

TEST_F(SweepResultsTest, TheIndexPageRanksLinksAndEscapes) {
  // The title and the walk-forward text must come out HTML-escaped. report_links holds one path
  // per combination and day, and only the non-empty one is expected to become a link named after
  // its day.
  IndexInputs inputs{"sweep <test>", kDays, true, "walk & forward", {}};
  inputs.report_links.assign(4, std::vector<std::string>(3));
  inputs.report_links[0][1] = "runs/c0001/20201202/report/report.html";
  const std::string page =
      IndexPage(axes_, results_, RankCombinations(results_, RankMetric::kNetProfit, 0, 3),
                RankMetric::kNetProfit, inputs);
  EXPECT_NE(page.find("<title>sweep &lt;test&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"heatmap.png\""), std::string::npos);
  EXPECT_NE(page.find("<a href=\"runs/c0001/20201202/report/report.html\">20201202</a>"),
            std::string::npos);
  EXPECT_NE(page.find("<pre>walk &amp; forward</pre>"), std::string::npos);
  EXPECT_LT(page.find("in_loss=4 losscut_use=0"), page.find("in_loss=8 losscut_use=0"))
      << "the best first";
  EXPECT_NE(page.find("<td>57.00</td>"), std::string::npos) << "money with cents";
  EXPECT_NE(page.find("<th>reports</th>"), std::string::npos);
  // With report_links empty, the page has no reports column at all.
  inputs.report_links.clear();
  EXPECT_EQ(IndexPage(axes_, results_, {0, 1, 2, 3}, RankMetric::kNetProfit, inputs)
                .find("<th>reports</th>"),
            std::string::npos)
      << "no column of links when no report page was written";
}

TEST(SweepProgressTest, BarLineAndTimeLeft) {
  // 3 of 12 runs took 30 seconds, so 10 a run and 9 runs left give 90 seconds, shown as 1:30; the
  // 8-wide bar fills 3/12 of 8 = 2 cells.
  const SweepProgress progress{3, 12, 1, 30.0};
  EXPECT_DOUBLE_EQ(SecondsLeft(progress), 90.0);
  EXPECT_EQ(ProgressBar(progress, 8), "[##......]  3/12 runs  1 failed  ETA 1:30");
  EXPECT_EQ(ProgressLine(progress), "3/12 runs done, 1 failed, elapsed 0:30, ETA 1:30");
  // With nothing done there is no rate yet, so the ETA shows dashes.
  EXPECT_EQ(ProgressLine({0, 12, 0, 0.0}), "0/12 runs done, 0 failed, elapsed 0:00, ETA --:--");
  // Hours appear when needed: 3725 seconds is 1 hour, 2 minutes and 5 seconds.
  EXPECT_EQ(ClockText(3725), "1:02:05");
  EXPECT_EQ(ProgressBar({12, 12, 0, 60.0}, 4), "[####]  12/12 runs  0 failed  ETA 0:00");
}

TEST(SweepPlanTest, RunsCarryTheirSettingsAndTheTextReadsBack) {
  const std::vector<GridAxis> axes = {{"in_loss", {4, 8}}};
  const RunInputs inputs{"/shared/out",
                         {{"/data/a.csv", "20201201"}, {"/data/b.csv", "20201202"}},
                         {{"day_loss_limit", 100000}},
                         {"spread=2"}};
  SweepPlan plan;
  plan.headless = "/opt/trevik/trevik-headless";
  plan.base_home = "/home/me/base";
  plan.runs_per_task = 3;
  // Runs go combination by combination and day by day, so with 2 values and 2 days run 3 is
  // combination 1 on day 1. Folders number combinations from 1 in four digits.
  plan.runs = PlanRuns(axes, ExpandGrid(axes), inputs);
  ASSERT_EQ(plan.runs.size(), 4u);
  const PlannedRun& run = plan.runs[3];
  EXPECT_EQ(run.combination, 1u);
  EXPECT_EQ(run.day, 1u);
  EXPECT_EQ(run.folder, "/shared/out/runs/c0002/20201202");
  // The order is home, tick file, trading switch and summary, then the fixed settings, then the
  // axis settings, then the simulator settings.
  EXPECT_EQ(run.arguments,
            (std::vector<std::string>{
                "--home", "/shared/out/runs/c0002/20201202/home", "--ticks", "/data/b.csv",
                "--start-trading", "--summary-json", "/shared/out/runs/c0002/20201202/summary.json",
                "--set", "day_loss_limit=100000", "--set", "in_loss=8", "--sim", "spread=2"}));
  SweepPlan read;
  std::string error;
  // PlanText and ParsePlanText must round-trip every field checked below.
  ASSERT_TRUE(ParsePlanText(PlanText(plan), read, error)) << error;
  EXPECT_EQ(read.headless, plan.headless);
  EXPECT_EQ(read.base_home, plan.base_home);
  EXPECT_EQ(read.runs_per_task, 3u);
  ASSERT_EQ(read.runs.size(), 4u);
  EXPECT_EQ(read.runs[3].arguments, run.arguments);
  EXPECT_EQ(read.runs[3].folder, run.folder);
  // At 3 runs per task, 4 runs need 2 tasks; task 1 gets only run 3 and task 2 gets none.
  EXPECT_EQ(TaskCount(read), 2u);
  EXPECT_EQ(TaskRuns(read, 1), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(TaskRuns(read, 2).empty());
  // A text without the expected header, or with a malformed run line, is refused.
  EXPECT_FALSE(ParsePlanText("something else\n", read, error));
  EXPECT_FALSE(ParsePlanText("trevik-sweep plan 1\nrun\tx\t0\t/f\n", read, error));
  // Plan text separates fields by tab and records by line, so a value holding either cannot be
  // written.
  EXPECT_FALSE(CanPlanText("a\tb"));
  EXPECT_FALSE(CanPlanText("a\nb"));
}

TEST(SlurmTextsTest, ArrayJobIdQuotingAndSbatchArguments) {
  // Contiguous indices become a range, even a single one as 5-5; gaps give a comma list.
  EXPECT_EQ(ArraySpec({0, 1, 2, 3}), "0-3");
  EXPECT_EQ(ArraySpec({1, 3, 4}), "1,3,4");
  EXPECT_EQ(ArraySpec({5}), "5-5");
  // JobIdOf keeps the text before any ';' and returns empty when the reply does not begin with an
  // id.
  EXPECT_EQ(JobIdOf("12\n"), "12");
  EXPECT_EQ(JobIdOf("12;cluster\n"), "12");
  EXPECT_EQ(JobIdOf("sbatch: error: invalid partition\n"), "");
  // A single quote is written by closing the quote, adding an escaped quote and reopening.
  EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
  const std::string script = TaskScript("/opt/trevik sweep/trevik-sweep", "/shared/o'ut");
  EXPECT_NE(script.find("exec '/opt/trevik sweep/trevik-sweep' --run-task '/shared/o'\\''ut' "
                        "\"$SLURM_ARRAY_TASK_ID\""),
            std::string::npos)
      << script;
  // The fixed arguments come first, then partition, time and memory, then the script; without the
  // optional three, 6 remain.
  const std::vector<std::string> full = SbatchArguments({"short", "10", "1G"}, {0, 1}, "/o");
  const std::vector<std::string> expected = {"--parsable",
                                             "--job-name=trevik-sweep",
                                             "--array=0-1",
                                             "--chdir=/o",
                                             "--output=/o/slurm/task-%A_%a.log",
                                             "--partition=short",
                                             "--time=10",
                                             "--mem=1G",
                                             "/o/slurm/task.sh"};
  EXPECT_EQ(full, expected);
  const std::vector<std::string> plain = SbatchArguments({}, {2}, "/o");
  EXPECT_EQ(plain.size(), 6u) << "no partition, time or memory unless given";
}

// The day is the first eight digits of the first data line, after any blank lines and header. A
// month of 13, a line too short for a date or no data line at all is refused.
TEST(TickFileDayTest, TheFirstTicksDate) {
  struct Case {
    const char* text;
    const char* day;  // "" when refused
  };
  const Case cases[] = {
      {"time,price,volume\n20201202090000,12000.00,1\n", "20201202"},
      {"\n\n20210104090000,1.0\n20210105090000,1.0\n", "20210104"},
      {"time,price\n", ""},
      {"time,price\n20201301090000,12000.00\n", ""},
      {"time,price\n2020\n", ""},
  };
  for (const Case& c : cases) {
    std::string day;
    const bool read = TickFileDay(c.text, day);
    EXPECT_EQ(read, std::string_view(c.day) != "") << c.text;
    if (read) {
      EXPECT_EQ(day, c.day);
    }
  }
}

}  // namespace
}  // namespace trevik
