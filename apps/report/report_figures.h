#pragma once

// The figures of a backtest or a trading day, computed from the closed sets alone: counts,
// sums, profit factor, largest loss, drawdown of the closed-trade equity curve, profit per day.
// Pure arithmetic, no files.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace trevik {

// One closed set as the trade store logs it.
struct ClosedTrade {
  std::string code;
  std::string in_time;    // YYYYMMDDHHMMSS
  std::string out_time;   // YYYYMMDDHHMMSS
  std::int32_t side = 0;  // 1 sell, 2 buy
  std::int32_t volume = 0;
  double in_price = 0.0;
  double out_price = 0.0;
  double profit = 0.0;  // dollars, as stored (before fees)
  double fee = 0.0;     // dollars, entry and exit together
};

// What the report covers.
struct ReportScope {
  std::string account;
  std::string first_day;  // YYYYMMDD, "00000000" for no lower bound
  std::string last_day;   // YYYYMMDD, "99999999" for no upper bound
};

struct ReportFigures {
  int trades = 0;
  int wins = 0;    // sets with a profit above 0
  int losses = 0;  // sets with a profit below 0; a set at exactly 0 is neither
  double realized_profit = 0.0;
  double fees = 0.0;
  double net_profit = 0.0;    // realized profit less fees
  double gross_profit = 0.0;  // sum of the winning sets' profits
  double gross_loss = 0.0;    // sum of the losing sets' losses, as a positive amount
  // Gross profit / gross loss. Without a losing set the factor has no bound and
  // has_profit_factor is false.
  bool has_profit_factor = false;
  double profit_factor = 0.0;
  double largest_loss = 0.0;    // the profit of the worst losing set (negative), 0 without one
  double max_drawdown = 0.0;    // the deepest fall of the equity curve from an earlier peak, >= 0
  int trading_days = 0;         // distinct exit days among the sets
  double profit_per_day = 0.0;  // realized profit / trading days, 0 without a set
};

// The equity over time: 0 at the entry of the first set, then the running sum of the stored
// profits at each set's exit, in civil seconds (sim/civil_time.h). A time that cannot be read,
// or one before the previous point, takes the previous point's time. Without a set: empty.
struct TimedValue {
  std::int64_t seconds = 0;
  double value = 0.0;
};
std::vector<TimedValue> EquityOverTime(std::span<const ClosedTrade> trades);

// The drawdown at each point of the curve: its value less the running peak (<= 0).
std::vector<double> DrawdownCurve(std::span<const double> curve);

// The closed-trade equity curve: 0 before the first set, then the running sum of the stored
// profits in the order given (trades.size() + 1 values).
std::vector<double> EquityCurve(std::span<const ClosedTrade> trades);

// The deepest fall from a running peak of the curve (its first value counts as a peak).
double MaxDrawdown(std::span<const double> curve);

ReportFigures ComputeFigures(std::span<const ClosedTrade> trades);

// The sets closed in one day or one month.
struct PeriodResult {
  std::string period;  // YYYYMMDD or YYYYMM of the exit time
  int trades = 0;
  int wins = 0;
  int losses = 0;
  double profit = 0.0;  // stored profits
  double fees = 0.0;
  double net = 0.0;  // profit less fees
};
enum class Period { kDay, kMonth };
// One result per period that has a set, in calendar order.
std::vector<PeriodResult> ProfitByPeriod(std::span<const ClosedTrade> trades, Period period);

// How many sets' profits fall into each bin [first_edge + i * width, first_edge + (i+1) *
// width). The edges are round numbers and 0 is always an edge, so a bin holds either wins or
// losses (and sets at 0 in the first bin from 0 up). Without a set: no bins.
struct ResultHistogram {
  double first_edge = 0.0;
  double width = 1.0;
  std::vector<int> counts;
};
ResultHistogram HistogramOfResults(std::span<const ClosedTrade> trades, int max_bins);

}  // namespace trevik
