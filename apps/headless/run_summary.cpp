/*
 * Builds the end-of-run summary and writes it out. SummarizeRun starts from the run's totals and
 * audit figures, takes the engine's signed position and day result, and adds up the stored trade
 * rows whose exit falls between the run's start and end clocks. The overload given the simulated
 * brokerage calls the other one first and then adds the brokerage's own figures. PrintSummary
 * turns the result into one line of text, and WriteSummaryJson turns it into a JSON file written
 * beside its place and renamed over it.
 */
#include "apps/headless/run_summary.h"

#include <cinttypes>
#include <fstream>
#include <vector>

#include "engine/trading_engine.h"
#include "persistence/trade_database.h"
#include "sim/sim_brokerage.h"

namespace trevik {
namespace {

// Room for the closed sets of a run at first.
constexpr int kTradePage = 4096;

// A sell of 3 gives -3 and a buy of 3 gives +3; a quantity of 0 or less, or a side that is
// neither, gives 0.
std::int32_t SignedQuantity(std::int32_t side, std::int32_t quantity) {
  if (quantity <= 0) {
    return 0;
  }
  return side == kSideSell ? -quantity : side == kSideBuy ? quantity : 0;
}

// JSON string contents: the texts here are digits and item codes, but quote what needs it.
std::string JsonText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

RunSummary SummarizeRun(const RunTotals& totals, const TradingEngine& engine,
                        const SimBrokerage& sim, CTradeDataBase& database,
                        const AuditFigures& audit) {
  // Everything but the brokerage's figures comes from the other overload; broker_known is what
  // lets PrintSummary show a position instead of "-".
  RunSummary summary = SummarizeRun(totals, engine, database, audit);
  summary.broker_known = true;
  summary.broker_closed_contracts = sim.ContractsClosed();
  summary.broker_position = sim.SignedPosition(totals.item_code);
  return summary;
}

RunSummary SummarizeRun(const RunTotals& totals, const TradingEngine& engine,
                        CTradeDataBase& database, const AuditFigures& audit) {
  RunSummary summary;
  summary.totals = totals;
  summary.audit = audit;
  // Only slot 0 is read, so engine_position is the position of the engine's first item.
  const ItemSlot& slot = engine.slot(0);
  summary.engine_position = SignedQuantity(slot.position.side, slot.position.quantity);
  summary.day_result_won = engine.day().day_result;

  // Sets closed during the run: their exit time lies between the run's first and last clock.
  if (database.OpenAccount(totals.account) == 1 && totals.start_clock.size() == 14 &&
      totals.end_clock.size() == 14) {
    // Read them all at once: a full buffer is read again with twice the room.
    std::vector<TradeRow> rows(kTradePage);
    // Reached only when OpenAccount returns 1 and both clocks hold all 14 characters; otherwise
    // the closed-set figures stay 0.
    int got = 0;
    for (;;) {
      // Each clock is split into its first eight characters, the date, and the remaining six, the
      // time, as the bounds of the query.
      got = database.GetTrades(rows.data(), static_cast<int>(rows.size()), totals.account,
                               totals.start_clock.substr(0, 8), totals.start_clock.substr(8),
                               totals.end_clock.substr(0, 8), totals.end_clock.substr(8));
      // A short read means every row fit; a full buffer may have cut rows off, so it doubles
      // (4096, 8192, ...) and the whole query runs again.
      if (got < static_cast<int>(rows.size())) {
        break;
      }
      rows.resize(rows.size() * 2);
    }
    // Only the first `got` rows are summed; each row's volume counts toward closed_contracts.
    for (int i = 0; i < got; ++i) {
      summary.closed_sets += 1;
      summary.realized_profit += rows[static_cast<std::size_t>(i)].profit;
      summary.fees += rows[static_cast<std::size_t>(i)].fee;
      summary.closed_contracts += rows[static_cast<std::size_t>(i)].volume;
    }
  }
  return summary;
}

void PrintSummary(const RunSummary& summary, std::FILE* out) {
  // Over a brokerage server the brokerage's figures are the server's, not the program's.
  char broker[16] = "-";
  // Unknown figures show "-"; otherwise the sign is always written, as in +2 or -1.
  if (summary.broker_known) {
    std::snprintf(broker, sizeof(broker), "%+d", summary.broker_position);
  }
  std::fprintf(out,
               "--- 요약: 시각 %s, 틱 %" PRIu64
               ", 청산 %d건, 실현손익 %.2f달러, 수수료 %.2f달러, 당일손익 %.0f원, "
               "포지션 %+d, 증권사 포지션 %s, 장애 %" PRIu64 "건, 장부점검 %" PRIu64
               "건, 불일치 %" PRIu64 "건, 중복주문 %" PRIu64 "건\n",
               summary.totals.end_clock.c_str(), summary.totals.ticks, summary.closed_sets,
               summary.realized_profit, summary.fees, summary.day_result_won,
               summary.engine_position, broker, summary.audit.faults_injected,
               summary.audit.book_checks, summary.audit.book_mismatches,
               summary.audit.duplicate_orders);
}

bool WriteSummaryJson(const RunSummary& summary, const std::filesystem::path& file,
                      std::string& error) {
  // The numbers are formatted first into a fixed buffer, and the text fields, which need escaping,
  // are joined around them.
  char numbers[1024];
  const AuditFigures& audit = summary.audit;
  std::snprintf(numbers, sizeof(numbers),
                "  \"ticks\": %" PRIu64
                ",\n  \"closed_sets\": %d,\n  \"realized_profit\": %.2f,\n  \"fees\": %.2f,\n"
                "  \"day_result_won\": %.0f,\n  \"engine_position\": %d,\n"
                "  \"broker_known\": %s,\n  \"broker_position\": %d,\n"
                "  \"faults_injected\": %" PRIu64 ",\n  \"book_checks\": %" PRIu64
                ",\n  \"book_mismatches\": %" PRIu64 ",\n  \"duplicate_orders\": %" PRIu64
                ",\n  \"unsettled_checks\": %" PRIu64 ",\n  \"orders_while_away\": %" PRIu64
                ",\n  \"closed_contracts\": %" PRId64
                ",\n  \"broker_closed_contracts\": %" PRId64 ",\n  \"wall_seconds\": %.3f\n",
                summary.totals.ticks, summary.closed_sets, summary.realized_profit, summary.fees,
                summary.day_result_won, summary.engine_position,
                summary.broker_known ? "true" : "false", summary.broker_position,
                audit.faults_injected, audit.book_checks, audit.book_mismatches,
                audit.duplicate_orders, audit.unsettled_checks, audit.orders_while_away,
                summary.closed_contracts, summary.broker_closed_contracts,
                summary.totals.wall_seconds);
  const std::string text = "{\n  \"account\": \"" + JsonText(summary.totals.account) +
                           "\",\n  \"item\": \"" + JsonText(summary.totals.item_code) +
                           "\",\n  \"start_clock\": \"" + JsonText(summary.totals.start_clock) +
                           "\",\n  \"end_clock\": \"" + JsonText(summary.totals.end_clock) +
                           "\",\n" + numbers + "}\n";
  // The text goes to the path with ".tmp" appended, and only a stream still good after its flush
  // is renamed over the target.
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = "the summary cannot be written to " + file.string();
      return false;
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, file, code);
  // A failed rename adds the file system's own message to the error.
  if (code) {
    error = "the summary cannot be written to " + file.string() + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace trevik
