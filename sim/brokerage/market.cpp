// The market room: the items' trade streams (generated or replayed), the clock, the live feed.
#include "sim/sim_brokerage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "sim/brokerage/item_market.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// The generated market's spread follows its activity, looked up once per quarter hour.
constexpr std::int64_t kSpreadBlockSeconds = 900;

// A number of units of the last of `decimals` decimals as a decimal text: its digits with the
// point put in, "0." and zeros before them when it is below one. Empty when the text and its
// zero do not fit in `size`. Returns the length.
std::size_t WriteScaled(std::int64_t value, std::size_t decimals, char* out, std::size_t size) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  // Digits left of the point; at least one, a leading zero, when the value has no more digits than
  // decimals. With value 12345 and 2 decimals the text is "123.45"; with value 5 and 3 decimals it
  // is "0.005".
  const std::size_t whole = count > decimals ? count - decimals : 1;
  // Room is needed for the whole digits, the decimals, the point and the terminator.
  if (whole + decimals + 2 > size) {
    out[0] = '\0';
    return 0;
  }
  std::size_t length = 0;
  if (count > decimals) {
    std::memcpy(out, digits, whole);
    length = whole;
  } else {
    out[length++] = '0';
  }
  if (decimals > 0) {
    out[length++] = '.';
    const std::size_t shown = std::min(count, decimals);
    // Zeros pad the gap between the point and the digits when the value has fewer digits than
    // decimals.
    std::memset(out + length, '0', decimals - shown);
    std::memcpy(out + length + decimals - shown, end - shown, shown);
    length += decimals;
  }
  out[length] = '\0';
  return length;
}

}  // namespace

// Runs its set-up only on an item's first use. The replayed main item gets a history built from
// the generator; any other item gets a generator started the history span before origin_. It then
// catches up either by exactly `exact_count` trades or by every trade up to now_, consuming them
// with live false, so no feed events go out and no orders are matched.
void SimBrokerage::Activate(std::size_t index, std::uint64_t exact_count, bool exact) {
  ItemMarket& item = items_[index];
  if (item.active) {
    return;
  }
  item.active = true;
  item.history = std::make_unique<ChartHistory>(options_.history_trades, options_.history_minutes);
  const std::int64_t history_span =
      static_cast<std::int64_t>(options_.history_days) * kSecondsPerDay;
  if (index == main_item_ && replay_.trades != 0) {
    item.replay = true;
    if (options_.live_from.empty()) {
      // A generated history that ends at the price of the first trade of the file.
      const SimTick first = replay_.first;
      std::int32_t last_price = 0;
      {
        MarketGenerator pass(*item.product, options_.seed, first.time - history_span,
                             options_.tick_rate);
        for (SimTick t = pass.Next(); t.time < first.time; t = pass.Next()) {
          last_price = t.price;
        }
      }
      // When no generated trade comes before the file's first trade, the item starts with no
      // history.
      if (last_price > 0) {
        MarketGenerator pass(*item.product, options_.seed, first.time - history_span,
                             options_.tick_rate);
        const std::int32_t shift = first.price - last_price;
        for (SimTick t = pass.Next(); t.time < first.time; t = pass.Next()) {
          t.price = std::max(1, t.price + shift);
          item.history->Add(t);
          item.quote = QuoteOfTrade(t, item.has_last ? item.last.price : 0, item.at_ask,
                                    options_.spread_ticks);
          item.last = t;
          item.has_last = true;
        }
      }
    }
  } else {
    item.generator = std::make_unique<MarketGenerator>(*item.product, options_.seed,
                                                       origin_ - history_span, options_.tick_rate);
  }
  // The exact count ignores the clock and stops early only when the stream runs out.
  if (exact) {
    for (std::uint64_t i = 0; i < exact_count && Peek(index); ++i) {
      Consume(index, false);
    }
  } else {
    while (Peek(index) && item.peek.time <= now_) {
      Consume(index, false);
    }
  }
}

