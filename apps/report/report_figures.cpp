#include "apps/report/report_figures.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace trevik {

namespace {

constexpr std::size_t kDayLength = 8;  // YYYYMMDD at the start of a time text

std::string_view ExitDay(const ClosedTrade& trade) {
  return std::string_view(trade.out_time).substr(0, std::min(kDayLength, trade.out_time.size()));
}

}  // namespace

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

double MaxDrawdown(std::span<const double> curve) {
  if (curve.empty()) {
    return 0.0;
  }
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
      figures.largest_loss = std::min(figures.largest_loss, trade.profit);
    }
    days.insert(ExitDay(trade));
  }
  figures.net_profit = figures.realized_profit - figures.fees;
  figures.has_profit_factor = figures.gross_loss > 0.0;
  figures.profit_factor =
      figures.has_profit_factor ? figures.gross_profit / figures.gross_loss : 0.0;
  const std::vector<double> curve = EquityCurve(trades);
  figures.max_drawdown = MaxDrawdown(curve);
  figures.trading_days = static_cast<int>(days.size());
  figures.profit_per_day = figures.trading_days > 0
                               ? figures.realized_profit / static_cast<double>(figures.trading_days)
                               : 0.0;
  return figures;
}

}  // namespace trevik
