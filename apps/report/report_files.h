#pragma once

// The texts of the report: the summary for reading and as JSON, and the per-trade CSV.

#include <filesystem>
#include <span>
#include <string>

#include "apps/report/report_figures.h"

namespace trevik {

// A number as JSON and the CSV show it: the shortest text that reads back as the same value
// after rounding to `places` decimals ("12.5", "-3", "0.1").
std::string NumberText(double value, int places);

std::string SummaryText(const ReportScope& scope, const ReportFigures& figures);

// Keys trades, wins, losses, realized_profit, fees, profit_factor (null when no set lost),
// largest_loss, max_drawdown, profit_per_day, and also account, first_day, last_day,
// net_profit, gross_profit, gross_loss, trading_days. Dollars rounded to cents.
std::string SummaryJson(const ReportScope& scope, const ReportFigures& figures);

// One line per set in logged order, after a header: number, code, side, volume, in_time,
// out_time, in_price, out_price, profit, fee, net, equity (the running sum of profits).
std::string TradesCsv(std::span<const ClosedTrade> trades);

// Writes the text to the file, replacing it. False with the reason in error.
bool WriteTextFile(const std::filesystem::path& file, const std::string& text, std::string& error);

}  // namespace trevik
