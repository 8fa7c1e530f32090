/*
 * Builds the order and cancel calls for one position set and reads the control's order and balance
 * notices back into the engine's slots. Order reports record acceptances, cancels and rejections
 * at once, but fills only add up in the link's slot state. The next balance report checks that sum
 * against the brokerage's open quantity, updates the position, the realized and fee sums and the
 * evaluation, then clears the pending fill. Notices of another account are logged and dropped;
 * those of items in no slot are dropped without a log line.
 */
#include "broker/order_windows.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/leading_number.h"
#include "broker/account_windows.h"
#include "broker/order_notice.h"

namespace trevik {
namespace {

template <std::size_t N>
void CopyTrimmed(std::string_view text, char (&field)[N]) {
  const std::string_view trimmed = TrimAnswerBlanks(text);
  // Longer text is cut to N-1 characters so the terminating NUL always fits: with N of 4, " 12345
  // " becomes "123".
  const std::size_t count = trimmed.size() < N - 1 ? trimmed.size() : N - 1;
  std::memcpy(field, trimmed.data(), count);
  field[count] = '\0';
}

std::string PriceText(double price) {
  char text[64];
  // "%f" writes six decimals, e.g. 1234.5 becomes "1234.500000".
  std::snprintf(text, sizeof(text), "%f", price);
  return text;
}

void BeginOrder(LinkContext& context, int slot, std::int64_t set_number, ControlCall& call) {
  call.kind = ControlCall::Kind::kPlaceOrder;
  call.slot = slot;
  call.set_number = static_cast<std::int32_t>(set_number);
  // The slot number as decimal text, which SlotOfRequestName reads back from the answer.
  call.request_name = std::to_string(slot);
  call.account = context.engine->login().account_number;
  call.item_code = TrimmedItemCode(context.slot(slot));
}

}  // namespace

PositionSet* RequestedSet(LinkContext& context, int slot, std::int64_t set_number) {
  // n > 0 names the entry of set n and n < 0 its exit, both at index n-1 of the book, so -2 gives
  // index 1; zero and sets past kMaxOpenSets or the book's open count are logged and refused.
  const std::int64_t index = (set_number > 0 ? set_number : -set_number) - 1;
  PositionBook& book = context.slot(slot).book;
  if (set_number == 0 || index >= kMaxOpenSets || index >= book.open_count) {
    context.Log("주문할 포지션 번호 오류: " + std::to_string(set_number));
    return nullptr;
  }
  return &book.open_sets[index];
}

// ---- orders ----

namespace {

// What an order or a cancel of one set is about.
struct SetOrder {
  int slot = -1;
  const PositionSet* set = nullptr;
  bool entry = false;     // the set's entry (lparam > 0), else its exit
  std::int32_t side = 0;  // the entry's or the exit's side
};

// The steps every order request shares: the slot in use, the set asked for, a side of 1 or 2
// (otherwise `side_error` and the side go to the run log), then the order's common fields.
// False when the request cannot be built.
bool BeginSetOrder(LinkContext& context, std::int64_t wparam, std::int64_t lparam,
                   std::string_view side_error, ControlCall& call, SetOrder& order) {
  // A negative slot from RequestSlot ends the request without a call.
  order.slot = RequestSlot(context, wparam);
  if (order.slot < 0) {
    return false;
  }
  order.set = RequestedSet(context, order.slot, lparam);
  if (order.set == nullptr) {
    return false;
  }
  order.entry = lparam > 0;
  order.side = order.entry ? order.set->in_type : order.set->out_type;
  if (order.side != kSideSell && order.side != kSideBuy) {
    context.Log(std::string(side_error) + std::to_string(order.side));
    return false;
  }
  BeginOrder(context, order.slot, lparam, call);
  return true;
}

}  // namespace

bool CQX_Order::BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) {
  SetOrder order;
  if (!BeginSetOrder(context_, wparam, lparam, "주문 매매구분 오류: ", call, order)) {
    return false;
  }
  const PositionSet& set = *order.set;
  call.type = kRequestOrder;
  call.screen = "14";
  // The system side is the control's order kind as it stands: 1 sell, 2 buy.
  call.order_kind = order.side;
  call.quantity = order.entry ? set.in_volume : set.out_volume;
  call.price = PriceText(order.entry ? set.in_price : set.out_price);
  call.price_type = std::to_string(order.entry ? set.in_pricetype : set.out_pricetype);
  return true;
}

