/*
 * Derives report figures from closed trades in the order given, always from the stored profit
 * before fees; fees enter only the fee and net sums. The results are a running equity curve by
 * index and by exit time, drawdowns along it, totals and ratios, sums per exit day or month, and a
 * profit histogram. ComputeFigures combines its totals with EquityCurve and MaxDrawdown;
 * ProfitByPeriod and ExitDay group trades by a prefix of the exit-time text.
 */
#include "apps/report/report_figures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

#include "apps/report/chart_scales.h"
#include "sim/civil_time.h"

namespace trevik {

namespace {

constexpr std::size_t kDayLength = 8;  // YYYYMMDD at the start of a time text

// The view points into the trade's own string and is valid only while the trade is. An exit time
// shorter than eight characters is taken whole.
std::string_view ExitDay(const ClosedTrade& trade) {
  return std::string_view(trade.out_time).substr(0, std::min(kDayLength, trade.out_time.size()));
}

}  // namespace

// Profits 50 and -30 give the curve 0, 50, 20.
std::vector<double> EquityCurve(std::span<const ClosedTrade> trades) {
  std::vector<double> curve;
  curve.reserve(trades.size() + 1);
  double equity = 0.0;
  curve.push_back(equity);
  for (const ClosedTrade& trade : trades) {
    equity += trade.profit;
    curve.push_back(equity);
  }
  return curve;
}

std::vector<TimedValue> EquityOverTime(std::span<const ClosedTrade> trades) {
  std::vector<TimedValue> points;
  if (trades.empty()) {
    return points;
  }
  points.reserve(trades.size() + 1);
  // The first point takes the first trade's entry time, else its exit time, else 0. The reset
  // makes that last fallback 0 whatever the failed reads left in start.
  std::int64_t start = 0;
  if (!CivilSecondsOf(trades.front().in_time, start) &&
      !CivilSecondsOf(trades.front().out_time, start)) {
    start = 0;
  }
  points.push_back(TimedValue{start, 0.0});
  for (const ClosedTrade& trade : trades) {
    std::int64_t at = 0;
    // Clamping to the previous time keeps the times non-decreasing. An unreadable or earlier exit
    // therefore shares the previous point's x and shows as a vertical step.
    if (!CivilSecondsOf(trade.out_time, at) || at < points.back().seconds) {
      at = points.back().seconds;
    }
    points.push_back(TimedValue{at, points.back().value + trade.profit});
  }
  return points;
}

std::vector<double> DrawdownCurve(std::span<const double> curve) {
  std::vector<double> drawdown;
  drawdown.reserve(curve.size());
  // Curve 0, 50, 20, 60 gives 0, 0, -30, 0: each value less the highest value seen so far,
  // including itself.
  double peak = curve.empty() ? 0.0 : curve.front();
  for (double equity : curve) {
    peak = std::max(peak, equity);
    drawdown.push_back(equity - peak);
  }
  return drawdown;
}

double MaxDrawdown(std::span<const double> curve) {
  if (curve.empty()) {
    return 0.0;
  }
  // Curve 0, 50, 20, 60, 10 gives 50: the fall from the peak 60 to 10 beats the earlier fall from
  // 50 to 20.
  double peak = curve.front();
  double deepest = 0.0;
  for (double equity : curve) {
    peak = std::max(peak, equity);
    deepest = std::max(deepest, peak - equity);
  }
  return deepest;
}

ReportFigures ComputeFigures(std::span<const ClosedTrade> trades) {
  ReportFigures figures;
  // Views into the trades' exit times; the set dedupes them, so its size counts distinct exit
  // days. All trades with an empty exit time together count as one day.
  std::set<std::string_view> days;
  for (const ClosedTrade& trade : trades) {
    ++figures.trades;
    figures.realized_profit += trade.profit;
    figures.fees += trade.fee;
    if (trade.profit > 0.0) {
      ++figures.wins;
      figures.gross_profit += trade.profit;
    } else if (trade.profit < 0.0) {
      ++figures.losses;
      figures.gross_loss -= trade.profit;
      // Starts at 0, so only a negative profit can lower it.
      figures.largest_loss = std::min(figures.largest_loss, trade.profit);
    }
    days.insert(ExitDay(trade));
  }
  figures.net_profit = figures.realized_profit - figures.fees;
  // Gross profit 120 against gross loss 40 gives 3. With no losing set the flag stays false and
  // the factor 0.
  figures.has_profit_factor = figures.gross_loss > 0.0;
  figures.profit_factor =
      figures.has_profit_factor ? figures.gross_profit / figures.gross_loss : 0.0;
  const std::vector<double> curve = EquityCurve(trades);
  figures.max_drawdown = MaxDrawdown(curve);
  figures.trading_days = static_cast<int>(days.size());
  // Divides realized profit, not net profit, by the days.
  figures.profit_per_day = figures.trading_days > 0
                               ? figures.realized_profit / static_cast<double>(figures.trading_days)
                               : 0.0;
  return figures;
}

std::vector<PeriodResult> ProfitByPeriod(std::span<const ClosedTrade> trades, Period period) {
  // Eight characters (YYYYMMDD) for a day, six (YYYYMM) for a month. The map's key order equals
  // calendar order because the keys are fixed-width digits.
  const std::size_t length = period == Period::kDay ? kDayLength : kDayLength - 2;
  std::map<std::string, PeriodResult> by_period;
  for (const ClosedTrade& trade : trades) {
    const std::string key = trade.out_time.substr(0, std::min(length, trade.out_time.size()));
    PeriodResult& result = by_period[key];
    result.period = key;
    ++result.trades;
    result.wins += trade.profit > 0.0 ? 1 : 0;
    result.losses += trade.profit < 0.0 ? 1 : 0;
    result.profit += trade.profit;
    result.fees += trade.fee;
    // Net is recomputed on each trade, so it matches the totals after the last one.
    result.net = result.profit - result.fees;
  }
  std::vector<PeriodResult> results;
  results.reserve(by_period.size());
  for (auto& [key, result] : by_period) {
    results.push_back(std::move(result));
  }
  return results;
}

ResultHistogram HistogramOfResults(std::span<const ClosedTrade> trades, int max_bins) {
  ResultHistogram histogram;
  if (trades.empty()) {
    return histogram;
  }
  double low = 0.0;
  double high = 0.0;
  for (const ClosedTrade& trade : trades) {
    low = std::min(low, trade.profit);
    high = std::max(high, trade.profit);
  }
  // The span always includes 0, and the bins are the gaps between consecutive ticks.
  const ValueAxis axis = RoundValueAxis(low, high, max_bins);
  histogram.first_edge = axis.Low();
  histogram.width = axis.step;
  histogram.counts.assign(axis.ticks.size() - 1, 0);
  const auto last_bin = static_cast<std::ptrdiff_t>(histogram.counts.size()) - 1;
  for (const ClosedTrade& trade : trades) {
    const auto bin = static_cast<std::ptrdiff_t>(
        std::floor((trade.profit - histogram.first_edge) / histogram.width + 1e-9));
    ++histogram.counts[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(bin, 0, last_bin))];
  }
  return histogram;
}

}  // namespace trevik
