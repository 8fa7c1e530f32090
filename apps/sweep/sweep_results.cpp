/*
 * Ranks a sweep's combinations and writes the results as CSV and as report texts. Each figure is
 * recomputed by ComputeFigures from the trades of a chosen day range through FiguresOfDays, so
 * totals, per-day values and walk-forward windows all take the same path. RankCombinations orders
 * combination indices by a metric over a day range and puts combinations with a failed run in that
 * range last. WalkForward uses that ranking in each training window to pick a combination, then
 * measures the pick on the test window. ResultsCsv walks FigureColumns for both its total and its
 * per-day sections.
 */
#include "apps/sweep/sweep_results.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "apps/report/report_files.h"
#include "apps/sweep/whole_number.h"

namespace trevik {

namespace {

std::string Count(int value) {
  return std::to_string(value);
}

// Money amounts carry two decimals; profit factors carry four, in Factor and MetricText.
std::string Money(double value) {
  return NumberText(value, 2);
}

std::string Factor(const ReportFigures& f) {
  // An empty text leaves the CSV cell blank when there is no profit factor.
  return f.has_profit_factor ? NumberText(f.profit_factor, 4) : std::string();
}

// "20201202:exit 2 20201203:exit -1": digits, colons and blanks, never a CSV separator.
std::string FailedDays(const std::vector<std::string>& days, const CombinationResult& result) {
  std::string text;
  // Pairs days[d] with result.days[d] by index and stops at the shorter list. Entries are
  // separated by blanks, so the field never holds a comma.
  for (std::size_t d = 0; d < result.days.size() && d < days.size(); ++d) {
    if (result.days[d].succeeded) {
      continue;
    }
    if (!text.empty()) {
      text += ' ';
    }
    text += days[d] + ":exit " + std::to_string(result.days[d].exit_code);
  }
  return text;
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) {
    // Pads on the left, which right-aligns numbers; a longer text is kept whole.
    text.insert(0, width - text.size(), ' ');
  }
  return text;
}

std::string MetricText(const ReportFigures& figures, RankMetric metric) {
  if (metric == RankMetric::kProfitFactor) {
    // Without a factor this shows 'no loss' when there is gross profit and '-' otherwise, matching
    // the infinity and 0 cases in MetricValue.
    return figures.has_profit_factor ? NumberText(figures.profit_factor, 4)
                                     : std::string(figures.gross_profit > 0 ? "no loss" : "-");
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", MetricValue(figures, metric));
  return text;
}

std::string FiguresLine(const ReportFigures& f) {
  char factor[32] = "-";
  if (f.has_profit_factor) {
    std::snprintf(factor, sizeof factor, "%.2f", f.profit_factor);
  }
  char line[200];
  // Fixed field widths keep report lines aligned, and a '-' factor fills the same %6s slot.
  std::snprintf(line, sizeof line,
                "%4d trades  net %10.2f  factor %6s  drawdown %9.2f  per day %9.2f", f.trades,
                f.net_profit, factor, f.max_drawdown, f.profit_per_day);
  return line;
}

std::string DaySpan(const std::vector<std::string>& days, std::size_t first, std::size_t count) {
  // Gives '-' for an empty or out-of-range span. One day prints alone; more print as
  // 'first..last', so first 2 with count 3 shows days[2]..days[4].
  if (count == 0 || first + count > days.size()) {
    return "-";
  }
  return count == 1 ? days[first] : days[first] + ".." + days[first + count - 1];
}

}  // namespace

std::optional<RankMetric> ParseRankMetric(std::string_view text) {
  std::string name(text);
  // Dashes are read as underscores, so 'profit-factor' is accepted. Names are matched through
  // RankMetricName, so parsing and printing use the same spelling.
  std::replace(name.begin(), name.end(), '-', '_');
  constexpr RankMetric kAll[] = {RankMetric::kNetProfit, RankMetric::kProfitFactor,
                                 RankMetric::kMaxDrawdown, RankMetric::kProfitPerDay};
  for (RankMetric metric : kAll) {
    if (RankMetricName(metric) == name) {
      return metric;
    }
  }
  return std::nullopt;
}

std::string_view RankMetricName(RankMetric metric) {
  switch (metric) {
    case RankMetric::kNetProfit:
      return "net_profit";
    case RankMetric::kProfitFactor:
      return "profit_factor";
    case RankMetric::kMaxDrawdown:
      return "max_drawdown";
    case RankMetric::kProfitPerDay:
      return "profit_per_day";
  }
  // Reached only for a value outside the four enumerators.
  return "net_profit";
}

double MetricValue(const ReportFigures& figures, RankMetric metric) {
  switch (metric) {
    case RankMetric::kNetProfit:
      return figures.net_profit;
    case RankMetric::kProfitFactor:
      if (figures.has_profit_factor) {
        return figures.profit_factor;
      }
      // A combination with profit but no factor ranks above every finite factor, and one with
      // neither scores 0.
      return figures.gross_profit > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    case RankMetric::kMaxDrawdown:
      return figures.max_drawdown;
    case RankMetric::kProfitPerDay:
      return figures.profit_per_day;
  }
  return 0.0;
}

bool RanksAbove(double a, double b, RankMetric metric) {
  // A smaller drawdown ranks higher; for every other metric the larger value wins.
  return metric == RankMetric::kMaxDrawdown ? a < b : a > b;
}

ReportFigures FiguresOfDays(const CombinationResult& result, std::size_t first, std::size_t count) {
  std::vector<ClosedTrade> trades;
  // Days past result.days are skipped, so a range that runs off the end covers fewer days. Figures
  // are computed once over the joined trades rather than summed day by day.
  for (std::size_t d = first; d < first + count && d < result.days.size(); ++d) {
    trades.insert(trades.end(), result.days[d].trades.begin(), result.days[d].trades.end());
  }
  return ComputeFigures(trades);
}

ReportFigures TotalFigures(const CombinationResult& result) {
  return FiguresOfDays(result, 0, result.days.size());
}

int FailureCount(const CombinationResult& result, std::size_t first, std::size_t count) {
  int failures = 0;
  // Days past result.days count as neither failed nor run.
  for (std::size_t d = first; d < first + count && d < result.days.size(); ++d) {
    failures += result.days[d].succeeded ? 0 : 1;
  }
  return failures;
}

std::vector<std::size_t> RankCombinations(const std::vector<CombinationResult>& results,
                                          RankMetric metric, std::size_t first_day,
                                          std::size_t day_count) {
  struct Entry {
    std::size_t index;
    bool failed;
    double value;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // Failure is judged only within the given day range, so a combination that failed outside it
    // is ranked normally.
    entries.push_back({i, FailureCount(results[i], first_day, day_count) > 0,
                       MetricValue(FiguresOfDays(results[i], first_day, day_count), metric)});
  }
  // Combinations with no failed run sort first, and within each group the metric decides. On a
  // tie, stable_sort keeps the lower index first.
  std::stable_sort(entries.begin(), entries.end(), [metric](const Entry& a, const Entry& b) {
    if (a.failed != b.failed) {
      return !a.failed;
    }
    return RanksAbove(a.value, b.value, metric);
  });
  std::vector<std::size_t> order;
  for (const Entry& entry : entries) {
    order.push_back(entry.index);
  }
  return order;
}

std::vector<WalkWindow> WalkForwardWindows(std::size_t day_count, std::size_t train,
                                           std::size_t test) {
  std::vector<WalkWindow> windows;
  // A zero train or test length means no walk-forward and gives no windows.
  if (train == 0 || test == 0) {
    return windows;
  }
  // Windows slide by the test length, so consecutive test ranges adjoin without overlapping.
  // Example: 10 days with train 4 and test 2 give starts 0, 2 and 4, testing days 4-5, 6-7 and
  // 8-9; start 6 would need 12 days.
  for (std::size_t start = 0; start + train + test <= day_count; start += test) {
    windows.push_back({start, train, start + train, test});
  }
  return windows;
}

bool ParseWalkForward(std::string_view text, std::size_t& train, std::size_t& test,
                      std::string& error) {
  const std::size_t colon = text.find(':');
  const auto read = [](std::string_view part, std::size_t& value) {
    // Each side of the colon must read as a whole number of at least 1.
    return ReadWholeNumber(part, value) && value >= 1;
  };
  if (colon == std::string_view::npos || !read(text.substr(0, colon), train) ||
      !read(text.substr(colon + 1), test)) {
    error = "--walk-forward needs TRAIN:TEST, two numbers of days >= 1, got '" + std::string(text) +
            "'";
    return false;
  }
  return true;
}

std::vector<WalkStep> WalkForward(const std::vector<CombinationResult>& results,
                                  const std::vector<WalkWindow>& windows, RankMetric metric) {
  std::vector<WalkStep> steps;
  // RankCombinations returns one index per result, so with at least one result its [0] exists.
  if (results.empty()) {
    return steps;
  }
  for (const WalkWindow& window : windows) {
    WalkStep step;
    step.window = window;
    // The best combination over the training days is chosen and then measured on the test days
    // that follow. Each window may pick a different combination.
    step.chosen = RankCombinations(results, metric, window.train_first, window.train_count)[0];
    step.in_sample = FiguresOfDays(results[step.chosen], window.train_first, window.train_count);
    step.out_of_sample = FiguresOfDays(results[step.chosen], window.test_first, window.test_count);
    steps.push_back(step);
  }
  return steps;
}

const std::vector<FigureColumn>& FigureColumns() {
  // One column list serves both the total and the per-day sections. The text form fills CSV cells,
  // and the number form gives the same figure as a double. For profit_factor the text is empty
  // when there is no factor, while the number is the raw field.
  static const std::vector<FigureColumn> columns = {
      {"trades", [](const ReportFigures& f) { return Count(f.trades); },
       [](const ReportFigures& f) { return static_cast<double>(f.trades); }, true},
      {"wins", [](const ReportFigures& f) { return Count(f.wins); },
       [](const ReportFigures& f) { return static_cast<double>(f.wins); }, true},
      {"losses", [](const ReportFigures& f) { return Count(f.losses); },
       [](const ReportFigures& f) { return static_cast<double>(f.losses); }, true},
      {"realized_profit", [](const ReportFigures& f) { return Money(f.realized_profit); },
       [](const ReportFigures& f) { return f.realized_profit; }, false},
      {"fees", [](const ReportFigures& f) { return Money(f.fees); },
       [](const ReportFigures& f) { return f.fees; }, false},
      {"net_profit", [](const ReportFigures& f) { return Money(f.net_profit); },
       [](const ReportFigures& f) { return f.net_profit; }, false},
      {"gross_profit", [](const ReportFigures& f) { return Money(f.gross_profit); },
       [](const ReportFigures& f) { return f.gross_profit; }, false},
      {"gross_loss", [](const ReportFigures& f) { return Money(f.gross_loss); },
       [](const ReportFigures& f) { return f.gross_loss; }, false},
      {"profit_factor", Factor, [](const ReportFigures& f) { return f.profit_factor; }, false},
      {"largest_loss", [](const ReportFigures& f) { return Money(f.largest_loss); },
       [](const ReportFigures& f) { return f.largest_loss; }, false},
      {"max_drawdown", [](const ReportFigures& f) { return Money(f.max_drawdown); },
       [](const ReportFigures& f) { return f.max_drawdown; }, false},
      {"trading_days", [](const ReportFigures& f) { return Count(f.trading_days); },
       [](const ReportFigures& f) { return static_cast<double>(f.trading_days); }, true},
      {"profit_per_day", [](const ReportFigures& f) { return Money(f.profit_per_day); },
       [](const ReportFigures& f) { return f.profit_per_day; }, false},
  };
  return columns;
}

std::string ResultsCsv(const std::vector<GridAxis>& axes, const std::vector<std::string>& days,
                       const std::vector<CombinationResult>& results,
                       const std::vector<std::size_t>& ranking) {
  // Maps a result index to its 1-based place; an index absent from ranking keeps 0.
  std::vector<std::size_t> rank_of(results.size(), 0);
  for (std::size_t place = 0; place < ranking.size(); ++place) {
    rank_of[ranking[place]] = place + 1;
  }
  std::string csv = "combination";
  for (const GridAxis& axis : axes) {
    csv += "," + axis.key;
  }
  csv += ",rank,failures,failed_days";
  for (const FigureColumn& column : FigureColumns()) {
    csv += "," + std::string(column.name);
  }
  // Per-day headers put the day in front of each column name, as in '20201202_net_profit'.
  for (const std::string& day : days) {
    for (const FigureColumn& column : FigureColumns()) {
      csv += "," + day + "_" + std::string(column.name);
    }
  }
  csv += "\n";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const CombinationResult& result = results[i];
    // Combination numbers are 1-based, the same as the '#' numbers in RankingText.
    csv += std::to_string(i + 1);
    for (const SettingValue& setting : CombinationSettings(axes, result.combination)) {
      csv += "," + std::to_string(setting.second);
    }
    csv += "," + std::to_string(rank_of[i]) + "," +
           std::to_string(FailureCount(result, 0, result.days.size())) + "," +
           FailedDays(days, result);
    const ReportFigures total = TotalFigures(result);
    for (const FigureColumn& column : FigureColumns()) {
      csv += "," + column.text(total);
    }
    // With 2 axes, 3 days and the 13 figure columns, a row has 1 + 2 + 3 + 13 + 39 = 58 fields.
    for (std::size_t d = 0; d < days.size(); ++d) {
      const ReportFigures day = FiguresOfDays(result, d, 1);
      const bool ran = d < result.days.size() && result.days[d].succeeded;
      for (const FigureColumn& column : FigureColumns()) {
        // A failed or missing day still writes its cells, left blank, so every row keeps the
        // header's field count.
        csv += "," + (ran ? column.text(day) : std::string());
      }
    }
    csv += "\n";
  }
  return csv;
}

