/*
 * Keeps recent trades in a fixed ring of ticks and one-minute candles in another ring, and serves
 * pages of candles newest first. Pages are either N-minute groups built from the minute ring or
 * N-trade groups built from the tick ring. A trade extends the last minute candle only when it
 * falls in that same minute; any other minute starts a new candle. Each full page returns a key
 * naming the group where the next page begins. Groups whose first minutes or trades have left a
 * ring are never served.
 */
#include "sim/chart_history.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "sim/civil_time.h"

namespace trevik {
namespace {

// Keys name the group (candle number) where the next page begins: "M<n>" or "T<n>".
bool ParseKey(const std::string& key, char kind, std::int64_t& group) {
  if (key.size() < 2 || key[0] != kind) {
    return false;
  }
  const char* end = key.data() + key.size();
  const auto [ptr, error] = std::from_chars(key.data() + 1, end, group);
  return error == std::errc{} && ptr == end;
}

void Merge(SimCandle& into, const SimCandle& older) {
  // `older` happened before everything in `into`.
  into.open = older.open;
  into.start = older.start;
  into.high = std::max(into.high, older.high);
  into.low = std::min(into.low, older.low);
  into.volume += older.volume;
}

// A page's continuation key: the kind letter and the number of the next group. Written
// with to_chars into one buffer (gcc 12 at -O3 warns falsely on "M" + std::to_string).
template <typename Whole>
std::string ContinuationKey(char kind, Whole group) {
  char text[24];
  text[0] = kind;
  const auto [end, error] = std::to_chars(text + 1, text + sizeof text, group);
  // On failure only the letter is returned, which ParseKey rejects because it needs at least two
  // characters.
  return error == std::errc{} ? std::string(text, end) : std::string(1, kind);
}

}  // namespace

// Capacities are raised to at least 1, so the ring modulo never divides by zero.
ChartHistory::ChartHistory(std::size_t tick_capacity, std::size_t minute_capacity)
    : ticks_(std::max<std::size_t>(1, tick_capacity)),
      minutes_(std::max<std::size_t>(1, minute_capacity)) {}

void ChartHistory::Add(const SimTick& tick) {
  ticks_[next_tick_slot_] = tick;
  next_tick_slot_ = next_tick_slot_ + 1 == ticks_.size() ? 0 : next_tick_slot_ + 1;
  ++trades_;
  const std::int64_t minute = FloorDiv(tick.time, 60);
  if (minute_count_ > 0) {
    Minute& last = minutes_[last_minute_slot_];
    if (last.minute == minute) {
      last.bar.close = tick.price;
      last.bar.high = std::max(last.bar.high, tick.price);
      last.bar.low = std::min(last.bar.low, tick.price);
      last.bar.volume += tick.volume;
      return;
    }
  }
  // The first candle goes where last_minute_slot_ already points; each later one moves one slot
  // on, wrapping, over the oldest.
  if (minute_count_ > 0) {
    last_minute_slot_ = last_minute_slot_ + 1 == minutes_.size() ? 0 : last_minute_slot_ + 1;
  }
  minutes_[last_minute_slot_] = Minute{
      minute, SimCandle{minute * 60, tick.price, tick.price, tick.price, tick.price, tick.volume}};
  ++minute_count_;
}

SimPage ChartHistory::MinutePage(std::int32_t period, std::size_t rows, const std::string& key,
                                 std::int64_t end_day) const {
  SimPage page;
  if (period < 1 || rows == 0 || minute_count_ == 0) {
    return page;
  }
  const std::uint64_t kept = std::min<std::uint64_t>(minute_count_, minutes_.size());
  // oldest is the running index of the oldest minute still kept.
  const std::uint64_t oldest = minute_count_ - kept;
  // A group whose first minutes fell out of the ring is incomplete and not served.
  const std::int64_t oldest_minute = minutes_[oldest % minutes_.size()].minute;
  // Once the ring has overflowed, the oldest group may be partial, so the first full group is
  // rounded up. Period 5 and oldest minute 12 give group 3 (minutes 15 to 19).
  const std::int64_t first_full_group = minute_count_ > minutes_.size()
                                            ? FloorDiv(oldest_minute + period - 1, period)
                                            : FloorDiv(oldest_minute, period);
  std::int64_t limit_group = INT64_MAX;  // serve groups up to this one
  if (!key.empty() && (!ParseKey(key, 'M', limit_group))) {
    return page;
  }
  if (end_day >= 0) {
    // This is the group holding end_day's last minute: end_day 0 and period 60 give 1439 / 60 =
    // 23.
    limit_group = std::min(limit_group, FloorDiv((end_day + 1) * 1440 - 1, period));
  }
  page.candles.reserve(rows);
  std::int64_t current_group = INT64_MIN;
  // Walks from the newest minute to the oldest. Groups above the limit are skipped, and the walk
  // stops at the first group below the first full one.
  for (std::uint64_t i = minute_count_; i-- > oldest;) {
    const Minute& m = minutes_[i % minutes_.size()];
    const std::int64_t group = FloorDiv(m.minute, period);
    if (group > limit_group) {
      continue;
    }
    if (group < first_full_group) {
      break;
    }
    if (group != current_group) {
      if (page.candles.size() == rows) {
        // The key names the group not yet served, so the next page begins with it.
        page.next_key = ContinuationKey('M', group);
        return page;
      }
      page.candles.push_back(m.bar);
      page.candles.back().start = group * period * 60;
      current_group = group;
    } else {
      SimCandle older = m.bar;
      // Setting the group's start before Merge keeps the candle's start on the group boundary,
      // since Merge copies the older start.
      older.start = group * period * 60;
      Merge(page.candles.back(), older);
    }
  }
  return page;
}

SimPage ChartHistory::TickPage(std::int32_t period, std::size_t rows, const std::string& key,
                               std::int64_t end_day) const {
  SimPage page;
  if (period < 1 || rows == 0 || trades_ == 0) {
    return page;
  }
  const std::uint64_t n = static_cast<std::uint64_t>(period);
  const std::uint64_t kept = std::min<std::uint64_t>(trades_, ticks_.size());
  const std::uint64_t oldest = trades_ - kept;
  // Group g covers trade numbers g*n to g*n+n-1, counted from the first trade ever. With 250
  // trades, a ring of 100 and n 30: oldest is 150, the first full group is 5 and the newest is 8
  // (trades 240 to 249, still filling, yet served).
  const std::uint64_t first_full_group = (oldest + n - 1) / n;
  std::uint64_t group = (trades_ - 1) / n;
  if (!key.empty()) {
    std::int64_t from = 0;
    if (!ParseKey(key, 'T', from) || from < 0) {
      return page;
    }
    // A key can only move the start back, never past the newest group.
    group = std::min(group, static_cast<std::uint64_t>(from));
  }
  page.candles.reserve(rows);
  for (;;) {
    if (group < first_full_group) {
      return page;
    }
    if (page.candles.size() == rows) {
      page.next_key = ContinuationKey('T', group);
      return page;
    }
    const std::uint64_t begin = group * n;
    const std::uint64_t end = std::min(trades_, begin + n);
    const SimTick& first = ticks_[begin % ticks_.size()];
    // Groups whose first trade falls after end_day are skipped, but the walk goes on to older
    // groups.
    if (end_day < 0 || FloorDiv(first.time, kSecondsPerDay) <= end_day) {
      SimCandle candle{first.time, first.price, first.price, first.price, first.price, 0};
      for (std::uint64_t i = begin; i < end; ++i) {
        const SimTick& t = ticks_[i % ticks_.size()];
        candle.high = std::max(candle.high, t.price);
        candle.low = std::min(candle.low, t.price);
        candle.close = t.price;
        candle.volume += t.volume;
      }
      page.candles.push_back(candle);
    }
    // Group 0 ends the walk, so the unsigned group never wraps below zero.
    if (group == 0) {
      return page;
    }
    --group;
  }
}

}  // namespace trevik
