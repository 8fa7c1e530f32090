/*
 * Reads the account's stored closed trades from `from` onward, keeps those of one item (at most
 * kMaxChartTrades), and caches the result under the item, `from` and the closed-set count. The
 * store is read again only when one of these changes. AddStoredTradeMarkers then adds each stored
 * trade's entry and exit to a snapshot, skipping trades the book still holds as closed sets, since
 * FillChartSnapshot marks those already. OldestCandleTime supplies the usual `from`: the key of
 * the snapshot's oldest trend candle.
 */
#include "ui/chart/chart_trades.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/item_slot.h"
#include "persistence/trade_database.h"

namespace trevik {
namespace {

// A stored time is YYYYMMDDHHMMSS: 14 characters.
void CopyTime(const char* from, char (&to)[kSetTimeSize]) {
  // %.14s reads at most 14 characters of the source, and snprintf always terminates within the
  // destination's size.
  std::snprintf(to, sizeof to, "%.14s", from);
}

bool SameSet(const ChartTrade& trade, const PositionSet& set) {
  // A stored trade and a book set count as the same when their entry time, exit time and exit
  // price all match.
  return std::strncmp(trade.in_time, set.in_time, kSetTimeSize) == 0 &&
         std::strncmp(trade.out_time, set.out_time, kSetTimeSize) == 0 &&
         trade.out_price == set.out_cheprice;
}

void Mark(ChartSnapshot& out, const char* time, double price, bool entry, std::int32_t side) {
  if (out.marker_count >= kMaxChartMarkers || price <= 0.0) {
    return;
  }
  // Fills before the oldest kept candle, or in a series without times, get no marker.
  const int candle = CandleAtTime(out.trend, std::string_view(time, strnlen(time, kSetTimeSize)));
  if (candle >= 0) {
    out.markers[out.marker_count++] = ChartMarker{candle, price, entry, side};
  }
}

}  // namespace

bool ChartTradeHistory::Follow(CTradeDataBase& store, std::string_view account,
                               std::string_view item_code, std::string_view from,
                               std::int32_t closed_count) {
  // An unchanged key keeps the earlier trades and skips the store entirely.
  if (item_code == item_code_ && from == from_ && closed_count == closed_count_) {
    return true;
  }
  // An empty `from` (as OldestCandleTime gives for a snapshot without keys) clears the trades. The
  // cache key is left as it was, so the next call tries again.
  if (from.size() != 14) {
    count_ = 0;
    return true;
  }
  // Every set of the account closed since `from`; the item is chosen here.
  std::vector<TradeRow> rows(kMaxChartTrades * 4);
  int got = 0;
  for (;;) {
    // The all-nines date and time serve as an end bound above any stored time.
    got = store.GetTrades(rows.data(), static_cast<int>(rows.size()), account, from.substr(0, 8),
                          from.substr(8), "99999999", "999999");
    // A read that fills the buffer may have been cut off, so the buffer doubles and the read
    // repeats until fewer rows come back than there is room for.
    if (got < static_cast<int>(rows.size())) {
      break;
    }
    rows.resize(rows.size() * 2);
  }
  // Returning false leaves both the trades and the cache key untouched, so the read is retried on
  // the next call.
  if (got == 0 && store.AccountNumber().empty()) {
    return false;  // no account open yet: nothing could be read
  }
  std::vector<const TradeRow*> of_item;
  for (int i = 0; i < got; ++i) {
    if (item_code == rows[static_cast<std::size_t>(i)].code) {
      of_item.push_back(&rows[static_cast<std::size_t>(i)]);
    }
  }
  // Only the last kMaxChartTrades rows of the item, in the order the store returned them, are
  // kept, so trades_ cannot overflow. For example, 250 rows give first = 50.
  const std::size_t first = of_item.size() > static_cast<std::size_t>(kMaxChartTrades)
                                ? of_item.size() - kMaxChartTrades
                                : 0;
  count_ = 0;
  for (std::size_t i = first; i < of_item.size(); ++i) {
    const TradeRow& row = *of_item[i];
    ChartTrade& trade = trades_[count_++];
    CopyTime(row.in_time, trade.in_time);
    CopyTime(row.out_time, trade.out_time);
    trade.in_price = row.in_price;
    trade.out_price = row.out_price;
    trade.side = row.side;
  }
  // The cache key is stored only after a completed read.
  item_code_ = item_code;
  from_ = from;
  closed_count_ = closed_count;
  return true;
}

void AddStoredTradeMarkers(std::span<const ChartTrade> trades, const PositionBook& book,
                           ChartSnapshot& out) {
  const int closed_kept = std::min(book.closed_count, kMaxClosedSets);
  for (const ChartTrade& trade : trades) {
    // A trade that is still a closed set in the book was already marked by FillChartSnapshot, so
    // it is skipped to avoid a double mark.
    const bool in_book =
        std::any_of(book.closed_sets, book.closed_sets + closed_kept,
                    [&trade](const PositionSet& set) { return SameSet(trade, set); });
    if (in_book) {
      continue;
    }
    Mark(out, trade.in_time, trade.in_price, true, trade.side);
    Mark(out, trade.out_time, trade.out_price, false, trade.side);
  }
}

std::string_view OldestCandleTime(const ChartSnapshot& snapshot) {
  // The series runs oldest first, so the first non-empty key belongs to the oldest filed candle.
  // The returned view points into the snapshot and is valid only as long as the snapshot is.
  for (int i = 0; i < snapshot.trend.count; ++i) {
    const char* key = snapshot.trend.candles[i].time_key;
    if (key[0] != '\0') {
      return std::string_view(key, strnlen(key, sizeof snapshot.trend.candles[i].time_key));
    }
  }
  return {};
}

}  // namespace trevik
