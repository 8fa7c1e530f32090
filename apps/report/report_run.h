#pragma once

// The whole report of trevik-report: read the closed sets, compute the figures and write the
// report files. Callable from a test or from another program after a replay.

#include <string>

#include "apps/report/report_figures.h"
#include "apps/report/report_options.h"

namespace trevik {

// The files written into the output folder.
inline constexpr const char* kSummaryTextFile = "summary.txt";
inline constexpr const char* kSummaryJsonFile = "summary.json";
inline constexpr const char* kTradesCsvFile = "trades.csv";
inline constexpr const char* kEquityPngFile = "equity.png";
inline constexpr const char* kEquitySvgFile = "equity.svg";
inline constexpr const char* kReportHtmlFile = "report.html";  // with --html

struct ReportResult {
  std::string account;
  ReportFigures figures;
  std::string summary_text;
};

// options.home must be resolved (not empty). Creates the output folder when missing. False
// with a one-line reason in error; the trade store is only ever read. The pictures need a
// QGuiApplication.
bool RunReport(const ReportOptions& options, ReportResult& result, std::string& error);

}  // namespace trevik