bool SimBrokerage::ReplayNext(SimTick& tick) {
  std::string error;
  // The reader is opened on first need; the error text is not used.
  if (!replay_reader_) {
    replay_reader_ = TickFileReader::Open(options_.tick_file, items_[main_item_].product->tick_size,
                                          error, TickFileReader::kSmallReads);
  }
  if (replay_reader_ && replay_reader_->Next(tick)) {
    return true;
  }
  // The file was checked whole at the start; one changed since ends the replay where it
  // stops reading.
  replay_.trades = items_[main_item_].replay_taken;
  return false;
}

// Keeps a one-trade lookahead in `peek`; `has_peek` holds it until Consume takes it, so repeated
// calls fetch nothing new. A replay stops once `replay_taken` reaches the counted trades.
bool SimBrokerage::Peek(std::size_t index) {
  ItemMarket& item = items_[index];
  if (item.has_peek) {
    return true;
  }
  if (item.replay) {
    if (item.replay_taken >= replay_.trades || !ReplayNext(item.peek)) {
      return false;
    }
    ++item.replay_taken;
  } else {
    item.peek = item.generator->Next();
  }
  item.has_peek = true;
  return true;
}

std::int32_t SimBrokerage::GeneratedSpreadAt(ItemMarket& item, std::int64_t time) const {
  // Spread is cached per 900-second block and activity is sampled at the block's start: time 1000
  // is block 1, sampled at 900. FloorDiv puts negative times in the lower block.
  const std::int64_t block = FloorDiv(time, kSpreadBlockSeconds);
  if (block != item.spread_block) {
    item.spread_block = block;
    item.spread = GeneratedSpread(options_.spread_ticks,
                                  SimActivity(*item.product, block * kSpreadBlockSeconds));
  }
  return item.spread;
}

bool SimBrokerage::ClosedBetween(const SimProduct& product, std::int64_t from, std::int64_t to) {
  // Sessions close for at least three quarters of an hour, on quarter hours.
  if (to - from < kSpreadBlockSeconds) {
    return false;
  }
  for (std::int64_t t = from + 300; t < to; t += 300) {
    if (!SimMarketOpen(product, t)) {
      return true;
    }
  }
  return false;
}

