/*
 * Builds the account-side requests for the brokerage control and writes their replies into the
 * engine: the account summary, the open positions, the unfilled orders of an item and its
 * orderable quantities. Each BuildRequest fills a ControlCall with a request code, a request name
 * and named inputs taken from the login and the item slot. HandleTrData later reads the reply rows
 * by field name and updates either the engine's account answer or the slot the request name points
 * back to. Per-item requests use the slot index as the request name, so RequestSlot and
 * SlotOfRequestName bracket each round trip.
 */
#include "broker/routing/account_windows.h"

#include <cstring>

#include "base/leading_number.h"

namespace trevik {
// wparam is the slot index carried by the request message, and only 0 to slots_in_use()-1 pass.
// With three slots in use, a wparam of 3 or -1 is logged and gives -1, which the BuildRequest
// callers turn into failure.
int RequestSlot(LinkContext& context, std::int64_t wparam) {
  if (wparam < 0 || wparam >= context.slots_in_use()) {
    context.Log("요청 종목 번호 오류: " + std::to_string(wparam));
    return -1;
  }
  return static_cast<int>(wparam);
}

// Trims the stored code, clears the whole field and copies back at most kItemCodeLength bytes, so
// later reads of the slot see the trimmed code. The returned string is the full trimmed text even
// when the copy was cut short.
std::string TrimmedItemCode(ItemSlot& slot) {
  const std::string code(TrimAnswerBlanks(slot.identity.item_code));
  std::memset(slot.identity.item_code, 0, sizeof(slot.identity.item_code));
  std::memcpy(slot.identity.item_code, code.data(),
              code.size() < kItemCodeLength ? code.size() : kItemCodeLength);
  return code;
}

// ---- account summary ----

bool CQX_Asset::BuildRequest(std::int64_t, std::int64_t, ControlCall& call) {
  const TradingEngine& engine = *context_.engine;
  BeginRequest(call, "ph131501a", "0");
  AddInput(call, "계좌번호", engine.login().account_number);
  AddInput(call, "비밀번호", engine.login().account_password);
  AddInput(call, "조회일자", std::string_view(engine.clock_text()).substr(0, 8));
  AddInput(call, "통화코드", "TOT_KRW");
  return true;
}

TrOutcome CQX_Asset::HandleTrData(std::string_view text1, std::string_view,
                                  std::string_view request_name, std::string_view text4,
                                  std::string_view, std::string_view) {
  // An empty reply keeps every earlier account value and returns a default outcome instead of
  // zeroing the summary.
  if (RowCount(text1, text4, request_name) < 1) {
    context_.Log("계좌 조회 응답에 내용이 없어 기존 값을 유지합니다");
    return TrOutcome{};
  }
  // Every summary field is taken from row 0 and parsed by its leading number.
  const auto value = [&](std::string_view field) {
    return LeadingReal(Output(text1, text4, request_name, 0, field));
  };
  AccountAnswer& answer = context_.engine->account_answer();
  answer.deposit_balance = value("당일예탁금잔액");
  answer.margin = value("위탁증거금");
  answer.additional_margin = value("추가증거금필요액");
  answer.realized_profit = value("청산손익");
  answer.eval_profit = value("평가손익");
  answer.fees = value("수수료");
  answer.deposit_asset_eval = value("예탁자산평가액");
  answer.withdrawable = value("인출가능금액");
  answer.orderable_amount = value("주문가능금액");
  return TrOutcome{true, 0, -1};
}

// ---- open positions ----

bool CQX_Migyul::BuildRequest(std::int64_t, std::int64_t, ControlCall& call) {
  const TradingEngine& engine = *context_.engine;
  BeginRequest(call, "ph020401a", "0");
  AddInput(call, "계좌번호", engine.login().account_number);
  AddInput(call, "비밀번호", engine.login().account_password);
  AddInput(call, "종목코드", "");
  AddInput(call, "관심그룹명", "");
  AddInput(call, "고객번호", "");
  return true;
}

TrOutcome CQX_Migyul::HandleTrData(std::string_view text1, std::string_view,
                                   std::string_view request_name, std::string_view text4,
                                   std::string_view, std::string_view) {
  // The load phase decides how a position in an item outside the slots is treated. While loading,
  // it marks slot 0 and stops reading any further rows. Afterwards, such rows are only logged and
  // skipped.
  const bool starting = context_.engine->control().load_phase == kLoadPhaseLoading;
  const std::int32_t rows = RowCount(text1, text4, request_name);
  // Slot 0's position row is reset here and refilled only from a row whose item is in slot 0, so
  // without such a row it stays a default PositionRow.
  PositionRow& item_row = context_.slots[0].position_row;
  item_row = PositionRow{};
  // Flags are cleared for every slot first, so a slot whose position is missing from the reply
  // ends up unlisted.
  for (int i = 0; i < context_.slots_in_use(); ++i) {
    context_.slot(i).answers.position_listed = false;
    context_.slot(i).answers.other_item_held = false;
  }
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::string code = Output(text1, text4, request_name, row, "종목코드");
    const int index = context_.FindSlot(code);
    if (index < 0) {
      if (starting) {
        context_.Log("다른 종목의 잔고가 있습니다: " + std::string(TrimAnswerBlanks(code)));
        context_.slot(0).answers.other_item_held = true;
        break;
      }
      context_.Log("다른 종목의 잔고는 반영하지 않습니다: " + std::string(TrimAnswerBlanks(code)));
      continue;
    }
    // A row with an unrecognised side is skipped. If several valid rows name the same slot, the
    // last one's values remain.
    const std::int32_t side = AnswerSide(Output(text1, text4, request_name, row, "매도매수구분"));
    if (side == kSideNone) {
      context_.Log("잔고 매도매수구분 오류로 무시합니다: " + std::string(TrimAnswerBlanks(code)));
      continue;
    }
    const std::int32_t quantity =
        LeadingInteger(Output(text1, text4, request_name, row, "미결제수량"));
    const double average = LeadingReal(Output(text1, text4, request_name, row, "평균가"));
    BrokerageAnswers& answers = context_.slot(index).answers;
    answers.position_listed = true;
    answers.position_side = side;
    answers.position_quantity = quantity;
    answers.position_average = average;
    answers.position_eval = LeadingReal(Output(text1, text4, request_name, row, "평가손익"));
    answers.position_tick_value = LeadingReal(Output(text1, text4, request_name, row, "틱가치"));
    if (index == 0) {
      item_row = PositionRow{true, side, quantity, average};
    }
  }
  return TrOutcome{true, 0, -1};
}

