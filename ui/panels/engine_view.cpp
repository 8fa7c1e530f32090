/*
 * Read-only accessors that turn the engine's records into what the panels display, mostly for slot
 * 0. Numbers are formatted with FormatDecimals and AddThousandsSeparators and returned as QString.
 * AccountRowTexts assembles the account cells, and the set helpers clamp counts and map closed-set
 * ordinals onto the book's ring. The condition helpers copy the signal board into fixed-size
 * arrays in column order. The date helpers use std::chrono to derive the calendar day after slot
 * 0's business date.
 */
#include "ui/panels/engine_view.h"

#include "base/formatting.h"

namespace trevik {

namespace {

QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}

// Every set and count accessor below reads slot 0's book only.
const PositionBook& Book(const TradingEngine& engine) {
  return engine.slot(0).book;
}

}  // namespace

double FeeFactor(const TradingEngine& engine) {
  return FeeRate(engine.login().server_type, engine.settings().fee_ratio);
}

double DayResultAfterCost(const TradingEngine& engine) {
  return engine.day().day_result_after_cost;
}

QString WholeWithSeparators(double value) {
  // Zero decimals first, then separators, so 1234567 becomes "1,234,567".
  std::string text = FormatDecimals(value, 0);
  AddThousandsSeparators(text);
  return FromStd(text);
}

QString FixD(double value, int decimals, bool separators) {
  std::string text = FormatDecimals(value, decimals);
  if (separators) {
    AddThousandsSeparators(text);
  }
  return FromStd(text);
}

QString PriceText(double value, int decimals, int display_code) {
  return FromStd(FormatPrice(value, decimals, display_code));
}

int PriceDecimals(const TradingEngine& engine) {
  return engine.slot(0).instrument.price_decimals;
}

int PriceDisplayCode(const TradingEngine& engine) {
  return engine.slot(0).instrument.price_display_code;
}

std::array<QString, kAccountColumnCount> AccountRowTexts(const TradingEngine& engine) {
  const DayFigures& day = engine.day();
  const ItemSlot& slot = engine.slot(0);
  std::array<QString, kAccountColumnCount> row;
  row[0] = WholeWithSeparators(day.deposit_balance);
  row[1] = WholeWithSeparators(day.realized_profit);
  // Stored fees are scaled by the fee factor only for display; the stored value is not changed.
  row[2] = WholeWithSeparators(day.stored_fees * FeeFactor(engine));
  row[3] = WholeWithSeparators(DayResultAfterCost(engine));
  row[4] = WholeWithSeparators(day.deposit_asset_eval);
  row[5] = WholeWithSeparators(day.orderable_amount);
  // The quantity is an integer, so it goes through to_string and then separators, for example
  // 12000 becomes "12,000".
  std::string quantity = std::to_string(slot.position.orderable_quantity);
  AddThousandsSeparators(quantity);
  row[6] = FromStd(quantity);
  row[7] = QStringLiteral("KRW");
  // Column 9 is set only in position phase 3 with a buy or sell side; otherwise it stays empty, as
  // column 8 always does.
  if (slot.orders.position_phase == 3) {
    if (slot.position.side == kSideBuy) {
      row[9] = QStringLiteral("매수진입 접수");
    } else if (slot.position.side == kSideSell) {
      row[9] = QStringLiteral("매도진입 접수");
    }
  }
  return row;
}

int OpenSetCount(const TradingEngine& engine) {
  const int count = Book(engine).open_count;
  // Clamps to the range 0 to kMaxOpenSets, so callers can loop while index < count without running
  // past open_sets. A count of -1 reads as 0.
  return count < 0 ? 0 : (count > kMaxOpenSets ? kMaxOpenSets : count);
}

const PositionSet& OpenSet(const TradingEngine& engine, int index) {
  return Book(engine).open_sets[index];
}

int ClosedSetCount(const TradingEngine& engine) {
  const int count = Book(engine).closed_count;
  // Only the lower bound is clamped: the count covers every set ever closed and can exceed
  // kMaxClosedSets.
  return count < 0 ? 0 : count;
}

