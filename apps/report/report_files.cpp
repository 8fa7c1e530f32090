/*
 * Turns a report scope and its figures into a readable summary and a JSON summary, lists the
 * trades as CSV with a running equity column, and writes a text to a file. Numbers in the JSON and
 * CSV go through NumberText, so both round the same way; money in the readable summary goes
 * through MoneyText. CsvField and JsonString quote and escape the strings.
 */
#include "apps/report/report_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "apps/report/chart_scales.h"

namespace trevik {

namespace {

// The sentinel bounds "00000000" and "99999999" print as the given word ("first" or "last")
// instead of a date.
std::string ScopeDay(const std::string& day, const char* open_text) {
  return day == "00000000" || day == "99999999" ? std::string(open_text) : day;
}

// Any side other than 1 or 2 prints as "none".
const char* SideText(std::int32_t side) {
  switch (side) {
    case 1:
      return "sell";
    case 2:
      return "buy";
    default:
      return "none";
  }
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
std::string CsvField(const std::string& text) {
  // A field without a comma, quote or line break is returned as is. Otherwise it is wrapped in
  // quotes with inner quotes doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

// Rounds to the given decimals, then std::to_chars writes the shortest text that reads back as
// that double. For example, 12.499 at 2 places rounds to 12.5 and prints "12.5".
std::string NumberText(double value, int places) {
  const double scale = std::pow(10.0, places);
  double rounded = std::round(value * scale) / scale;
  if (rounded == 0.0) {
    // For example, -0.001 at 2 places rounds to -0.0, which compares equal to 0 and is replaced by
    // +0.
    rounded = 0.0;  // no "-0"
  }
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, rounded);
  return std::string(text, result.ptr);
}

// The labels are padded to one width so the values line up. The profit factor shows 4 decimals;
// without it the line reads "no losing set" when there are trades, else "-".
std::string SummaryText(const ReportScope& scope, const ReportFigures& figures) {
  std::string text;
  text += "account          " + scope.account + "\n";
  text += "exit days        " + ScopeDay(scope.first_day, "first") + " to " +
          ScopeDay(scope.last_day, "last") + "\n";
  text += "trades           " + std::to_string(figures.trades) + " (" +
          std::to_string(figures.wins) + " won, " + std::to_string(figures.losses) + " lost)\n";
  text += "realized profit  " + MoneyText(figures.realized_profit) + "\n";
  text += "fees             " + MoneyText(figures.fees) + "\n";
  text += "net profit       " + MoneyText(figures.net_profit) + "\n";
  text += "profit factor    " +
          (figures.has_profit_factor ? NumberText(figures.profit_factor, 4)
                                     : std::string(figures.trades > 0 ? "no losing set" : "-")) +
          "\n";
  text += "largest loss     " + MoneyText(figures.largest_loss) + "\n";
  text += "max drawdown     " + MoneyText(figures.max_drawdown) + "\n";
  text += "profit per day   " + MoneyText(figures.profit_per_day) + " over " +
          std::to_string(figures.trading_days) + " day(s)\n";
  return text;
}

std::string SummaryJson(const ReportScope& scope, const ReportFigures& figures) {
  std::string json = "{\n";
  // Each call appends one key line; only the final call passes last = true, which leaves off the
  // trailing comma.
  const auto add = [&json](const char* key, const std::string& value, bool last = false) {
    json += "  \"" + std::string(key) + "\": " + value + (last ? "\n" : ",\n");
  };
  add("account", JsonString(scope.account));
  // The bounds are written raw, sentinels included, unlike the readable summary.
  add("first_day", JsonString(scope.first_day));
  add("last_day", JsonString(scope.last_day));
  add("trades", std::to_string(figures.trades));
  add("wins", std::to_string(figures.wins));
  add("losses", std::to_string(figures.losses));
  add("realized_profit", NumberText(figures.realized_profit, 2));
  add("fees", NumberText(figures.fees, 2));
  add("net_profit", NumberText(figures.net_profit, 2));
  add("gross_profit", NumberText(figures.gross_profit, 2));
  add("gross_loss", NumberText(figures.gross_loss, 2));
  add("profit_factor",
      figures.has_profit_factor ? NumberText(figures.profit_factor, 4) : std::string("null"));
  add("largest_loss", NumberText(figures.largest_loss, 2));
  add("max_drawdown", NumberText(figures.max_drawdown, 2));
  add("trading_days", std::to_string(figures.trading_days));
  add("profit_per_day", NumberText(figures.profit_per_day, 2), true);
  json += "}\n";
  return json;
}

// Trades are numbered from 1. Net is the trade's profit less its fee, while the equity column adds
// up profits only, so it matches EquityCurve without its leading 0.
std::string TradesCsv(std::span<const ClosedTrade> trades) {
  std::string csv =
      "number,code,side,volume,in_time,out_time,in_price,out_price,profit,fee,net,equity\n";
  double equity = 0.0;
  int number = 0;
  for (const ClosedTrade& trade : trades) {
    equity += trade.profit;
    csv += std::to_string(++number) + "," + CsvField(trade.code) + "," + SideText(trade.side) +
           "," + std::to_string(trade.volume) + "," + CsvField(trade.in_time) + "," +
           CsvField(trade.out_time) + "," + NumberText(trade.in_price, 8) + "," +
           NumberText(trade.out_price, 8) + "," + NumberText(trade.profit, 2) + "," +
           NumberText(trade.fee, 2) + "," + NumberText(trade.profit - trade.fee, 2) + "," +
           NumberText(equity, 2) + "\n";
  }
  return csv;
}

// Binary mode writes "\n" unchanged, and trunc replaces any earlier content. The stream is checked
// after close(), so a failure to open, write or flush all show up in its state.
bool WriteTextFile(const std::filesystem::path& file, const std::string& text, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace trevik