// ---- unfilled orders ----

bool CQX_Michegyul::BuildRequest(std::int64_t wparam, std::int64_t, ControlCall& call) {
  const int index = RequestSlot(context_, wparam);
  if (index < 0) {
    return false;
  }
  const TradingEngine& engine = *context_.engine;
  const std::string code = TrimmedItemCode(context_.slot(index));
  BeginRequest(call, "ph020201a", std::to_string(index));
  call.slot = index;
  AddInput(call, "계좌번호", engine.login().account_number);
  AddInput(call, "비밀번호", engine.login().account_password);
  AddInput(call, "필러", "");
  AddInput(call, "종목코드", code);
  AddInput(call, "관심그룹명", "");
  AddInput(call, "고객번호", "");
  return true;
}

TrOutcome CQX_Michegyul::HandleTrData(std::string_view text1, std::string_view,
                                      std::string_view request_name, std::string_view text4,
                                      std::string_view, std::string_view) {
  // The request name is the slot index set in BuildRequest; an unusable one drops the reply
  // without touching any slot.
  const int index = context_.SlotOfRequestName(request_name);
  if (index < 0) {
    context_.Log("미체결 조회 응답의 종목 번호 오류: " + std::string(request_name));
    return TrOutcome{};
  }
  // Both the order list and the fixed answer array are rebuilt from nothing on every reply, and
  // rows for other items are skipped.
  std::vector<WorkingOrder>& orders = context_.slots[index].working_orders;
  orders.clear();
  BrokerageAnswers& answers = context_.slot(index).answers;
  answers.working_count = 0;
  const std::int32_t rows = RowCount(text1, text4, request_name);
  for (std::int32_t row = 0; row < rows; ++row) {
    if (context_.FindSlot(Output(text1, text4, request_name, row, "종목코드")) != index) {
      continue;
    }
    const std::int32_t side = AnswerSide(Output(text1, text4, request_name, row, "매도매수구분"));
    const std::string number(TrimAnswerBlanks(Output(text1, text4, request_name, row, "주문번호")));
    if (side == kSideNone || number.empty()) {
      context_.Log("미체결 주문내역 오류로 무시합니다: " + number);
      continue;
    }
    const std::int32_t remaining =
        LeadingInteger(Output(text1, text4, request_name, row, "미체결수량"));
    orders.push_back(WorkingOrder{number, side, remaining});
    // The fixed array stores at most kMaxWorkingOrders entries, but working_count keeps counting.
    // With a limit of 10 and 12 valid rows, 10 are stored and the count reads 12; the vector holds
    // all 12.
    if (answers.working_count < kMaxWorkingOrders) {
      answers.working[answers.working_count] =
          WorkingOrderAnswer{LeadingInteger(number), side, remaining};
    }
    ++answers.working_count;
  }
  return TrOutcome{true, index, -1};
}

