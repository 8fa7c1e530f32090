#pragma once

// What a sweep found: the closed sets of every run (combination × day), the report figures
// per day and in total, the ranking by a chosen figure and the walk-forward windows. Pure
// arithmetic and texts; reading the stores and writing the files is elsewhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/report/report_figures.h"
#include "apps/sweep/sweep_grid.h"

namespace trevik {

// One run of the headless program: one combination on one day file.
struct DayRun {
  bool succeeded = false;  // exit code 0 and the store read
  int exit_code = -1;      // -1: never ran (or its result was lost)
  std::string failure;     // why it failed: the exit code and the last run-log lines
  std::vector<ClosedTrade> trades;
};

// One combination and its runs, one per day in day order.
struct CombinationResult {
  Combination combination;
  std::vector<DayRun> days;
};

// The figure a ranking orders by.
enum class RankMetric { kNetProfit, kProfitFactor, kMaxDrawdown, kProfitPerDay };

// "net_profit" (also "net-profit"), "profit_factor", "max_drawdown", "profit_per_day".
std::optional<RankMetric> ParseRankMetric(std::string_view text);
std::string_view RankMetricName(RankMetric metric);

// The value a ranking compares. A profit factor without a losing set counts as unbounded
// when there was a profit, else 0.
double MetricValue(const ReportFigures& figures, RankMetric metric);

// True when `a` ranks above `b` (higher profit, factor or profit per day; lower drawdown).
bool RanksAbove(double a, double b, RankMetric metric);

// The figures of the combination's sets on days [first, first + count), in day order.
ReportFigures FiguresOfDays(const CombinationResult& result, std::size_t first, std::size_t count);
ReportFigures TotalFigures(const CombinationResult& result);
int FailureCount(const CombinationResult& result, std::size_t first, std::size_t count);

// Indices of the results, best first: combinations with a failed run on those days come last;
// equal values keep the combinations' order.
std::vector<std::size_t> RankCombinations(const std::vector<CombinationResult>& results,
                                          RankMetric metric, std::size_t first_day,
                                          std::size_t day_count);

// One walk-forward step: tune on the training days, then trade the test days that follow.
struct WalkWindow {
  std::size_t train_first = 0;
  std::size_t train_count = 0;
  std::size_t test_first = 0;
  std::size_t test_count = 0;
};

// Windows over `day_count` days: training windows of `train` days, each followed by `test`
// days, moving on by `test` days; only whole windows. Empty when not even one fits.
std::vector<WalkWindow> WalkForwardWindows(std::size_t day_count, std::size_t train,
                                           std::size_t test);

// "TRAIN:TEST", both whole numbers of days >= 1.
bool ParseWalkForward(std::string_view text, std::size_t& train, std::size_t& test,
                      std::string& error);

struct WalkStep {
  WalkWindow window;
  std::size_t chosen = 0;  // index of the best combination on the training days
  ReportFigures in_sample;
  ReportFigures out_of_sample;
};

// The best combination of each window and its figures inside and after the window.
std::vector<WalkStep> WalkForward(const std::vector<CombinationResult>& results,
                                  const std::vector<WalkWindow>& windows, RankMetric metric);

// The summary figures in the order the tables show them.
struct FigureColumn {
  std::string_view name;
  std::string (*text)(const ReportFigures&);  // "" for a missing value (profit factor)
  double (*value)(const ReportFigures&);
  bool whole;  // a count
};
const std::vector<FigureColumn>& FigureColumns();

// One row per combination in grid order: number, the varied settings, rank, failures,
// failed_days, the total figures, then each day's figures prefixed by the day
// ("20201201_net_profit"). Nothing in it depends on the machine or the time it ran.
std::string ResultsCsv(const std::vector<GridAxis>& axes, const std::vector<std::string>& days,
                       const std::vector<CombinationResult>& results,
                       const std::vector<std::size_t>& ranking);

// The ranking for reading: the first `rows` combinations by the metric.
std::string RankingText(const std::vector<GridAxis>& axes,
                        const std::vector<CombinationResult>& results,
                        const std::vector<std::size_t>& ranking, RankMetric metric,
                        std::size_t rows);

// The walk-forward steps for reading: each window's days, the chosen combination and its
// in-sample and out-of-sample figures, then the out-of-sample total.
std::string WalkForwardText(const std::vector<GridAxis>& axes, const std::vector<std::string>& days,
                            const std::vector<CombinationResult>& results,
                            const std::vector<WalkStep>& steps, RankMetric metric);

}  // namespace trevik