bool CQX_Order_Cancel::BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) {
  SetOrder order;
  if (!BeginSetOrder(context_, wparam, lparam, "취소주문 매매구분 오류: ", call, order)) {
    return false;
  }
  const PositionSet& set = *order.set;
  call.type = kRequestCancel;
  call.screen = "17";
  // Sell 1 becomes 3, cancel a sell, and buy 2 becomes 4, cancel a buy; the quantity is 0 and the
  // set's own order id names the order to cancel.
  call.order_kind = order.side + 2;
  call.quantity = 0;
  call.order_number = std::to_string(order.entry ? set.in_id : set.out_id);
  return true;
}

// ---- order notices ----

struct CQX_Order::Notice {
  bool order_report = false;
  std::string item_code;
  std::string order_number;
  std::string account;
  bool has_account = false;
  std::string side;
  std::int32_t order_quantity = 0;
  double order_price = 0.0;
  double fill_price = 0.0;
  std::int32_t fill_quantity = 0;
  std::int32_t status = 0;
  double average_price = 0.0;
  double balance_marker = 0.0;
  double tick_value = 0.0;
  std::int32_t open_quantity = 0;
};

void CQX_Order::HandleOrderEvent(std::string_view text1, std::string_view kind, std::int32_t,
                                 std::string_view field_list) {
  const std::vector<std::int32_t> fields = SplitFieldList(field_list);
  if (fields.empty() || (kind != "0" && kind != "1")) {
    return;
  }
  Notice notice;
  notice.order_report = kind == "0";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string value = context_.control.GetOrderField(text1, fields[i]);
    // The first field listed must read as a number of at least 1, else the whole notice is
    // dropped; the negated test also drops a value read as NaN.
    if (i == 0 && !(LeadingReal(value) >= 1.0)) {
      return;
    }
    switch (fields[i]) {
      case kFieldItemCode:
        notice.item_code = value;
        break;
      case kFieldOrderNumber:
        notice.order_number = TrimAnswerBlanks(value);
        break;
      case kFieldAccount:
        notice.account = TrimAnswerBlanks(value);
        notice.has_account = true;
        break;
      case kFieldSide:
        notice.side = value;
        break;
      case kFieldStatus:
        notice.status = LeadingInteger(value);
        break;
      default:
        break;
    }
    // Quantities and prices of the order are read only for order reports; average price, marker,
    // tick value and open quantity only for balance reports.
    if (notice.order_report) {
      switch (fields[i]) {
        case kFieldOrderQuantity:
          notice.order_quantity = LeadingInteger(value);
          break;
        case kFieldOrderPrice:
          notice.order_price = LeadingReal(value);
          break;
        case kFieldFillPrice:
          notice.fill_price = LeadingReal(value);
          break;
        case kFieldFillQuantity:
          notice.fill_quantity = LeadingInteger(value);
          break;
        default:
          break;
      }
    } else {
      switch (fields[i]) {
        case kFieldAveragePrice:
          notice.average_price = LeadingReal(value);
          break;
        case kFieldBalanceMarker:
          notice.balance_marker = LeadingReal(value);
          break;
        case kFieldTickValue:
          notice.tick_value = LeadingReal(value);
          break;
        case kFieldOpenQuantity:
          notice.open_quantity = LeadingInteger(value);
          break;
        default:
          break;
      }
    }
  }
  if (notice.order_report) {
    HandleOrderReport(notice);
  } else {
    HandleBalanceReport(notice);
  }
}

