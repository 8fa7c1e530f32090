/*
 * Lays sweep results onto a two-key grid and picks each cell's colour. BuildHeatMap places each
 * combination by its index pair into a row-major cell vector, marking failed ones and formatting
 * their figure. HeatColour then scales a cell between the lowest and highest finite values of the
 * present, unfailed cells and blends red through amber to green.
 */
#include "apps/sweep/heat_map.h"

#include <algorithm>
#include <cmath>

#include "apps/report/report_files.h"

namespace trevik {

namespace {

std::string CellText(const ReportFigures& figures, RankMetric metric) {
  // A profit factor can be absent: the text is "no loss" when there was gross profit, else "-".
  if (metric == RankMetric::kProfitFactor) {
    return figures.has_profit_factor ? NumberText(figures.profit_factor, 2)
                                     : std::string(figures.gross_profit > 0 ? "no loss" : "-");
  }
  return NumberText(MetricValue(figures, metric), 2);
}

int Blend(int from, int to, double share) {
  // Rounds a linear mix: Blend(215, 254, 0.5) = lround(234.5) = 235.
  return static_cast<int>(std::lround(from + (to - from) * share));
}

}  // namespace

bool BuildHeatMap(const std::vector<GridAxis>& axes, const std::vector<CombinationResult>& results,
                  RankMetric metric, HeatMap& map) {
  if (axes.size() != 2) {
    return false;
  }
  map = HeatMap{};
  map.metric = metric;
  map.column_key = axes[0].key;
  map.row_key = axes[1].key;
  map.column_values = axes[0].values;
  map.row_values = axes[1].values;
  map.title = std::string(RankMetricName(metric)) + " by " + axes[0].key + " and " + axes[1].key;
  map.cells.assign(map.column_values.size() * map.row_values.size(), HeatCell{});
  for (const CombinationResult& result : results) {
    // combination[0] picks the column and combination[1] the row; with 3 columns, {2, 1} lands at
    // 1 * 3 + 2 = 5.
    HeatCell& cell =
        map.cells[result.combination[1] * map.column_values.size() + result.combination[0]];
    cell.present = true;
    cell.failed = FailureCount(result, 0, result.days.size()) > 0;
    const ReportFigures figures = TotalFigures(result);
    cell.value = MetricValue(figures, metric);
    cell.text = cell.failed ? "failed" : CellText(figures, metric);
  }
  return true;
}

Rgb HeatColour(const HeatMap& map, const HeatCell& cell) {
  constexpr Rgb kMissing{200, 200, 200};
  constexpr Rgb kWorst{215, 48, 39};
  constexpr Rgb kMiddle{254, 224, 139};
  constexpr Rgb kBest{26, 152, 80};
  if (!cell.present || cell.failed) {
    return kMissing;
  }
  double low = 0.0;
  double high = 0.0;
  bool any = false;
  for (const HeatCell& other : map.cells) {
    if (other.present && !other.failed && std::isfinite(other.value)) {
      low = any ? std::min(low, other.value) : other.value;
      high = any ? std::max(high, other.value) : other.value;
      any = true;
    }
  }
  // An infinite value keeps share 1, the best colour; when all finite values are equal, each cell
  // gets 0.5, the middle amber.
  double share = 1.0;  // 0 worst .. 1 best
  if (std::isfinite(cell.value)) {
    share = high > low ? (cell.value - low) / (high - low) : 0.5;
    // For drawdown a smaller value is better, so the scale is flipped.
    if (map.metric == RankMetric::kMaxDrawdown) {
      share = 1.0 - share;
    }
  }
  // The lower half blends worst to middle: share 0.25 gives t = 0.5; share 0.75 gives t = 0.5 on
  // the middle-to-best half.
  if (share < 0.5) {
    const double t = share * 2;
    return {Blend(kWorst.red, kMiddle.red, t), Blend(kWorst.green, kMiddle.green, t),
            Blend(kWorst.blue, kMiddle.blue, t)};
  }
  const double t = (share - 0.5) * 2;
  return {Blend(kMiddle.red, kBest.red, t), Blend(kMiddle.green, kBest.green, t),
          Blend(kMiddle.blue, kBest.blue, t)};
}

}  // namespace trevik
