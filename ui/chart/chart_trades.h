#pragma once

// The day's closed sets as the chart shows them: read from the trade store, so the chart marks
// every trade of the kept candles, not only the sets of the position now held (the book
// forgets its closed sets when the position is flat). Plain data and the store, no Qt.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "persistence/position_set.h"
#include "ui/chart/chart_snapshot.h"

namespace trevik {

class CTradeDataBase;
struct PositionBook;

struct ChartTrade {
  char in_time[kSetTimeSize];
  char out_time[kSetTimeSize];
  double in_price;
  double out_price;
  std::int32_t side;  // the entry side: 1 sell, 2 buy
};

class ChartTradeHistory {
 public:
  // Reads the sets of `account` in `item_code` closed at or after `from` (YYYYMMDDHHMMSS),
  // when the item, `from` or the closed-set count differ from the last read. False when the
  // store could not be read (the trades read before stay).
  bool Follow(CTradeDataBase& store, std::string_view account, std::string_view item_code,
              std::string_view from, std::int32_t closed_count);

  std::span<const ChartTrade> trades() const { return {trades_, static_cast<std::size_t>(count_)}; }

 private:
  ChartTrade trades_[kMaxChartTrades] = {};
  int count_ = 0;
  std::string item_code_;
  std::string from_;
  std::int32_t closed_count_ = -1;
};

// Adds the entry and exit of each stored trade to the snapshot's markers, on the candles they
// fall in; a trade that is also a closed set of the book (already marked) is left out.
void AddStoredTradeMarkers(std::span<const ChartTrade> trades, const PositionBook& book,
                           ChartSnapshot& out);

// The time of the oldest trend candle of a snapshot ("" when it has none).
std::string_view OldestCandleTime(const ChartSnapshot& snapshot);

}  // namespace trevik
