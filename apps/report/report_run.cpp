/*
 * Runs the whole report. It reads the account's closed trades, creates the output folder, computes
 * the figures once, and writes the summaries, the trade list and both equity pictures, plus the
 * HTML page when asked. The first failing step ends the run with its reason in error, and no later
 * file is written.
 */
#include "apps/report/report_run.h"

#include <filesystem>

#include "apps/report/chart_scales.h"
#include "apps/report/equity_picture.h"
#include "apps/report/report_files.h"
#include "apps/report/report_page.h"
#include "apps/report/trade_reader.h"
#include "base/home_folder.h"

namespace trevik {

namespace {

// Builds the title of the equity pictures from the scope wording, the trade count, the realized
// profit and the fees.
std::string PictureTitle(const ReportScope& scope, const ReportFigures& figures) {
  return "Closed-trade equity, account " + scope.account + ", " + ScopeText(scope) + ": " +
         std::to_string(figures.trades) + " sets, " + MoneyText(figures.realized_profit) +
         " before " + MoneyText(figures.fees) + " fees";
}

}  // namespace

bool RunReport(const ReportOptions& options, ReportResult& result, std::string& error) {
  // Cleared first, so a failed run never leaves figures from an earlier call.
  result = ReportResult{};
  TradeReading reading;
  const TradeSelection selection{options.home, options.account, options.first_day,
                                 options.last_day};
  if (!ReadClosedTrades(selection, reading, error)) {
    return false;
  }
  if (!CreateFolderPath(options.out, error)) {
    error = "cannot create the output folder: " + error;
    return false;
  }
  result.account = reading.account;
  result.figures = ComputeFigures(reading.trades);
  // The scope takes the account actually read, which may have been chosen automatically, together
  // with the day bounds as given in options.
  const ReportScope scope{reading.account, options.first_day, options.last_day};
  result.summary_text = SummaryText(scope, result.figures);
  const std::filesystem::path out(options.out);
  const EquityPicture picture{PictureTitle(scope, result.figures), reading.trades};
  if (!WriteTextFile(out / kSummaryTextFile, result.summary_text, error) ||
      !WriteTextFile(out / kSummaryJsonFile, SummaryJson(scope, result.figures), error) ||
      !WriteTextFile(out / kTradesCsvFile, TradesCsv(reading.trades), error) ||
      !WriteEquityPng(out / kEquityPngFile, picture, error) ||
      !WriteEquitySvg(out / kEquitySvgFile, picture, error)) {
    return false;
  }
  return !options.html ||
         WriteTextFile(out / kReportHtmlFile, ReportPageHtml(scope, reading.trades, result.figures),
                       error);
}

}  // namespace trevik
