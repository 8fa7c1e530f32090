/*
 * Arithmetic and bookkeeping over one item slot: queries on the pending-set markers and open
 * quantities, volume-weighted fills, dollar valuation from ticks, exit-order setup, and moving
 * sets from the open array to the closed ring. Open set n sits at open_sets[n-1], so removing a
 * set shifts the later sets down and renumbers them. Closed sets go into a ring indexed by
 * closed_count modulo kMaxClosedSets, while running sums keep every set, so totals stay right
 * after the ring overwrites old entries. ResetBook rolls the closed profit into the day's sum
 * before zeroing it, so a second reset adds nothing more.
 */
#include "engine/book/position_book.h"

#include <cstring>

namespace trevik {
namespace {

// How far past the given price, in ticks, a limit exit is placed on limit-only items, so that the
// limit crosses the market.
constexpr int kLimitTicksThrough = 50;

// Substring search bounded by size: strnlen stops at the first NUL or at size, so a code field
// that fills its array without a terminator is never read past its end.
bool ContainsText(const char* text, std::size_t size, const char* part) {
  const std::size_t length = ::strnlen(text, size);
  const std::size_t part_length = std::strlen(part);
  for (std::size_t i = 0; i + part_length <= length; ++i) {
    if (std::memcmp(text + i, part, part_length) == 0) {
      return true;
    }
  }
  return false;
}

// Volume-weighted average, e.g. 2 filled at 100 plus 3 at 105 gives (200 + 315) / 5 = 103. The
// total > 0 guard keeps the old average rather than dividing by zero. The fee grows by quantity
// times the per-contract fee.
void AddFill(std::int32_t& filled, double& average, double& last_price, double& fee,
             std::int32_t quantity, double price, double fee_per_contract) {
  const std::int32_t total = filled + quantity;
  if (total > 0) {
    average = (static_cast<double>(filled) * average + static_cast<double>(quantity) * price) /
              static_cast<double>(total);
  }
  filled = total;
  last_price = price;
  fee += static_cast<double>(quantity) * fee_per_contract;
}

}  // namespace

bool EntryPending(const ItemSlot& slot) {
  return slot.orders.pending_entry_set > 0;
}

bool ExitPending(const ItemSlot& slot) {
  return slot.orders.pending_exit_set > 0;
}

// The open-set loop covers fills the brokerage quantity has not caught up with yet. It is bounded
// by both open_count and kMaxOpenSets, so it never indexes past the array.
bool HoldsPosition(const ItemSlot& slot) {
  if (slot.position.quantity > 0) {
    return true;
  }
  const PositionBook& book = slot.book;
  for (std::int32_t i = 0; i < book.open_count && i < kMaxOpenSets; ++i) {
    if (OpenQuantity(book.open_sets[i]) > 0) {
      return true;
    }
  }
  return false;
}

// E.g. with 3 open sets the next number is 4; once every slot is used it returns 0, meaning there
// is no room.
std::int32_t NextSetNumber(const PositionBook& book) {
  return book.open_count < kMaxOpenSets ? book.open_count + 1 : 0;
}

// Clamps the setting, e.g. 0 or -2 gives 1 and anything above kMaxOpenSets gives kMaxOpenSets.
std::int32_t AccumLimit(std::int32_t in_accum_count) {
  if (in_accum_count < 1) {
    return 1;
  }
  return in_accum_count > kMaxOpenSets ? kMaxOpenSets : in_accum_count;
}

// Set numbers are 1-based. Checking n against kMaxOpenSets as well keeps an oversized open_count
// from indexing past the array.
PositionSet* OpenSetAt(PositionBook& book, std::int32_t n) {
  if (n < 1 || n > book.open_count || n > kMaxOpenSets) {
    return nullptr;
  }
  return &book.open_sets[n - 1];
}

const PositionSet* OpenSetAt(const PositionBook& book, std::int32_t n) {
  if (n < 1 || n > book.open_count || n > kMaxOpenSets) {
    return nullptr;
  }
  return &book.open_sets[n - 1];
}

PositionSet* NewestOpenSet(PositionBook& book) {
  return OpenSetAt(book, book.open_count);
}

const PositionSet* NewestOpenSet(const PositionBook& book) {
  return OpenSetAt(book, book.open_count);
}

double ClosedSetsProfit(const PositionBook& book) {
  // A running sum: the list keeps only the newest sets, the sum keeps them all.
  return book.closed_profit_sum;
}

double SetsTotal(const PositionBook& book) {
  double open_profit = 0.0;
  for (std::int32_t i = 0; i < book.open_count && i < kMaxOpenSets; ++i) {
    open_profit += SetProfitSum(book.open_sets[i]);
  }
  return open_profit + ClosedSetsProfit(book);
}

// E.g. a buy of 2 contracts from 100.0 to 100.5 with tick 0.25 and tick value 12.5 gives 2 × 0.5 /
// 0.25 × 12.5 = 50. Every side other than kSideSell is valued as a buy, and for a sell a fall
// earns.
double MoveDollars(std::int32_t side, double from, double to, std::int32_t quantity,
                   const InstrumentConstants& instrument) {
  if (instrument.tick_size <= 0.0 || quantity == 0) {
    return 0.0;
  }
  const double difference = side == kSideSell ? from - to : to - from;
  return static_cast<double>(quantity) * difference / instrument.tick_size * instrument.tick_value;
}

// in_profit marks the open quantity from the entry average to price. out_profit fixes the exited
// quantity at the exit average, so it stays the same between fills.
void ValueSet(PositionSet& set, double price, const InstrumentConstants& instrument) {
  const std::int32_t open = OpenQuantity(set);
  set.in_profit =
      open >= 1 ? MoveDollars(set.in_type, set.in_cheprice, price, open, instrument) : 0.0;
  set.out_profit =
      MoveDollars(set.in_type, set.in_cheprice, set.out_cheprice, set.out_cheqty, instrument);
}

void AddEntryFill(PositionSet& set, std::int32_t quantity, double price, double fee_per_contract) {
  AddFill(set.in_cheqty, set.in_cheprice, set.in_lastprice, set.in_fee, quantity, price,
          fee_per_contract);
}

void AddExitFill(PositionSet& set, std::int32_t quantity, double price, double fee_per_contract) {
  AddFill(set.out_cheqty, set.out_cheprice, set.out_lastprice, set.out_fee, quantity, price,
          fee_per_contract);
}

bool LimitOnlyItem(const ItemSlot& slot) {
  const char* code = slot.identity.item_code;
  const std::size_t size = sizeof slot.identity.item_code;
  return ContainsText(code, size, "HSI") || ContainsText(code, size, "MHI");
}

// Pricetype 2 is a limit at out_price and 1 an order with price 0. E.g. with tick 1.0 at price
// 20000, a buy exit is limited at 20050 and a sell exit at 19950.
void PrepareExit(PositionSet& set, const ItemSlot& slot, double price) {
  set.out_type = set.in_type == kSideSell ? kSideBuy : kSideSell;
  // The order is for what is still open: after a rejected exit the fills already made stay.
  set.out_volume = OpenQuantity(set);
  if (LimitOnlyItem(slot)) {
    const double through = kLimitTicksThrough * slot.instrument.tick_size;
    set.out_pricetype = 2;
    set.out_price = set.out_type == kSideBuy ? price + through : price - through;
  } else {
    set.out_pricetype = 1;
    set.out_price = 0.0;
  }
}

void ClearExitOrder(PositionSet& set) {
  set.out_id = 0;
  set.out_type = 0;
  set.out_volume = 0;
  set.out_pricetype = 0;
  set.out_pending = 0;
  set.out_cancel = 0;
  set.out_price = 0.0;
}

// E.g. removing set 2 of 4 moves sets 3 and 4 to numbers 2 and 3. The freed last slot is zeroed,
// so nothing of the moved set is left behind it.
bool RemoveOpenSet(PositionBook& book, std::int32_t n) {
  if (OpenSetAt(book, n) == nullptr) {
    return false;
  }
  for (std::int32_t i = n; i < book.open_count; ++i) {
    book.open_sets[i - 1] = book.open_sets[i];
  }
  --book.open_count;
  book.open_sets[book.open_count] = PositionSet{};
  return true;
}

// Once closed_count reaches kMaxClosedSets, the next set overwrites index 0, the oldest kept set.
void AddClosedSet(PositionBook& book, const PositionSet& set) {
  // The ring keeps the newest sets; the sums keep every one.
  book.closed_sets[book.closed_count % kMaxClosedSets] = set;
  ++book.closed_count;
  book.closed_profit_sum += SetProfitSum(set);
  book.closed_fee_sum += set.in_fee + set.out_fee;
}

// The copy is taken before RemoveOpenSet, because the removal shifts and zeroes the slot the
// pointer refers to.
PositionSet CloseOpenSet(PositionBook& book, std::int32_t n) {
  const PositionSet* open = OpenSetAt(book, n);
  if (open == nullptr) {
    return PositionSet{};
  }
  const PositionSet set = *open;
  RemoveOpenSet(book, n);
  AddClosedSet(book, set);
  return set;
}

// Price difference to ticks to dollars, times quantity. E.g. a buy of 1 at average 100 with price
// 101, tick 0.5 and value 5 gives 2 ticks = 10 dollars. The base is 100 / 0.5 × 5 = 1000, so the
// percent is 1. Any side but kSideBuy is valued as short.
void ApplyBrokeragePosition(ItemSlot& slot, std::int32_t side, std::int32_t quantity,
                            double average_price, std::int32_t balance_marker) {
  PositionSummary& position = slot.position;
  if (side != kSideNone) {
    position.side = side;
  }
  position.quantity = quantity;
  if (quantity < 1) {
    position.eval_profit_percent = 0.0;
    position.eval_profit = 0.0;
    position.notional = 0.0;
    position.average_price = 0.0;
    return;
  }
  const double price = slot.quote.price;
  const double held = quantity;
  position.average_price = average_price;
  position.notional = held * price;
  const double difference =
      position.side != kSideBuy ? average_price - price : price - average_price;
  const double tick_size = slot.instrument.tick_size;
  const double tick_value = slot.instrument.tick_value;
  position.eval_profit = tick_size > 0.0 ? difference / tick_size * tick_value * held : 0.0;
  const double base = tick_size > 0.0 ? average_price / tick_size * tick_value * held : 0.0;
  position.eval_profit_percent =
      balance_marker != 0 && base != 0.0 ? position.eval_profit / base * 100.0 : 0.0;
}

// A row whose side or quantity differs from the book's position is ignored entirely, so none of
// its three values are taken.
void TakeListedPosition(ItemSlot& slot) {
  const BrokerageAnswers& answers = slot.answers;
  if (!answers.position_listed || answers.position_side != slot.position.side ||
      answers.position_quantity != slot.position.quantity) {
    return;
  }
  slot.position.eval_profit = answers.position_eval;
  slot.position.average_price = answers.position_average;
  slot.instrument.tick_value = answers.position_tick_value;
}

// The closed profit is added to the day's sum before closed_profit_sum is zeroed. previous_side is
// read before position.side is cleared. position.quantity is left as it is.
void ResetBook(ItemSlot& slot, std::int64_t now) {
  PositionBook& book = slot.book;
  book.day_realized_sum += ClosedSetsProfit(book);
  for (PositionSet& set : book.open_sets) {
    set = PositionSet{};
  }
  for (PositionSet& set : book.closed_sets) {
    set = PositionSet{};
  }
  book.open_count = 0;
  book.closed_count = 0;
  book.closed_profit_sum = 0.0;
  book.closed_fee_sum = 0.0;
  book.entered_quantity = 0;
  book.total_profit = 0.0;
  book.total_profit_peak = 0.0;
  book.average_trailing_floor = 0.0;
  book.fee_total = 0.0;
  book.notice_realized_sum = 0.0;
  book.notice_fee_sum = 0.0;
  book.order_time_of_day = 0;
  book.order_accepted = false;
  book.fill_pending = false;

  OrderTracking& orders = slot.orders;
  std::memset(orders.entry_time_text, 0, sizeof orders.entry_time_text);
  std::memset(orders.order_number, 0, sizeof orders.order_number);
  orders.order_side = 0;
  orders.order_quantity = 0;
  orders.order_price = 0.0;
  orders.fill_price = 0.0;
  orders.fill_quantity = 0;
  orders.fill_side = 0;
  orders.pending_entry_set = 0;
  orders.pending_exit_set = 0;
  orders.liquidation_mode = LiquidationMode::kNone;
  orders.waiting_exit_reason = 0;
  orders.cancel_on_accept = false;
  orders.entry_signal_time = 0;
  orders.exit_signal_time = 0;
  orders.exit_time = now;
  orders.previous_side = slot.position.side;

  slot.position.side = kSideNone;
  slot.position.average_price = 0.0;
  slot.position.eval_profit = 0.0;
  slot.position.eval_profit_percent = 0.0;
  slot.position.notional = 0.0;
}

}  // namespace trevik