// ---- orderable quantities ----

bool CQX_Avail::BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) {
  const int index = RequestSlot(context_, wparam);
  if (index < 0) {
    return false;
  }
  // lparam is the side asked about; it must be the sell or buy code and is sent as text in the
  // side input.
  if (lparam != kSideSell && lparam != kSideBuy) {
    context_.Log("주문가능수량 조회 매매구분 오류: " + std::to_string(lparam));
    return false;
  }
  const TradingEngine& engine = *context_.engine;
  const std::string code = TrimmedItemCode(context_.slot(index));
  BeginRequest(call, "ph710201", std::to_string(index));
  call.slot = index;
  AddInput(call, "계좌번호", engine.login().account_number);
  AddInput(call, "비밀번호", engine.login().account_password);
  AddInput(call, "종목코드", code);
  AddInput(call, "매수매도구분", std::to_string(lparam));
  AddInput(call, "주문가격", "");
  AddInput(call, "주문유형구분", "1");
  AddInput(call, "STOP가격", "");
  AddInput(call, "행사예약", "");
  return true;
}

TrOutcome CQX_Avail::HandleTrData(std::string_view text1, std::string_view,
                                  std::string_view request_name, std::string_view text4,
                                  std::string_view, std::string_view) {
  const int index = context_.SlotOfRequestName(request_name);
  if (index < 0) {
    context_.Log("주문가능수량 응답의 종목 번호 오류: " + std::string(request_name));
    return TrOutcome{};
  }
  // An empty reply keeps the old quantities and reports not-ok for this slot.
  if (RowCount(text1, text4, request_name) < 1) {
    context_.Log("주문가능수량 응답에 내용이 없어 기존 값을 유지합니다");
    return TrOutcome{false, index, -1};
  }
  ItemSlot& slot = context_.slot(index);
  slot.answers.closable_quantity =
      LeadingInteger(Output(text1, text4, request_name, 0, "청산가능수량"));
  // The stored orderable quantity is the reply's orderable figure minus its closable figure: 5
  // orderable with 2 closable stores 3.
  slot.position.orderable_quantity =
      LeadingInteger(Output(text1, text4, request_name, 0, "주문가능수량")) -
      slot.answers.closable_quantity;
  return TrOutcome{true, index, -1};
}

}  // namespace trevik