// Takes the peeked trade into history, marks it opening when a closed stretch lay since the last
// trade, and rebuilds the quote: a replay uses the fixed spread, a generated market the activity
// spread. `volume_left` is reset to the trade's volume for MatchOrders. With live false it stops
// after this bookkeeping.
void SimBrokerage::Consume(std::size_t index, bool live) {
  ItemMarket& item = items_[index];
  const SimTick tick = item.peek;
  item.has_peek = false;
  item.history->Add(tick);
  item.opening = item.has_last && options_.market_hours &&
                 ClosedBetween(*item.product, item.last.time, tick.time);
  item.quote =
      QuoteOfTrade(tick, item.has_last ? item.last.price : 0, item.at_ask,
                   item.replay ? options_.spread_ticks : GeneratedSpreadAt(item, tick.time));
  item.volume_left = tick.volume;
  item.last = tick;
  item.has_last = true;
  ++item.consumed;
  if (!live) {
    return;
  }
  if (connected_ && item.feed_on) {
    const std::int64_t day = FloorDiv(tick.time, kSecondsPerDay);
    // The date text is formatted only when the trade falls on a new day; later trades reuse it.
    if (day != formatted_day_) {
      char clock[16];
      FormatCivil(day * kSecondsPerDay, clock);
      std::memcpy(formatted_date_, clock, 8);
      formatted_day_ = day;
    }
    const std::int64_t in_day = tick.time - day * kSecondsPerDay;
    // An in-day time of 34215 seconds gives 9, 30 and 15, written as "093015".
    const std::int64_t parts[3] = {in_day / 3600, in_day / 60 % 60, in_day % 60};
    // The trade's record is written in its place in the queue (a slot of zeros); the book's,
    // when it goes out too, is the same record with the best bid and ask.
    SimRealRecord book_record;
    queue_.Emplace(tick.time, [&](PendingEvent& event) {
      event.kind = EventKind::kReal;
      event.item = index;
      // Each record is stamped with the current session, tying it to the connection it was queued
      // on.
      event.session = session_;
      SimRealRecord& real = event.real;
      std::memcpy(real.date, formatted_date_, 8);
      real.date_size = 8;
      for (std::size_t i = 0; i < 3; ++i) {
        real.time[2 * i] = static_cast<char>('0' + parts[i] / 10);
        real.time[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
      }
      real.time_size = 6;
      real.price_size = WritePrice(*item.product, tick.price, real.price, sizeof real.price);
      if (options_.quote_book_feed) {
        book_record = real;
      }
    });
    if (options_.quote_book_feed) {
      queue_.Emplace(tick.time, [&](PendingEvent& event) {
        event.kind = EventKind::kReal;
        event.item = index;
        event.session = session_;
        SimRealRecord& real = event.real;
        real = book_record;
        real.book = true;
        real.bid_size = WritePrice(*item.product, item.quote.bid, real.bid, sizeof real.bid);
        real.ask_size = WritePrice(*item.product, item.quote.ask, real.ask, sizeof real.ask);
      });
    }
    // The size is published with release ordering only after both records are in the queue.
    queued_.store(queue_.size(), std::memory_order_release);
  }
  // Matching runs for every live trade, whether or not feed records went out.
  MatchOrders(index);
}

void SimBrokerage::AfterClockMoved() {
  // The order matters: the board sees the new clock, a held balance due by now goes out, a new
  // business day starts the account's day, then state is saved. Unsaved changes force a save;
  // otherwise one is made every `market_save_interval` seconds.
  board_.Arrive(now_);
  if (held_balance_ != nullptr && now_ >= held_until_) {
    ReleaseHeldBalance(now_);
  }
  const std::int64_t day = BusinessDay(now_);
  if (day != account_.business_day) {
    account_.StartDay(day);
    state_dirty_ = true;
  }
  if (state_dirty_) {
    SaveState(true);
  } else if (now_ - last_saved_ >= options_.market_save_interval) {
    SaveState(false);
  }
}

void SimBrokerage::AdvanceLocked(std::int64_t civil_seconds) {
  // The clock never moves back; an earlier time is ignored.
  if (civil_seconds < now_) {
    return;
  }
  // A limit one past the target takes trades at the target second too, since only times below the
  // limit are taken; passing the item count skips no item.
  ConsumeTradesBefore(civil_seconds + 1, items_.size());
  now_ = civil_seconds;
  AfterClockMoved();
}

// Each round takes the earliest peeked trade below the limit across all active items, and the
// strict comparison keeps the lower index on equal times. The clock is moved to each trade before
// Consume, so fills and events see its time.
void SimBrokerage::ConsumeTradesBefore(std::int64_t limit, std::size_t skip) {
  // In time order across the active items, an earlier item first on equal times.
  for (;;) {
    std::size_t next = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (i != skip && items_[i].active && Peek(i) && items_[i].peek.time < limit &&
          (next == items_.size() || items_[i].peek.time < items_[next].peek.time)) {
        next = i;
      }
    }
    if (next == items_.size()) {
      return;
    }
    // The maximum keeps the clock from going back when a trade is older than now_.
    now_ = std::max(now_, items_[next].peek.time);
    Consume(next, true);
  }
}

void SimBrokerage::AdvanceTo(std::int64_t civil_seconds) {
  const std::lock_guard lock(mutex_);
  AdvanceLocked(civil_seconds);
}

bool SimBrokerage::AdvanceTo(std::string_view clock14) {
  std::int64_t seconds = 0;
  if (!CivilSecondsOf(clock14, seconds)) {
    return false;
  }
  AdvanceTo(seconds);
  return true;
}

// Steps the main item by exactly one trade and returns false with nothing changed once its stream
// is spent. Other items' trades strictly before it go first; those at the same second stay for
// later.
bool SimBrokerage::NextTick() {
  const std::lock_guard lock(mutex_);
  if (!Peek(main_item_)) {
    return false;
  }
  // The trade's time is raised to the clock when it lies behind it.
  const std::int64_t time = std::max(now_, items_[main_item_].peek.time);
  ConsumeTradesBefore(time, main_item_);  // other items' trades before this one first
  now_ = time;
  Consume(main_item_, true);
  AfterClockMoved();
  return true;
}

