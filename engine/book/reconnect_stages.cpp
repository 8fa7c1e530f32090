// The reconciliation after a lost connection. While the connection is away nothing is decided
// or sent; once the link has logged in again the engine reads account, positions, working
// orders and the orderable quantity again and settles the book against them exactly as a
// restart settles the stored sets (restart_stages.cpp): orders still working are re-attached,
// orders gone while away are inferred filled or cancelled, and a difference nothing explains
// stops the run. Trading goes on once the item's quote (which asks for the feed again) is in.
#include <cstring>

#include "engine/book/position_book.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"

namespace trevik {
namespace {

constexpr const char* kOtherItemAfterReconnectMessage =
    "[잔고조회 오류발생]\n재접속 후 현재 매매종목 이외에 다른 종목의 잔고가 있어 매매를 "
    "중지합니다.\nHTS에서 잔고를 확인해 주세요.";

}  // namespace

void TradingEngine::ConnectionLost() {
  if (control_.load_phase != kLoadPhaseReady || control_.shutting_down || control_.shut_down) {
    return;  // the start-up reads everything after the log-in anyway
  }
  control_.connection = kConnectionAway;
  WriteRunLog("접속 끊김: 재접속 후 잔고를 확인할 때까지 주문하지 않습니다");
  display_.RefreshStatusRow(0);
}

bool TradingEngine::RefuseWhileReconnecting() {
  if (control_.connection == kConnectionUp) {
    return false;
  }
  WriteRunLog(kOrdersWaitForConnectionText);
  display_.ShowMessage(kOrdersWaitForConnectionText);
  return true;
}

void TradingEngine::ReconnectionStep(std::int32_t code, int index) {
  const std::int32_t phase = control_.connection;
  switch (code) {
    case kEventReconnected:
      ReconcileBegin();
      break;
    case kEventTimer:
      UpdateClock();
      display_.ShowClock();
      break;
    case kEventAccount:
      if (phase == kConnectionReconcilingAnswers) {
        exit_fills_since_account_ = 0;
        ComputeDayFiguresFromAnswer();
        WriteRunLog("재접속 계좌정보 조회완료");
        requests_.PostRequest(kRequestPositions, 0, 0);
      }
      break;
    case kEventPositions:
      if (phase == kConnectionReconcilingAnswers) {
        ReconcilePositionsLoaded();
      }
      break;
    case kEventUnfilled:
      if (phase == kConnectionReconcilingAnswers) {
        WriteRunLog("재접속 미체결 주문내역 조회완료");
        const ItemSlot& slot = slots_[0];
        requests_.PostRequest(kRequestOrderable, 0,
                              slot.position.side >= kSideSell ? slot.position.side : kSideBuy);
      }
      break;
    case kEventOrderable:
      if (phase == kConnectionReconcilingAnswers) {
        slots_[0].orders.orderable_requested = false;
        ReconcileOrderableLoaded();
      }
      break;
    case kEventQuote:
      if (phase == kConnectionReconcilingQuote) {
        ReconcileQuoteLoaded();
      }
      break;
    case kEventMinuteHistory:
    case kEventTickHistory:
      HandleHistoryPage(index, code);  // a history being loaded goes on
      break;
    case kEventOrderAccepted:
    case kEventOrderFilled:
    case kEventCancelConfirmed:
    case kEventOrderRejected:
    case kEventOrderError:
    case kEventCancelRefused:
      // Notices of re-attached orders: their sets follow them as always.
      HandleOrderEvent(index, code);
      break;
    default:
      // Live prices wait for the reconciled book: nothing is decided before.
      break;
  }
}

void TradingEngine::ReconcileBegin() {
  UpdateClock();
  if (control_.shutting_down || control_.shut_down) {
    return;
  }
  control_.connection = kConnectionReconcilingAnswers;
  // The last account answer, when nothing was exited after it: the reconciliation's answer
  // tells how much realised profit an exit filled away brought.
  realized_before_known_ = exit_fills_since_account_ == 0;
  realized_before_ = account_answer_.realized_profit;
  WriteRunLog("재접속 완료: 계좌, 잔고, 미체결 주문을 다시 조회하여 장부와 대조합니다");
  // Every order the book wrote is settled again from the brokerage's answers, as at a restart.
  ForgetOrderTracking(0);
  requests_.PostRequest(kRequestAccount, 0, 0);
}

void TradingEngine::ForgetOrderTracking(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  OrderTracking& orders = slot.orders;
  orders.order_number[0] = '\0';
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
  orders.positions_requested = false;
  orders.orderable_requested = false;
  orders.re_entry_state = ReEntryState::kIdle;
  orders.chained_add_on = false;
  orders.operator_cancel = false;
  orders.cancel_on_accept = false;
  slot.book.fill_pending = false;
  slot.book.order_accepted = false;
  order_reports_[static_cast<std::size_t>(index)] = OrderReport{};
}

void TradingEngine::ReconcilePositionsLoaded() {
  ItemSlot& slot = slots_[0];
  const BrokerageAnswers& answers = slot.answers;
  // As at the start-up: the positions answer is the whole truth, an item without a row is flat.
  slot.position.side = answers.position_listed ? answers.position_side : kSideNone;
  slot.position.quantity = answers.position_listed ? answers.position_quantity : 0;
  TakeListedPosition(slot);
  if (answers.other_item_held) {
    // The book is left as it is, and nothing trades until the operator has looked.
    WriteRunLog("재접속 후 다른 종목의 잔고가 있어 매매를 중지합니다");
    if (control_.run_mode != kRunStopped) {
      Stop();
    }
    display_.ShowMessage(kOtherItemAfterReconnectMessage);
    return;
  }
  WriteRunLog("재접속 미결제 잔고내역 조회완료");
  requests_.PostRequest(kRequestUnfilled, 0, 0);
}

void TradingEngine::ReconcileOrderableLoaded() {
  WriteRunLog("재접속 신규 주문가능 수량 조회완료");
  display_.RefreshAccountPanel(0);
  if (!SettleBookWithBrokerage(0) && !AdoptOrStopOnMismatch()) {
    return;  // the run stops; the book stays as it was written
  }
  control_.connection = kConnectionReconcilingQuote;
  // The quote answer also asks for the item's live feed again.
  requests_.PostRequest(kRequestQuote, 0, 0);
}

void TradingEngine::ReconcileQuoteLoaded() {
  UpdateClock();
  display_.RefreshQuote(0);
  SetPositionPhaseFromPosition(0);
  SettleRestoredOrders(0);
  realized_before_known_ = false;
  control_.connection = kConnectionUp;
  WriteRunLog("재접속 후 잔고 대조완료: 매매를 재개합니다");
  display_.RefreshStatusRow(0);
}

}  // namespace trevik
