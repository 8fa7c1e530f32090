#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/tick.h"

namespace trevik {

// One candle of a history page; prices in ticks.
struct SimCandle {
  std::int64_t start;  // civil seconds: the minute the candle begins, or its first trade
  std::int32_t open;
  std::int32_t high;
  std::int32_t low;
  std::int32_t close;
  std::int64_t volume;
};

// A page: candles newest first (element 0 is the newest, on a first page the forming candle)
// and the key of the next, older page ("" when no older candle is kept).
struct SimPage {
  std::vector<SimCandle> candles;
  std::string next_key;
};

// The recent trades of one item, kept to answer chart history: the last trades one by one
// (for tick candles) and one-minute bars (for minute candles), both in rings of fixed size.
class ChartHistory {
 public:
  ChartHistory(std::size_t tick_capacity, std::size_t minute_capacity);

  void Add(const SimTick& tick);

  // Candles of `period` minutes, aligned to the start of the day when the period divides it.
  // `key` "" asks for the newest page, otherwise the key of the page before; `end_day` (days
  // since 1970, or -1 for no limit) drops candles that begin after that day.
  SimPage MinutePage(std::int32_t period, std::size_t rows, const std::string& key,
                     std::int64_t end_day) const;
  // Candles of `period` trades, counted from the first trade of the stream.
  SimPage TickPage(std::int32_t period, std::size_t rows, const std::string& key,
                   std::int64_t end_day) const;

  std::uint64_t trades() const { return trades_; }

 private:
  struct Minute {
    std::int64_t minute;  // civil seconds / 60
    SimCandle bar;
  };

  std::vector<SimTick> ticks_;   // ring
  std::vector<Minute> minutes_;  // ring
  std::uint64_t trades_ = 0;
  std::uint64_t minute_count_ = 0;
  // Where the rings go on, kept so that adding a trade divides nothing: trades_ and
  // minute_count_ - 1 modulo the rings' sizes.
  std::size_t next_tick_slot_ = 0;
  std::size_t last_minute_slot_ = 0;
};

}  // namespace trevik
