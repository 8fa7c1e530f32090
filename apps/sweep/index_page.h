#pragma once

// index.html of a sweep: the ranking as a table, the heat map, the walk-forward figures and a
// link to each run's report page where those pages were written. Pure text.

#include <string>
#include <vector>

#include "apps/sweep/sweep_results.h"

namespace trevik {

struct IndexInputs {
  std::string title;
  std::vector<std::string> days;
  bool has_heat_map = false;
  std::string walk_forward;  // "" when none was asked for
  // Relative link of each run's report page, [combination][day]; "" where none was written.
  std::vector<std::vector<std::string>> report_links;
};

std::string IndexPage(const std::vector<GridAxis>& axes,
                      const std::vector<CombinationResult>& results,
                      const std::vector<std::size_t>& ranking, RankMetric metric,
                      const IndexInputs& inputs);

}  // namespace trevik
