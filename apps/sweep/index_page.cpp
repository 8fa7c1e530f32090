/*
 * Builds index.html as one string. The page starts with a styled header naming the metric and the
 * days, then an optional heat map image, then one table row for each entry of `ranking`, in that
 * order. Each row shows the rank and the combination number (both counted from 1), the settings
 * label, the total figures and the failure count. A links column is added only when at least one
 * report link exists, and every text taken from the inputs goes through EscapeHtml.
 */
#include "apps/sweep/index_page.h"

#include <cstdio>

#include "apps/report/report_files.h"
#include "base/html_text.h"

namespace trevik {

namespace {

std::string Cell(const std::string& text) {
  return "<td>" + EscapeHtml(text) + "</td>";
}

std::string Money(double value) {
  char text[32];
  // Two decimals: 1234.5 prints as 1234.50.
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Decides whether the reports column appears at all; a single non-empty link anywhere is enough.
bool AnyLink(const IndexInputs& inputs) {
  for (const std::vector<std::string>& links : inputs.report_links) {
    for (const std::string& link : links) {
      if (!link.empty()) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string IndexPage(const std::vector<GridAxis>& axes,
                      const std::vector<CombinationResult>& results,
                      const std::vector<std::size_t>& ranking, RankMetric metric,
                      const IndexInputs& inputs) {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtml(inputs.title) +
      "</title>\n<style>body{font-family:sans-serif;margin:24px}table{border-collapse:collapse}"
      "td,th{border:1px solid #ccc;padding:4px 8px;text-align:right}th{background:#eee}"
      "td.left{text-align:left}.failed{color:#b00}</style></head>\n<body>\n<h1>" +
      EscapeHtml(inputs.title) + "</h1>\n<p>Ranked by " +
      EscapeHtml(std::string(RankMetricName(metric))) + " over " +
      std::to_string(inputs.days.size()) + " day(s): ";
  // The days are listed comma-separated in the order of inputs.days.
  for (std::size_t d = 0; d < inputs.days.size(); ++d) {
    page += (d == 0 ? "" : ", ") + EscapeHtml(inputs.days[d]);
  }
  page += ". Full figures in <a href=\"results.csv\">results.csv</a> and results.sqlite.</p>\n";
  if (inputs.has_heat_map) {
    page += "<p><img src=\"heatmap.png\" alt=\"heat map\"></p>\n";
  }
  const bool links = AnyLink(inputs);
  page +=
      "<table>\n<tr><th>rank</th><th>#</th><th>settings</th><th>trades</th><th>net profit</th>"
      "<th>profit factor</th><th>max drawdown</th><th>profit per day</th><th>failures</th>" +
      std::string(links ? "<th>reports</th>" : "") + "</tr>\n";
  for (std::size_t place = 0; place < ranking.size(); ++place) {
    // ranking holds indices into results: with ranking [4, 1], place 0 shows combination #5 at
    // rank 1.
    const std::size_t index = ranking[place];
    const CombinationResult& result = results[index];
    const ReportFigures total = TotalFigures(result);
    const int failures = FailureCount(result, 0, result.days.size());
    // A failure count above zero gets the "failed" class, shown in red, while zero prints as a
    // plain 0; a missing profit factor prints "-".
    page +=
        "<tr>" + Cell(std::to_string(place + 1)) + Cell(std::to_string(index + 1)) +
        "<td class=\"left\">" + EscapeHtml(CombinationLabel(axes, result.combination)) + "</td>" +
        Cell(std::to_string(total.trades)) + Cell(Money(total.net_profit)) +
        Cell(total.has_profit_factor ? NumberText(total.profit_factor, 4) : "-") +
        Cell(Money(total.max_drawdown)) + Cell(Money(total.profit_per_day)) +
        (failures > 0 ? "<td class=\"failed\">" + std::to_string(failures) + "</td>" : Cell("0"));
    if (links) {
      page += "<td class=\"left\">";
      bool any_link = false;
      for (std::size_t d = 0; d < inputs.days.size(); ++d) {
        // report_links may be shorter than results or than days; the bounds checks treat a missing
        // entry as no link.
        const bool linked = index < inputs.report_links.size() &&
                            d < inputs.report_links[index].size() &&
                            !inputs.report_links[index][d].empty();
        if (linked) {
          // Links after the first are separated by one space, and each link is labelled with its
          // day.
          page += std::string(any_link ? " " : "") + "<a href=\"" +
                  EscapeHtml(inputs.report_links[index][d]) + "\">" + EscapeHtml(inputs.days[d]) +
                  "</a>";
          any_link = true;
        }
      }
      page += "</td>";
    }
    page += "</tr>\n";
  }
  page += "</table>\n";
  // The walk-forward text is escaped and kept verbatim inside pre.
  if (!inputs.walk_forward.empty()) {
    page += "<h2>Walk-forward</h2>\n<pre>" + EscapeHtml(inputs.walk_forward) + "</pre>\n";
  }
  page += "</body></html>\n";
  return page;
}

}  // namespace trevik