std::int64_t SimBrokerage::Now() const {
  const std::lock_guard lock(mutex_);
  return now_;
}

std::string SimBrokerage::ClockText() const {
  return CivilText(Now());
}

std::string SimBrokerage::NextTickClock() const {
  std::int64_t seconds = 0;
  return NextTickTime(seconds) ? CivilText(seconds) : std::string();
}

bool SimBrokerage::NextTickTime(std::int64_t& civil_seconds) const {
  const std::lock_guard lock(mutex_);
  // Peek may fetch a trade into the lookahead, so const is cast away; nothing is consumed.
  auto& self = const_cast<SimBrokerage&>(*this);
  if (!self.Peek(main_item_)) {
    return false;
  }
  civil_seconds = std::max(now_, items_[main_item_].peek.time);
  return true;
}

bool SimBrokerage::AtEnd() const {
  const std::lock_guard lock(mutex_);
  const ItemMarket& item = items_[main_item_];
  // True only for a replayed main item with no lookahead left and every counted trade taken; a
  // generated market never ends.
  return item.replay && !item.has_peek && item.replay_taken >= replay_.trades;
}

std::string SimBrokerage::MainItem() const {
  return items_[main_item_].code;
}

std::uint64_t SimBrokerage::TradesSent() const {
  const std::lock_guard lock(mutex_);
  return trades_sent_;
}

std::int64_t SimBrokerage::ContractsClosed() const {
  const std::lock_guard lock(mutex_);
  return contracts_closed_;
}

std::size_t SimBrokerage::QueuedEvents() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

// Caches the scale and the units per tick for the last product written. With tick size 0.25 and 2
// decimals the scale is 100 and a tick is 25 units, so 401 ticks become 10025 and are written
// "100.25".
std::size_t SimBrokerage::WritePrice(const SimProduct& product, std::int32_t price_ticks, char* out,
                                     std::size_t size) const {
  // Whole numbers only: a price of whole ticks is exact in units of its last decimal.
  if (&product != price_product_) {
    std::int64_t scale = 1;
    for (std::int32_t i = 0; i < product.decimals; ++i) {
      scale *= 10;
    }
    price_scale_ = scale;
    price_units_ = std::llround(product.tick_size * static_cast<double>(scale));
    price_product_ = &product;
  }
  const std::int64_t scale = price_scale_;
  const std::int64_t value = static_cast<std::int64_t>(price_ticks) * price_units_;
  // Non-negative values with non-negative decimals go through WriteScaled; others are written here
  // as a whole part and the remainder's digits.
  if (value >= 0 && product.decimals >= 0) {
    return WriteScaled(value, static_cast<std::size_t>(product.decimals), out, size);
  }
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value / scale);
  std::size_t length = static_cast<std::size_t>(end - digits);
  // An empty text with length 0 when the digits, the point, the decimals and the terminator do not
  // fit.
  if (error != std::errc{} || length + static_cast<std::size_t>(product.decimals) + 2 > size) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, digits, length);
  if (product.decimals > 0) {
    out[length++] = '.';
    std::int64_t fraction = value % scale;
    for (std::int32_t i = product.decimals - 1; i >= 0; --i) {
      out[length + static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    length += static_cast<std::size_t>(product.decimals);
  }
  out[length] = '\0';
  return length;
}

std::string SimBrokerage::PriceText(const SimProduct& product, std::int32_t price_ticks) const {
  char text[32];
  WritePrice(product, price_ticks, text, sizeof text);
  return text;
}

double SimBrokerage::LastPrice(std::string_view item_code) const {
  const std::lock_guard lock(mutex_);
  const std::size_t index = ItemIndex(item_code);
  if (index >= items_.size() || !items_[index].has_last) {
    return 0.0;
  }
  // Unknown items and items with no trade give 0.0; a price is its ticks times the tick size.
  return items_[index].last.price * items_[index].product->tick_size;
}

}  // namespace trevik
