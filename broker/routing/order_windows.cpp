/*
 * Turns position-set order and cancel requests into order calls for the brokerage control, and
 * reads the control's order and balance notices back into the engine. Both request windows go
 * through BeginSetOrder, which checks the slot and the set, picks the entry or exit side from the
 * sign of lparam and fills the common order fields. Notices are parsed field by field into a
 * Notice, then routed by kind to the order-report or balance-report handler. Both handlers filter
 * by item and by the logged-in account before passing fields to the hooks.
 */
#include "broker/routing/order_windows.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/leading_number.h"
#include "broker/orders/order_notice.h"
#include "broker/orders/orders_in_flight.h"
#include "broker/routing/account_windows.h"

namespace trevik {
namespace {

// Six decimals with a decimal point whatever the process locale says.
std::string PriceText(double price) {
  // Fixed notation with six decimals, so 1234.5 becomes 1234.500000; if to_chars fails the result
  // is an empty string.
  char text[400];
  const std::to_chars_result result =
      std::to_chars(text, text + sizeof(text), price, std::chars_format::fixed, 6);
  return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

void BeginOrder(LinkContext& context, int slot, std::int64_t set_number, ControlCall& call) {
  call.kind = ControlCall::Kind::kPlaceOrder;
  call.slot = slot;
  call.set_number = static_cast<std::int32_t>(set_number);
  call.request_name = std::to_string(slot);
  call.account = context.engine->login().account_number;
  call.item_code = TrimmedItemCode(context.slot(slot));
}

}  // namespace

// Only the magnitude of set_number matters here, as a 1-based index into the open sets, so 3 and
// -3 both name open_sets[2]. Zero, or a magnitude past kMaxOpenSets or open_count, is logged and
// gives nullptr.
PositionSet* RequestedSet(LinkContext& context, int slot, std::int64_t set_number) {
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
  order.slot = RequestSlot(context, wparam);
  if (order.slot < 0) {
    return false;
  }
  order.set = RequestedSet(context, order.slot, lparam);
  if (order.set == nullptr) {
    return false;
  }
  // A positive lparam orders the set's entry with in_type; a negative one orders its exit with
  // out_type.
  order.entry = lparam > 0;
  order.side = order.entry ? order.set->in_type : order.set->out_type;
  if (order.side != kSideSell && order.side != kSideBuy) {
    context.Log(std::string(side_error) + std::to_string(order.side));
    return false;
  }
  // lparam itself, sign included, becomes the call's set number.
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
  call.order_kind = order.side;
  // Quantity, price and price type come from the same half of the set as the side.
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
  // Cancel kinds sit two above the order sides, so a side of 1 or 2 becomes 3 or 4. The quantity
  // is zero and the order number is the set's stored entry or exit id.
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
  // kind "0" is an order report and "1" a balance report; any other kind, or an empty field list,
  // drops the notice.
  const std::vector<std::int32_t> fields = SplitFieldList(field_list);
  if (fields.empty() || (kind != "0" && kind != "1")) {
    context_.Log("주문통보 형식 오류로 무시합니다: " + std::string(kind) + " " +
                 std::string(field_list));
    return;
  }
  Notice notice;
  notice.order_report = kind == "0";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string value = context_.control.GetOrderField(text1, fields[i]);
    // The first listed field must read as at least 1; otherwise the whole notice is dropped before
    // any handler runs.
    if (i == 0 && !(LeadingReal(value) >= 1.0)) {
      context_.Log("주문통보 첫 항목 오류로 무시합니다: " + value);
      return;
    }
    // Fields shared by both kinds are read first. The second switch takes only fields of this
    // notice's kind, so an order-price field in a balance notice is ignored.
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
  if (notice.has_account) {
    // An account in the notice replaces the kept one even if the notice is rejected below. Until
    // some notice has supplied an account, every order report is ignored.
    kept_account_ = notice.account;
  }
  const int index = context_.FindSlot(notice.item_code);
  if (index < 0) {
    context_.Log("매매종목이 아닌 주문통보는 무시합니다: " + notice.item_code);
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
  OrderNoticeFields fields;
  fields.order_number = LeadingInteger(notice.order_number);
  fields.side = side;
  fields.quantity = notice.order_quantity;
  fields.price = notice.order_price;
  fields.fill_price = notice.fill_price;
  fields.fill_quantity = notice.fill_quantity;
  fields.status = notice.status;
  // An order number that does not parse above zero rejects the notice.
  if (fields.order_number <= 0) {
    context_.Log("주문통보 주문번호 오류로 무시합니다: " + notice.order_number);
    return;
  }
  // A fill with a positive quantity must carry a positive fill price; other statuses skip this
  // check.
  if (fields.status == kStatusAcceptedOrFilled && fields.fill_quantity > 0 &&
      !(fields.fill_price > 0.0)) {
    context_.Log("체결가격 오류로 체결통보를 무시합니다");
    return;
  }
  context_.hooks->OrderReported(index, fields);
}

void CQX_Order::HandleBalanceReport(const Notice& notice) {
  // Balance notices never update the kept account; one without an account field is judged by the
  // kept one.
  const std::string_view account = notice.has_account ? notice.account : kept_account_;
  if (kept_account_.empty() || account.empty() ||
      account != TrimAnswerBlanks(context_.engine->login().account_number)) {
    context_.Log("다른 계좌의 잔고통보는 무시합니다");
    return;
  }
  const int index = context_.FindSlot(notice.item_code);
  if (index < 0) {
    context_.Log("매매종목이 아닌 잔고통보는 무시합니다: " + notice.item_code);
    return;
  }
  ItemSlot& slot = context_.slot(index);
  // The notice's tick value fills the instrument only while it is still zero, so a value already
  // set stays.
  if (slot.instrument.tick_value == 0.0) {
    slot.instrument.tick_value = notice.tick_value;
  }
  BalanceNoticeFields fields;
  fields.average_price = notice.average_price;
  fields.balance_marker = notice.balance_marker;
  fields.open_quantity = notice.open_quantity;
  context_.hooks->BalanceReported(index, fields);
}

}  // namespace trevik