std::string RankingText(const std::vector<GridAxis>& axes,
                        const std::vector<CombinationResult>& results,
                        const std::vector<std::size_t>& ranking, RankMetric metric,
                        std::size_t rows) {
  std::string text = "ranking by " + std::string(RankMetricName(metric)) + ":\n";
  // At most rows lines are written. The metric and figures shown are totals over all days,
  // whatever range produced the ranking.
  for (std::size_t place = 0; place < ranking.size() && place < rows; ++place) {
    const CombinationResult& result = results[ranking[place]];
    const ReportFigures total = TotalFigures(result);
    const int failures = FailureCount(result, 0, result.days.size());
    // The place is right-aligned in four characters and is followed by the 1-based combination
    // number.
    text += Padded(std::to_string(place + 1), 4) + ". #" + std::to_string(ranking[place] + 1) +
            " " + CombinationLabel(axes, result.combination) + "  " +
            std::string(RankMetricName(metric)) + " " + MetricText(total, metric) + "  |  " +
            FiguresLine(total) +
            (failures > 0 ? "  (" + std::to_string(failures) + " failed run(s))" : "") + "\n";
  }
  return text;
}

std::string WalkForwardText(const std::vector<GridAxis>& axes, const std::vector<std::string>& days,
                            const std::vector<CombinationResult>& results,
                            const std::vector<WalkStep>& steps, RankMetric metric) {
  std::string text = "walk-forward by " + std::string(RankMetricName(metric)) + ":\n";
  std::vector<ClosedTrade> out_of_sample;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const WalkStep& step = steps[i];
    const WalkWindow& w = step.window;
    text += "window " + std::to_string(i + 1) + ": train " +
            DaySpan(days, w.train_first, w.train_count) + ", test " +
            DaySpan(days, w.test_first, w.test_count) + ", chosen #" +
            std::to_string(step.chosen + 1) + " " +
            CombinationLabel(axes, results[step.chosen].combination) + "\n";
    text += "  in-sample      " + FiguresLine(step.in_sample) + "\n";
    text += "  out-of-sample  " + FiguresLine(step.out_of_sample) + "\n";
    // Collects the chosen combination's trades from each test window, so the final line computes
    // figures over all the picks' test days together.
    for (std::size_t d = w.test_first; d < w.test_first + w.test_count; ++d) {
      const std::vector<ClosedTrade>& trades = results[step.chosen].days[d].trades;
      out_of_sample.insert(out_of_sample.end(), trades.begin(), trades.end());
    }
  }
  text += "out-of-sample total  " + FiguresLine(ComputeFigures(out_of_sample)) + "\n";
  return text;
}

}  // namespace trevik
