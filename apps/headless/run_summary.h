#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/session/book_audit.h"

namespace trevik {

class CTradeDataBase;
class SimBrokerage;
class TradingEngine;

// What the run knows about itself.
struct RunTotals {
  std::string account;
  std::string item_code;
  std::string start_clock;  // the simulated clock when the run began, YYYYMMDDHHMMSS
  std::string end_clock;
  std::uint64_t ticks = 0;  // trades of the item sent on the live feed
  double wall_seconds = 0.0;
};

// The end summary. Profits and fees are dollars over the sets closed during the run (their
// stored rows); the day result is the engine's, in won; positions are signed (+ long,
// - short).
struct RunSummary {
  RunTotals totals;
  int closed_sets = 0;
  double realized_profit = 0.0;
  double fees = 0.0;
  double day_result_won = 0.0;
  std::int32_t engine_position = 0;
  // The brokerage's figures: known in-process; over a brokerage server they are the server's
  // (broker_known false, the two figures 0).
  bool broker_known = false;
  std::int32_t broker_position = 0;
  // Contracts exited by the stored closed sets, and closed at the brokerage, in this run.
  std::int64_t closed_contracts = 0;
  std::int64_t broker_closed_contracts = 0;
  AuditFigures audit;
};

RunSummary SummarizeRun(const RunTotals& totals, const TradingEngine& engine,
                        const SimBrokerage& sim, CTradeDataBase& database,
                        const AuditFigures& audit);
// Without the brokerage's own figures (a run over a brokerage server).
RunSummary SummarizeRun(const RunTotals& totals, const TradingEngine& engine,
                        CTradeDataBase& database, const AuditFigures& audit);

// One line for people, at the end of the run log.
void PrintSummary(const RunSummary& summary, std::FILE* out);

// The summary as JSON: ticks, closed_sets, realized_profit, fees, day_result_won,
// engine_position, broker_position, wall_seconds, the audit's faults_injected, book_checks,
// book_mismatches, duplicate_orders, unsettled_checks and orders_while_away, closed_contracts and
// broker_closed_contracts (and the account, item and clocks). Written
// to a temporary file and renamed, so a reader never sees half of it.
bool WriteSummaryJson(const RunSummary& summary, const std::filesystem::path& file,
                      std::string& error);

}  // namespace trevik