void CQX_Order::HandleOrderReport(const Notice& notice) {
  // The account is remembered from any report carrying it, so later notices without the account
  // field are judged by the last one seen.
  if (notice.has_account) {
    kept_account_ = notice.account;
  }
  // Items in no slot return before the account check and leave no log line.
  const int index = context_.FindSlot(notice.item_code);
  if (index < 0) {
    return;
  }
  if (kept_account_.empty() ||
      kept_account_ != TrimAnswerBlanks(context_.engine->login().account_number)) {
    context_.Log("다른 계좌의 주문통보는 무시합니다");
    return;
  }
  const std::int32_t side = NoticeSide(notice.side);
  if (side == kSideNone) {
    context_.Log("주문통보 매매구분 오류로 무시합니다: " + notice.side);
    return;
  }
  ItemSlot& slot = context_.slot(index);
  LinkSlotState& state = context_.slots[index];
  switch (notice.status) {
    case kStatusAcceptedOrFilled:
      // A report with a fill quantity is a fill; one without is the acceptance of the order.
      if (notice.fill_quantity > 0) {
        if (!(notice.fill_price > 0.0)) {
          context_.Log("체결가격 오류로 체결통보를 무시합니다");
          return;
        }
        if (state.fill_pending && state.pending_fill_side != side) {
          context_.Log("반대방향 체결통보가 잔고통보 전에 도착했습니다");
        }
        // Fills add up until the balance report confirms them.
        state.fill_pending = true;
        state.pending_fill_side = side;
        // Quantity and value add up for a weighted average: 2 at 100 then 1 at 103 give 3 and 303,
        // so the balance report prices the fill at 101.
        state.pending_fill_quantity += notice.fill_quantity;
        state.pending_fill_value += notice.fill_price * notice.fill_quantity;
        ++state.pending_fill_reports;
        context_.hooks->OrderNoticeArrived(index, notice.status);
        return;
      }
      {
        CopyTrimmed(notice.order_number, slot.orders.order_number);
        slot.orders.order_quantity = notice.order_quantity;
        slot.orders.order_price = notice.order_price;
        slot.orders.order_side = side;
        state.order_accepted = true;
        const LocalTime now = context_.clock.Now();
        // Seconds since midnight: 09:30:15 gives 34215.
        state.order_time_of_day = now.hour * 3600 + now.minute * 60 + now.second;
        context_.hooks->OrderNoticeArrived(index, notice.status);
        context_.Done(kEventOrderAccepted, index);
      }
      return;
    case kStatusCancelled:
    case kStatusRejected:
      // The book tells entry from exit by the original order's number and side.
      CopyTrimmed(notice.order_number, slot.orders.order_number);
      slot.orders.order_side = side;
      context_.hooks->OrderNoticeArrived(index, notice.status);
      context_.Done(notice.status == kStatusCancelled ? kEventCancelConfirmed : kEventOrderRejected,
                    index);
      return;
    default:
      return;
  }
}