bool ClosedSetKept(const TradingEngine& engine, int ordinal) {
  const int count = ClosedSetCount(engine);
  // Only the newest kMaxClosedSets ordinals are kept. If kMaxClosedSets were 20 and the count 25,
  // ordinals 5 to 24 pass and 0 to 4 fail.
  return ordinal >= 0 && ordinal < count && ordinal >= count - kMaxClosedSets;
}

const PositionSet& ClosedSet(const TradingEngine& engine, int ordinal) {
  // The book keeps its closed sets in a ring of kMaxClosedSets places.
  return Book(engine).closed_sets[ordinal % kMaxClosedSets];
}

QString LastBuySignalText(const TradingEngine& engine) {
  return QString::fromUtf8(engine.signals().last_buy_signal_price);
}

QString LastSellSignalText(const TradingEngine& engine) {
  return QString::fromUtf8(engine.signals().last_sell_signal_price);
}

QString LastExitSignalText(const TradingEngine& engine) {
  return QString::fromUtf8(engine.signals().last_exit_signal_price);
}

const Candle& Brick(const TradingEngine& engine, int index) {
  return engine.slot(0).chart.base.candles[index];
}

const Candle& CompletedTrendCandle(const TradingEngine& engine) {
  return engine.slot(0).chart.trend.candles[1];
}

std::array<std::int32_t, kEntryMarkCount> EntryConditionResults(const TradingEngine& engine) {
  const SignalBoard& board = engine.signals();
  // Value-initialised, so any place the loops do not write reads 0.
  std::array<std::int32_t, kEntryMarkCount> results{};
  // Trading time, re-entry wait and add-on permission, then the three style signals.
  for (int i = 0; i < kEntryCheckCount; ++i) {
    results[static_cast<std::size_t>(i)] = board.entry_checks[i];
  }
  // The three style signals follow the kEntryCheckCount checks; the loops assume kEntryMarkCount
  // equals kEntryCheckCount + 3.
  for (int i = 0; i < 3; ++i) {
    results[static_cast<std::size_t>(kEntryCheckCount + i)] = board.entry_signals[i];
  }
  return results;
}

std::array<std::int32_t, kExitMarkCount> ExitConditionResults(const TradingEngine& engine) {
  // The board keeps the exit results in the order of the columns.
  const SignalBoard& board = engine.signals();
  std::array<std::int32_t, kExitMarkCount> results{};
  for (int column = 0; column < kExitMarkCount; ++column) {
    results[static_cast<std::size_t>(column)] = board.exit_results[column];
  }
  return results;
}

std::int64_t EntryEvaluationCount(const TradingEngine& engine) {
  return engine.signals().entry_evaluations;
}

std::int64_t ExitEvaluationCount(const TradingEngine& engine) {
  return engine.signals().exit_evaluations;
}

}  // namespace trevik

#include <chrono>
#include <cstdio>

namespace trevik {

std::string BusinessDate(const TradingEngine& engine) {
  return std::string(engine.slot(0).identity.business_date);
}

std::string DayAfter(const std::string& yyyymmdd) {
  // Accepts only exactly eight digits, so the stoi calls below always get digits; "" or text with
  // dashes returns "".
  if (yyyymmdd.size() != 8 || yyyymmdd.find_first_not_of("0123456789") != std::string::npos) {
    return std::string();
  }
  const int year = std::stoi(yyyymmdd.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(yyyymmdd.substr(4, 2)));
  const unsigned day = static_cast<unsigned>(std::stoi(yyyymmdd.substr(6, 2)));
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                         std::chrono::day{day}};
  // Catches eight-digit texts that are no calendar date, such as month 13 or day 30 of February,
  // and returns "".
  if (!date.ok()) {
    return std::string();
  }
  // Adding a day through sys_days carries month-ends into the next month and year-ends into the
  // next year, leap days included.
  const std::chrono::year_month_day next{std::chrono::sys_days{date} + std::chrono::days{1}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(next.year()),
                static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
  return std::string(text, 8);
}

std::string NextBusinessDate(const TradingEngine& engine) {
  // An empty or malformed business date gives "".
  return DayAfter(BusinessDate(engine));
}

}  // namespace trevik
