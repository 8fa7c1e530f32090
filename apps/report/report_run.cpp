#include "apps/report/report_run.h"

#include <filesystem>

#include "apps/report/equity_picture.h"
#include "apps/report/report_files.h"
#include "apps/report/trade_reader.h"
#include "base/home_folder.h"

namespace trevik {

namespace {

std::string PictureTitle(const ReportScope& scope, const ReportFigures& figures) {
  std::string title = "Closed-trade equity, account " + scope.account;
  if (scope.first_day == scope.last_day) {
    title += ", " + scope.first_day;
  } else if (scope.first_day != "00000000" || scope.last_day != "99999999") {
    title += ", " + scope.first_day + " to " + scope.last_day;
  }
  title += ": " + std::to_string(figures.trades) + " sets, $" +
           NumberText(figures.realized_profit, 2) + " before $" + NumberText(figures.fees, 2) +
           " fees";
  return title;
}

}  // namespace

bool RunReport(const ReportOptions& options, ReportResult& result, std::string& error) {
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
  const ReportScope scope{reading.account, options.first_day, options.last_day};
  result.summary_text = SummaryText(scope, result.figures);
  const std::filesystem::path out(options.out);
  const std::vector<double> curve = EquityCurve(reading.trades);
  const EquityPicture picture{PictureTitle(scope, result.figures), curve, reading.trades};
  return WriteTextFile(out / kSummaryTextFile, result.summary_text, error) &&
         WriteTextFile(out / kSummaryJsonFile, SummaryJson(scope, result.figures), error) &&
         WriteTextFile(out / kTradesCsvFile, TradesCsv(reading.trades), error) &&
         WriteEquityPng(out / kEquityPngFile, picture, error) &&
         WriteEquitySvg(out / kEquitySvgFile, picture, error);
}

}  // namespace trevik