void CQX_Order::HandleBalanceReport(const Notice& notice) {
  // A balance report without an account field falls back to the remembered account; with none
  // remembered, every balance report is dropped.
  const std::string_view account = notice.has_account ? notice.account : kept_account_;
  if (kept_account_.empty() || account.empty() ||
      account != TrimAnswerBlanks(context_.engine->login().account_number)) {
    context_.Log("다른 계좌의 잔고통보는 무시합니다");
    return;
  }
  const int index = context_.FindSlot(notice.item_code);
  if (index < 0) {
    return;
  }
  ItemSlot& slot = context_.slot(index);
  LinkSlotState& state = context_.slots[index];
  // The notice's tick value is taken only while the slot has none.
  if (slot.instrument.tick_value == 0.0) {
    slot.instrument.tick_value = notice.tick_value;
  }
  // Past the tick value, only a report that follows fill reports changes anything.
  if (!state.fill_pending) {
    return;
  }
  const std::int32_t before = slot.position.quantity > 0 ? slot.position.quantity : 0;
  const std::int32_t after = notice.open_quantity > 0 ? notice.open_quantity : 0;
  // A fill against the side held is an exit: holding 3 bought, a pending sell fill with 1 left
  // open confirms 3 - 1 = 2; otherwise the confirmed quantity is the rise in open quantity.
  const bool exit_fill = before > 0 && slot.position.side != kSideNone &&
                         state.pending_fill_side != slot.position.side;
  const std::int32_t confirmed = exit_fill ? before - after : after - before;
  const std::int32_t reported = state.pending_fill_quantity;
  const double fill_price = state.pending_fill_value / reported;
  if (confirmed != reported) {
    // The open quantity is the brokerage's record: it wins over the fill reports.
    context_.Log("체결통보 수량(" + std::to_string(reported) + ")과 잔고 변화(" +
                 std::to_string(confirmed) + ")가 다릅니다. 잔고를 다시 조회합니다");
    context_.hooks->AskPositions();
  }
  // A negative confirmed quantity counts as 0, so no realized sum, fill record or fill event
  // follows.
  const std::int32_t counted = confirmed > 0 ? confirmed : 0;
  if (counted > 0) {
    if (exit_fill) {
      const double average = slot.position.average_price;
      // The realized sum is in price units per contract: a bought position averaged at 100, closed
      // by 2 at 101, adds 2; a sold one adds average minus fill instead.
      state.realized_sum +=
          counted * (slot.position.side == kSideBuy ? fill_price - average : average - fill_price);
    } else if (before == 0) {
      state.realized_sum = 0.0;  // a new position
      state.fee_sum = 0.0;
    }
    // Added once for each balance report that confirms a fill, whatever counted is.
    state.fee_sum += slot.instrument.fee_per_contract;
    // The book's closing line reports these sums of the position.
    slot.book.notice_realized_sum = state.realized_sum;
    slot.book.notice_fee_sum = state.fee_sum;
    slot.orders.fill_price = fill_price;
    slot.orders.fill_quantity = counted;
    slot.orders.fill_side = state.pending_fill_side;
  }
  // The side is set only when a flat slot opens a position; an exit keeps the side held.
  if (before == 0 && after > 0) {
    slot.position.side = state.pending_fill_side;
  }
  // Stored as reported; only the branch below treats a quantity under 1 as flat.
  slot.position.quantity = notice.open_quantity;
  if (notice.open_quantity < 1) {
    slot.position.eval_profit_percent = 0.0;
    slot.position.eval_profit = 0.0;
    slot.position.notional = 0.0;
    slot.position.average_price = 0.0;
    state.balance_marker = 0;
  } else {
    const double quantity = notice.open_quantity;
    const double price = slot.quote.price;
    slot.position.average_price = notice.average_price;
    state.balance_marker = TruncateToInt32(notice.balance_marker);
    slot.position.notional = quantity * price;
    const double difference = slot.position.side != kSideBuy ? notice.average_price - price
                                                             : price - notice.average_price;
    const double tick_size = slot.instrument.tick_size;
    const double tick_value = slot.instrument.tick_value;
    // Evaluation counts ticks times tick value: average 100, price 100.5, tick size 0.25, tick
    // value 12.5 and 2 open give 2 ticks times 12.5 times 2 = 50; positions not bought count
    // profit as the price falls.
    slot.position.eval_profit =
        tick_size > 0.0 ? difference / tick_size * tick_value * quantity : 0.0;
    const double base =
        tick_size > 0.0 ? notice.average_price / tick_size * tick_value * quantity : 0.0;
    // The percent is of the average price's own value in the same tick terms, and 0 when the
    // balance marker or that base is 0.
    slot.position.eval_profit_percent =
        state.balance_marker != 0 && base != 0.0 ? slot.position.eval_profit / base * 100.0 : 0.0;
  }
  // Every report that got this far clears the pending fill, so the next fills start a new sum.
  state.fill_pending = false;
  state.pending_fill_quantity = 0;
  state.pending_fill_value = 0.0;
  state.pending_fill_reports = 0;
  if (counted > 0) {
    // Only a report that counted contracts sends the fill event.
    context_.Done(kEventOrderFilled, index);
  }
}

}  // namespace trevik
