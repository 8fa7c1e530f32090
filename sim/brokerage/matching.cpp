// The matching room: new orders, cancels and rejections, and fills against the market.
#include "sim/sim_brokerage.h"

#include <algorithm>
#include <cmath>

#include "base/leading_number.h"
#include "sim/brokerage/fill_rules.h"
#include "sim/brokerage/item_market.h"
#include "sim/brokerage/sim_texts.h"

namespace trevik {
namespace {

// A balance report held back for an orderable answer goes anyway after this many seconds.
constexpr std::int64_t kHeldBalanceSeconds = 10;

}  // namespace

const SimBrokerage::OrderMarks* SimBrokerage::MarksOf(std::int32_t number) const {
  const auto found = marks_.find(number);
  return found != marks_.end() ? &found->second : nullptr;
}

// The cap on one fill is the order's own partial limit when it has one, else `partial_fill_max`;
// zero or less means no cap. With 5 remaining, a cap of 2 and 10 available the part is 2; a
// negative `available` gives 0.
std::int32_t SimBrokerage::FillPart(const SimOrder& order, std::int32_t available) const {
  const OrderMarks* marks = MarksOf(order.number);
  const std::int32_t most =
      marks != nullptr && marks->partial_max > 0 ? marks->partial_max : options_.partial_fill_max;
  const std::int32_t part = most > 0 ? std::min(order.remaining(), most) : order.remaining();
  return std::min(part, std::max(0, available));
}

std::int32_t SimBrokerage::FreeQuantity(const SimProduct& product) const {
  const SimAccountFigures figures = FiguresLocked();
  // Contracts the orderable amount pays for: with 1,000,000 orderable and 300,000 per contract, 3.
  // A non-positive amount or margin gives 0.
  const double per_contract = product.margin * rules_.WonRate(product);
  if (per_contract <= 0.0 || figures.orderable <= 0.0) {
    return 0;
  }
  return TruncateToInt32(std::floor(figures.orderable / per_contract));
}

// Always returns 0; acceptance, rejection and fills reach the caller only as queued reports and
// messages.
std::int32_t SimBrokerage::NewOrder(std::string_view, std::int32_t kind, std::string_view item_code,
                                    std::int32_t quantity, std::string_view price,
                                    std::string_view price_type) {
  const std::size_t index = ItemIndex(item_code);
  const std::string type(TrimBlanks(price_type));
  double limit_price = 0.0;
  bool valid = index < items_.size() && (kind == kSimSell || kind == kSimBuy) && quantity >= 1 &&
               (type == "1" || type == "2");
  std::int32_t limit = 0;
  if (valid && type == "2") {
    const double tick_size = items_[index].product->tick_size;
    // A limit price must be positive and a whole number of ticks to within 1e-6, below 2e9 ticks.
    // With tick size 0.25, "100.25" is 401 ticks, while "100.30" is 401.2 ticks and is refused.
    valid = ParseDecimal(price, limit_price) && limit_price > 0.0;
    const double in_ticks = valid ? std::round(limit_price / tick_size) : 0.0;
    valid = valid && std::fabs(limit_price / tick_size - in_ticks) < 1e-6 && in_ticks < 2.0e9;
    limit = static_cast<std::int32_t>(in_ticks);
  }
  if (!valid) {
    QueueMessage("14", "[00700] 주문이 거부되었습니다 (주문입력값 오류)");
    return 0;
  }
  // Activating first gives the item its quote and history before the checks and any fill at entry.
  Activate(index, 0, false);
  ItemMarket& item = items_[index];
  SimOrder order;
  order.code = item.code;
  order.side = kind;
  order.quantity = quantity;
  order.price_type = type == "2" ? 2 : 1;
  order.limit = limit;
  // Refusals are tried in a fixed order: a closed market, the counted reject switch, the three
  // board switches, then margin. Each board switch is taken only when all before it declined.
  if (RejectWhileClosed(order, item)) {
    return 0;
  }

  if (faults_.reject_orders > 0) {
    --faults_.reject_orders;
    Reject(order, faults_.reject_by_message, faults_.accept_before_reject);
    return 0;
  }
  if (board_.Take(SimFaultKind::kReject)) {
    Reject(order, false, false);
    return 0;
  }
  if (board_.Take(SimFaultKind::kRejectAfterAccept)) {
    Reject(order, false, true);
    return 0;
  }
  if (board_.Take(SimFaultKind::kRejectByMessage)) {
    Reject(order, true, false);
    return 0;
  }
  const SimPosition* position = account_.Find(item.code);
  // Against an opposite position only the part beyond it needs margin: long 3 and sell 5 opens 2,
  // and sell 2 opens none.
  const std::int32_t opening = position != nullptr && position->side != kind
                                   ? std::max(0, quantity - position->quantity)
                                   : quantity;
  if (opening > FreeQuantity(*item.product)) {
    Reject(order, false, false);
    return 0;
  }
  order.number = account_.next_order_number++;
  OrderMarks marks;
  marks.record = RecordOrder();
  // The marks are drawn once per order: a delay only when notices are not silenced, and a partial
  // cap of at least 1.
  marks.silent = board_.Take(SimFaultKind::kNoNotice);
  if (!marks.silent) {
    board_.Take(SimFaultKind::kDelayNotices, marks.delay);
  }
  std::int64_t partial = 0;
  if (board_.Take(SimFaultKind::kPartialFills, partial)) {
    marks.partial_max = static_cast<std::int32_t>(std::max<std::int64_t>(1, partial));
  }
  std::int64_t outage = 0;
  const bool lose_connection = board_.Take(SimFaultKind::kLoseConnection, outage);
  marks_[order.number] = marks;
  account_.orders.push_back(order);
  QueueOrderReport(order, "11", 0, 0);
  state_dirty_ = true;
  // A market order, or a limit that reaches the opposite side, fills at once there.
  if (item.has_last && item.quote.ask > 0) {
    SimOrder& placed = account_.orders.back();
    std::int32_t fill_price = 0;
    bool fills = true;
    if (placed.price_type == 1) {
      fill_price = MarketFillPrice(placed.side, item.quote, options_.slippage_ticks);
    } else {
      fills = LimitFillsOnEntry(placed.side, placed.limit, item.quote, fill_price);
    }
    if (fills) {
      Fill(placed, FillPart(placed), fill_price);
    }
  }
  if (lose_connection) {
    // The order was taken; what it did is never told on this connection.
    LoseConnectionLocked(std::max<std::int64_t>(1, outage));
  }
  SaveState(true);
  return 0;
}

bool SimBrokerage::RejectWhileClosed(const SimOrder& order, const ItemMarket& item) {
  if (!options_.market_hours || SimMarketOpen(*item.product, now_)) {
    return false;
  }
  QueueMessage("14", "[00790] 장운영시간이 아니므로 주문이 거부되었습니다 (" + order.code + ")");
  Reject(order, false, false);
  return true;
}

// Takes the order by value, and its record ends at once. A rejection by message uses no order
// number; otherwise a number is taken and the rejection report goes out, preceded by an acceptance
// report when `accept_first` is set.
void SimBrokerage::Reject(SimOrder order, bool by_message, bool accept_first) {
  const std::uint64_t record = RecordOrder();
  EndOrder(record);
  if (by_message) {
    QueueMessage("14", "[00700] 주문이 거부되었습니다", record);
    return;
  }
  order.number = account_.next_order_number++;
  if (accept_first) {
    QueueOrderReport(order, "11", 0, 0);
  }
  QueueOrderReport(order, "90", 0, 0, record);
  SaveState(true);
}

std::int32_t SimBrokerage::CancelOrder(std::int32_t kind, std::string_view item_code,
                                       std::string_view order_number) {
  std::int64_t number = 0;
  // The number is the leading whole number after trimming; zero, negative or INT32_MAX and above
  // find no order.
  const bool number_ok = ReadLeadingWhole(TrimBlanks(order_number), number) && number > 0;
  SimOrder* order = number_ok && number < INT32_MAX
                        ? account_.FindOrder(static_cast<std::int32_t>(number))
                        : nullptr;
  // The cancel kind is matched as the order's side plus 2. Every refusal gives the same message
  // and returns 0.
  if (faults_.refuse_cancels || order == nullptr || order->code != TrimBlanks(item_code) ||
      order->side != kind - 2 || board_.Take(SimFaultKind::kRefuseCancel)) {
    QueueMessage("17", "[00701] 취소할 수 있는 주문이 없습니다");
    return 0;
  }
  // The order is copied before erasing, since erasing moves what the pointer refers to; the report
  // carries only the remaining quantity.
  const SimOrder cancelled = *order;
  account_.orders.erase(account_.orders.begin() + (order - account_.orders.data()));
  SimOrder report = cancelled;
  report.quantity = cancelled.remaining();
  const OrderMarks* marks = MarksOf(cancelled.number);
  const std::uint64_t record = marks != nullptr ? marks->record : 0;
  EndOrder(record);
  QueueOrderReport(report, "31", 0, 0, record);
  marks_.erase(cancelled.number);
  SaveState(true);
  return 0;
}

// Applies a fill and queues its reports; quantities below 1 do nothing. Silenced orders still
// change the account and are still removed when done.
void SimBrokerage::Fill(SimOrder& order, std::int32_t quantity, std::int32_t price_ticks) {
  if (quantity < 1) {
    return;
  }
  const SimProduct& product = *FindSimProduct(order.code);
  if (const SimPosition* before = account_.Find(order.code);
      before != nullptr && before->side != order.side) {
    // Only the part that offsets an opposite position counts as closed: short 2 with a buy fill of
    // 3 adds 2.
    contracts_closed_ += std::min(quantity, before->quantity);
  }
  SimPosition after = account_.ApplyFill(product, rules_, order.code, order.side, quantity,
                                         price_ticks * product.tick_size);
  after.code = order.code;
  order.filled += quantity;
  const std::int32_t number = order.number;
  const OrderMarks* marks = MarksOf(number);
  const bool ends = order.remaining() <= 0;
  // The order's record is passed on only by the fill that finishes it.
  const std::uint64_t record = ends && marks != nullptr ? marks->record : 0;
  EndOrder(record);
  if (marks == nullptr || !marks->silent) {
    // Balance reports keep their order: one held back goes before the next fill's.
    ReleaseHeldBalance(now_);
    const std::int64_t delay = marks != nullptr ? marks->delay : 0;
    enum class Shape { kPlain, kRepeated, kBalanceFirst, kBalanceHeld };
    Shape shape = Shape::kPlain;
    // Repeats take precedence, then a balance first, then a held balance, with each board switch
    // taken only when the one before declined.
    if (faults_.repeat_fill_notices || board_.Take(SimFaultKind::kRepeatFills)) {
      shape = Shape::kRepeated;
    } else if (board_.Take(SimFaultKind::kBalanceBeforeFill)) {
      shape = Shape::kBalanceFirst;
    } else if (board_.Take(SimFaultKind::kOrderableBetween)) {
      shape = Shape::kBalanceHeld;
    }
    // A repeat queues the fill and its balance twice; a held balance waits up to ten seconds,
    // until the next notified fill or AfterClockMoved releases it.
    for (int i = 0; i < (shape == Shape::kRepeated ? 2 : 1); ++i) {
      if (shape == Shape::kBalanceFirst) {
        QueueEvent(BalanceReport(after, product, delay));
      }
      QueueOrderReport(order, "11", quantity, price_ticks, record);
      if (shape == Shape::kBalanceHeld) {
        held_balance_ = std::make_unique<PendingEvent>(BalanceReport(after, product, delay));
        held_until_ = now_ + kHeldBalanceSeconds;
      } else if (shape != Shape::kBalanceFirst) {
        QueueEvent(BalanceReport(after, product, delay));
      }
    }
  }
  state_dirty_ = true;
  // A finished order is removed by number once its reports are queued.
  if (ends) {
    marks_.erase(number);
    account_.orders.erase(std::remove_if(account_.orders.begin(), account_.orders.end(),
                                         [&](const SimOrder& o) { return o.number == number; }),
                          account_.orders.end());
  }
}

// Walks the orders for this item in list order; with `fills_follow_volume`, earlier orders take
// the trade's volume first. Market orders fill at any positive ask and limits are tested against
// the last trade price.
void SimBrokerage::MatchOrders(std::size_t index) {
  ItemMarket& item = items_[index];
  const std::int32_t price = item.last.price;
  for (std::size_t i = 0; i < account_.orders.size();) {
    SimOrder& order = account_.orders[i];
    if (order.code != item.code) {
      ++i;
      continue;
    }
    std::int32_t fill_price = 0;
    bool fills = true;
    if (order.price_type == 1) {
      fills = item.quote.ask > 0;
      fill_price = MarketFillPrice(order.side, item.quote, options_.slippage_ticks);
    } else {
      fills = LimitFillsOnTrade(order.side, order.limit, price, options_.fill_at_touch,
                                item.opening, fill_price);
    }
    // A resting order takes at most what the trade left.
    const std::int32_t part =
        fills ? FillPart(order, options_.fills_follow_volume ? item.volume_left : INT32_MAX) : 0;
    if (part < 1) {
      ++i;
      continue;
    }
    if (options_.fills_follow_volume) {
      item.volume_left -= part;
    }
    const std::size_t before = account_.orders.size();
    Fill(order, part, fill_price);
    // The index moves on only when the order stayed: if A finishes and is erased, B moves into A's
    // slot and is checked next.
    if (account_.orders.size() == before) {
      ++i;
    }
  }
}

}  // namespace trevik
