#pragma once

// The report as one self-contained HTML page: key figures, equity over time with a drawdown
// pane beneath, profit by day and by month, the distribution of the sets' results and the
// list of sets. Pictures are inline SVG; the page loads nothing and runs no script. Pure text.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "apps/report/report_figures.h"

namespace trevik {

// The id of each section of the page, in page order, and of the drawdown pane.
inline constexpr std::array<std::string_view, 6> kReportPageSections = {
    "key-figures", "equity", "profit-by-day", "profit-by-month", "distribution", "trades"};
inline constexpr std::string_view kDrawdownPaneId = "drawdown";

// "all closed sets", "sets closed on 2026-12-14" or "sets closed 2026-12-14 to 2026-12-16"
// (an open end reads "from ..." or "up to ...").
std::string ScopeText(const ReportScope& scope);

std::string ReportPageHtml(const ReportScope& scope, std::span<const ClosedTrade> trades,
                           const ReportFigures& figures);

}  // namespace trevik
