/*
 * Turns the engine's requests into control calls that run on a request thread, and routes the
 * control's events, which arrive on the engine's thread, to a request window chosen by type.
 * PostRequest has a window build each call, registers it with the waits and, for orders, with the
 * desk, then posts it unless the connection is away. CheckWaits runs on a message to kLinkTarget:
 * it re-asks or gives up overdue requests, and while away it drives the log-in retries instead.
 * Order calls that the control refuses on the request thread are kept under a mutex and handed
 * back to the engine's thread by a loop message. Connection statuses drive the start-up, the
 * handling of a loss, the backoff retries and, after a reconnection, the engine's reconciliation
 * of its book.
 */
#include "broker/broker_link.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "base/leading_number.h"
#include "broker/control/status_codes.h"
#include "broker/orders/order_notice.h"
#include "broker/routing/account_windows.h"
#include "broker/routing/market_windows.h"
#include "broker/routing/order_windows.h"
#include "engine/trading_states.h"

namespace trevik {
namespace {

// The screen number of an event: decimal digits only.
std::int32_t ScreenNumber(std::string_view screen) {
  // Blanks are trimmed first, so "12a" or "1234567" give -1; FindWindow then finds no window for
  // that number.
  const std::string_view text = TrimAnswerBlanks(screen);
  if (text.empty() || text.size() > 6) {
    return -1;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return -1;
    }
  }
  // Only a string of one to six digits reaches the conversion.
  return LeadingInteger(text);
}

// The screen of the start-up request that is posted on every connection; its answers have no
// window and are dropped without a log line.
constexpr std::int32_t kStartupScreen = 9999;

// A positive number names an entry and a negative one an exit, by its absolute value: 2 gives "2차
// 진입", -3 gives "3차 청산", and 0 falls to the exit form.
std::string SetName(std::int32_t set_number) {
  return set_number > 0 ? std::to_string(set_number) + "차 진입"
                        : std::to_string(-set_number) + "차 청산";
}

}  // namespace

// context_ is declared first, so it exists before the desk and the start-up checks take it by
// reference; its engine and hooks start null and are filled by Attach and the line below.
BrokerLink::BrokerLink(const BrokerLinkSetup& setup)
    : context_{*setup.control, *setup.display, *setup.clock, *setup.loop, nullptr, nullptr, {}, {}},
      setup_(setup),
      waits_(setup.answer_wait_seconds, setup.max_reasks),
      desk_(context_, *this, setup.order_wait_seconds, setup.max_settle_rounds),
      startup_(context_, setup.login_wait_seconds, setup.events) {
  // The windows reach the link's OrderHooks through the context, so this is set before any window
  // is made.
  context_.hooks = this;
  // Constructed in the order 3, 7, 4, 5, 8, 11, 13, 14, 17.
  windows_[kRequestAccount] = std::make_unique<CQX_Asset>(context_);
  windows_[kRequestOrderable] = std::make_unique<CQX_Avail>(context_);
  windows_[kRequestPositions] = std::make_unique<CQX_Migyul>(context_);
  windows_[kRequestUnfilled] = std::make_unique<CQX_Michegyul>(context_);
  windows_[kRequestQuote] = std::make_unique<CQX_Current>(context_);
  windows_[kRequestMinuteHistory] = std::make_unique<CQX_Chart_Bun_T>(context_);
  windows_[kRequestTickHistory] = std::make_unique<CQX_Chart_Tick_T>(context_);
  windows_[kRequestOrder] = std::make_unique<CQX_Order>(context_);
  windows_[kRequestCancel] = std::make_unique<CQX_Order_Cancel>(context_);

  // Both thread forms run each call through Execute; which thread that is depends on the form.
  CTrThread::Executor executor = [this](const ControlCall& call) { Execute(call); };
  // The queued form runs calls from kMsgRunControlCall messages on the engine's loop, which
  // Receive forwards to it; queued_thread_ is a non-owning pointer for that forwarding, while
  // thread_ owns the thread.
  if (setup.thread_form == TrThreadForm::kQueued) {
    auto queued = std::make_unique<QueuedTrThread>(executor, *setup.loop, kLinkTarget);
    queued_thread_ = queued.get();
    thread_ = std::move(queued);
  } else {
    thread_ = std::make_unique<WorkerTrThread>(executor, std::chrono::milliseconds(5000));
  }
  // The link is registered as the event sink last, once the windows and the thread exist.
  context_.control.SetEventSink(this);
}

BrokerLink::~BrokerLink() {
  // The request thread is closed before the sink is cleared, while the members that Execute uses
  // still exist.
  thread_->Close();
  context_.control.SetEventSink(nullptr);
}

void BrokerLink::Attach(TradingEngine& engine) {
  context_.engine = &engine;
}

void BrokerLink::LogIn(const LoginValues& login) {
  // The login is kept so a retry can send it again, and so it can be used for the account
  // registration and the hand-off to the engine on connection.
  login_ = login;
  SendLogIn();
  // The start-up checks time the log-in wait from this moment; CheckWaits calls CheckLogin each
  // second.
  startup_.LoginSent(context_.clock.EpochSeconds());
}

void BrokerLink::SendLogIn() {
  ControlCall call;
  call.kind = ControlCall::Kind::kLogIn;
  call.text1 = login_.user_id;
  call.text2 = login_.password;
  call.text3 = login_.certificate_password;
  call.server = login_.server_type;
  thread_->Post(std::move(call));
}

// ---- requests (engine's thread) ----

void BrokerLink::PostRequest(std::int32_t window, std::int64_t wparam, std::int64_t lparam) {
  // Nothing is posted after Close or before Attach, nor for a number outside the 18-slot table or
  // a slot that holds no window.
  if (closed_ || context_.engine == nullptr || window < 0 || window >= 18 ||
      windows_[window] == nullptr) {
    return;
  }
  ControlCall call;
  // The window fills the call from wparam and lparam, and may decline to build it.
  if (!windows_[window]->BuildRequest(wparam, lparam, call)) {
    return;
  }
  // Every call carries the key from the last connected status.
  call.key = key_;
  const bool order = window == kRequestOrder || window == kRequestCancel;
  // The away check for orders comes before the waits and the desk, so an unsent order is never
  // registered as awaited or in flight.
  if (order && Away()) {
    // Never sent while away, and not followed: the engine's reconciliation after the next
    // log-in finds it unsent (its set wrote it ahead) and decides again.
    context_.Log((window == kRequestCancel ? "접속 끊김 중이라 취소주문을 보내지 않습니다: "
                                           : "접속 끊김 중이라 주문을 보내지 않습니다: ") +
                 SetName(call.set_number));
    return;
  }
  const std::int64_t now = context_.clock.EpochSeconds();
  // The waits may refuse a call, such as a second page for a chart still awaited; then nothing is
  // posted.
  if (!waits_.Posted(call, now)) {
    // One page at a time per chart: the page awaited is asked again by the wait.
    context_.Log("차트 조회 응답 대기중이라 다시 요청하지 않습니다");
    return;
  }
  // The desk follows an order only once the waits have accepted it, and times it from now.
  if (order) {
    desk_.Sent(call, now);
  }
  // Only non-order calls reach this point while away; they stay registered, and Restart re-posts
  // them after a reconnection.
  if (Away()) {
    return;  // awaited: sent again on the next connection
  }
  thread_->Post(std::move(call));
}

void BrokerLink::StopRealTime(std::int32_t window) {
  // A release is sent only by a window whose ReleasesFeed is true, and never while away.
  if (closed_ || Away() || window < 0 || window >= 18 || windows_[window] == nullptr ||
      !windows_[window]->ReleasesFeed()) {
    return;
  }
  ControlCall call;
  call.kind = ControlCall::Kind::kReleaseScreen;
  call.type = window;
  call.key = key_;
  call.screen = windows_[window]->screen();
  thread_->Post(std::move(call));
}

void BrokerLink::DropUnsentOrders() {
  // Each order the thread had not yet handed to the control is logged, when an engine is attached,
  // and always reported to the desk as dropped.
  for (const ControlCall& call : thread_->DropUnsentOrders()) {
    if (context_.engine != nullptr) {
      context_.Log((call.type == kRequestCancel ? "종료 중 전송되지 않은 취소주문 삭제: "
                                                : "종료 중 전송되지 않은 주문 삭제: ") +
                   SetName(call.set_number));
    }
    desk_.Dropped(call);
  }
}

void BrokerLink::ForgetItem(int slot) {
  // Out-of-range slots are ignored; otherwise the waits for that slot end.
  if (slot >= 0 && slot < kItemSlotCount) {
    waits_.EndSlot(slot);
  }
}

void BrokerLink::Close() {
  // Close runs only once; afterwards PostRequest, StopRealTime, the loss handling and CheckWaits
  // all check closed_.
  if (closed_) {
    return;
  }
  closed_ = true;
  thread_->Close();
}

// ---- the request thread ----

void BrokerLink::Execute(const ControlCall& call) {
  // This runs on the request thread: it touches only the control, setup_ and the failed list, and
  // the list only under failed_mutex_.
  BrokerControl& control = context_.control;
  switch (call.kind) {
    case ControlCall::Kind::kLogIn:
      control.LogIn(call.text1, call.text2, call.text3, call.server);
      return;
    case ControlCall::Kind::kRegisterAccount:
      control.RegisterAccount(call.key, call.text1, call.text2);
      return;
    case ControlCall::Kind::kRequest:
      // Every input is set under the call's key before the request that sends them.
      for (const auto& [name, value] : call.inputs) {
        control.SetInput(call.key, name, value);
      }
      control.RequestTr(call.key, call.request_name, call.tr_code, call.continuation_key,
                        call.screen);
      return;
    case ControlCall::Kind::kPlaceOrder:
      // The observer sees the order on this thread, just before the control call.
      if (setup_.order_observer != nullptr) {
        setup_.order_observer->OrderLeaving(call);
      }
      // Only a negative return counts as a failure here; the call is handed to the engine's thread
      // because the desk is used there.
      if (control.PlaceOrder(call.key, call.request_name, call.screen, call.account,
                             call.order_kind, call.item_code, call.quantity, call.price,
                             call.stop_price, call.price_type, call.order_number,
                             call.account) < 0) {
        // Handed back to the engine's thread.
        {
          std::lock_guard<std::mutex> lock(failed_mutex_);
          failed_calls_.push_back(call);
        }
        // One message is posted per failure, but HandleFailedCalls drains the whole list, so a
        // later message may find it empty.
        context_.loop.Post(Message{kLinkTarget, kMsgLinkCallFailed, 0, 0});
      }
      return;
    case ControlCall::Kind::kReleaseScreen:
      control.ReleaseScreen(call.key, call.screen);
      return;
  }
}

void BrokerLink::Receive(const Message& message) {
  switch (message.code) {
    case kMsgRunControlCall:
      // Only the queued form posts these messages; with the worker form the pointer stays null and
      // such a message is ignored.
      if (queued_thread_ != nullptr) {
        queued_thread_->Receive(message);
      }
      return;
    case kMsgLinkCallFailed:
      HandleFailedCalls();
      return;
    case kMsgLinkCheckWaits:
      CheckWaits();
      return;
    default:
      return;
  }
}

void BrokerLink::HandleFailedCalls() {
  // Swapping under the lock keeps the lock short, and new failures can gather while these are
  // handled.
  std::vector<ControlCall> failed;
  {
    std::lock_guard<std::mutex> lock(failed_mutex_);
    failed.swap(failed_calls_);
  }
  for (const ControlCall& call : failed) {
    // Once routing stops, the rest of the batch is dropped without reaching the desk.
    if (!Routing()) {
      return;
    }
    context_.Log((call.type == kRequestCancel ? "취소주문 전송 실패: " : "주문 전송 실패: ") +
                 SetName(call.set_number));
    desk_.CallFailed(call);
  }
}

// ---- events (engine's thread) ----

bool BrokerLink::Routing() const {
  // False before Attach and from the moment the engine begins shutting down.
  return context_.engine != nullptr && !context_.engine->control().shutting_down &&
         !context_.engine->control().shut_down;
}

CTrWnd* BrokerLink::FindWindow(std::int32_t type) {
  // The -1 from ScreenNumber, or from an unknown feed, falls here and yields null.
  if (!Routing() || type < 0 || type >= 18) {
    return nullptr;
  }
  return windows_[type].get();
}

void BrokerLink::OnConnectStatus(std::string_view key, std::int32_t status) {
  if (context_.engine == nullptr) {
    return;
  }
  if (status == kStatusConnected) {
    // Every connected status, first or renewed, replaces the key, registers the account and
    // re-sends the start-up request.
    key_.assign(key);
    ControlCall registration;
    registration.kind = ControlCall::Kind::kRegisterAccount;
    registration.key = key_;
    registration.text1 = login_.account_number;
    registration.text2 = login_.account_password;
    thread_->Post(std::move(registration));
    ControlCall startup;
    startup.kind = ControlCall::Kind::kRequest;
    startup.key = key_;
    startup.request_name = "RQ_1";
    startup.tr_code = "ph015301";
    startup.screen = std::to_string(kStartupScreen);
    thread_->Post(std::move(startup));
    // A first connection starts the start-up, a connection while away completes a reconnection,
    // and any other connected status only re-sends the two calls.
    if (!startup_.connected()) {
      // The first connection starts the start-up.
      startup_.Connected();
      context_.engine->SetLogin(login_);
      context_.Done(kEventStartup, -1);
    } else if (Away()) {
      Reconnected();
    }
    return;
  }
  // An order-refusing status reaches the desk before the loss handling below.
  if (RefusesOrder(status) && Routing()) {
    desk_.RefusedByStatus(StatusMessage(status));
  }
  // While away, a loss status and a failed log-in both mean that a retry failed.
  const bool reconnection_failed =
      Away() && (IsConnectionLoss(status) || status == kStatusLoginFailed);
  // Before the first connection, or after Close, a loss falls through to a plain message, and a
  // failed log-in there ends the program.
  if (startup_.connected() && !closed_ && (IsConnectionLoss(status) || reconnection_failed)) {
    ConnectionFailed(status);
    return;  // a log-in again that fails never ends the program
  }
  context_.display.ShowMessage(StatusMessage(status));
  // Reached for a failed log-in outside the retries, such as the first log-in.
  if (status == kStatusLoginFailed) {
    login_failed_ = true;
    context_.clock.Quit();
  }
}

void BrokerLink::ConnectionFailed(std::int32_t status) {
  const std::int64_t now = context_.clock.EpochSeconds();
  // While a retry is under way, Failed returns the next, longer wait; otherwise Lost records a new
  // loss and returns false if the link is already away.
  if (reconnect_.phase() == ReconnectBackoff::Phase::kTrying) {
    const std::int32_t wait = reconnect_.Failed(now);
    context_.Log("재접속 실패 (" + StatusMessage(status) + "): " + std::to_string(wait) +
                 "초 후 다시 접속합니다");
    return;
  }
  if (!reconnect_.Lost(now)) {
    return;  // told again while away: still one loss
  }
  context_.display.ShowMessage(StatusMessage(status));
  if (Routing()) {
    context_.Log("서버 접속 끊김 (" + StatusMessage(status) + "): " +
                 std::to_string(ReconnectBackoff::kFirstWaitSeconds) + "초 후 다시 접속합니다");
  }
  // Orders not yet handed to the control stay unsent; the reconciliation settles their sets.
  for (const ControlCall& call : thread_->DropUnsentOrders()) {
    if (Routing()) {
      context_.Log((call.type == kRequestCancel ? "접속 끊김으로 보내지 못한 취소주문: "
                                                : "접속 끊김으로 보내지 못한 주문: ") +
                   SetName(call.set_number));
    }
    desk_.Dropped(call);
  }
  // The engine hears of the loss only after the desk has been given the dropped orders.
  if (Routing()) {
    context_.engine->ConnectionLost();
  }
  if (setup_.events != nullptr) {
    setup_.events->OnConnection(false, StatusMessage(status));
  }
}

void BrokerLink::DriveReconnection(std::int64_t now) {
  // A try that got no answer in time counts as failed and schedules the next one; otherwise a try
  // that has come due sends the saved log-in again.
  if (reconnect_.TryOverdue(now)) {
    const std::int32_t wait = reconnect_.Failed(now);
    context_.Log("재접속 응답 없음: " + std::to_string(wait) + "초 후 다시 접속합니다");
    return;
  }
  if (reconnect_.TryDue(now)) {
    context_.Log("서버에 다시 접속합니다 (" + std::to_string(reconnect_.tries()) + "번째 시도)");
    SendLogIn();
  }
}

void BrokerLink::Reconnected() {
  // The count is read before Connected, so the log names the try that succeeded.
  const std::int32_t tries = reconnect_.tries();
  reconnect_.Connected();
  const std::int64_t now = context_.clock.EpochSeconds();
  // The book is reconciled only when the engine had finished loading; during loading the start-up
  // requests carry on by themselves.
  const bool reconcile = Routing() && context_.engine->control().load_phase == kLoadPhaseReady;
  if (Routing()) {
    context_.Log("서버에 다시 접속되었습니다 (" + std::to_string(tries) + "번째 시도)");
  }
  if (reconcile) {
    // The reconciliation reads these afresh.
    for (const std::int32_t type :
         {kRequestAccount, kRequestPositions, kRequestUnfilled, kRequestOrderable}) {
      // Ending these waits keeps Restart from re-posting them, since the reconciliation asks for
      // them again.
      waits_.EndType(type);
    }
  }
  // What was awaited when the connection went (a start-up answer, a chart page, a quote) is
  // asked again on this one.
  for (ControlCall call : waits_.Restart(now)) {
    call.key = key_;
    thread_->Post(std::move(call));
  }
  if (setup_.events != nullptr) {
    setup_.events->OnConnection(true, "서버에 다시 접속되었습니다");
  }
  // The reconciliation begins after the awaited calls are re-posted and the event port has been
  // told.
  if (reconcile) {
    BeginReconciliation();
  }
}

void BrokerLink::BeginReconciliation() {
  // The orders in flight are settled by the reconciliation, which re-attaches those still
  // working.
  desk_.ForgetOrdersInFlight();
  // GiveUp also calls this to restart a reconciliation whose answers did not come.
  context_.Done(kEventReconnected, 0);
}

void BrokerLink::OnTrData(std::string_view text1, std::string_view screen,
                          std::string_view request_name, std::string_view text4,
                          std::string_view text5, std::string_view continuation_key,
                          std::string_view) {
  // The screen number doubles as the window type, since the windows are indexed by request type.
  const std::int32_t type = ScreenNumber(screen);
  CTrWnd* window = FindWindow(type);
  if (window == nullptr) {
    // The start-up request on screen "9999" is answered but not used.
    if (Routing() && type != kStartupScreen) {
      context_.Log("처리할 화면이 없는 응답은 무시합니다: " + FromControl(screen));
    }
    return;
  }
  if (RequestWaits::Watched(type)) {
    // The account and positions requests are named "0" whatever the items.
    const bool account_wide = type == kRequestAccount || type == kRequestPositions;
    // For the account-wide types, a request name of "0" gives slot 0 and anything else gives -1;
    // other types find their slot from the request name.
    const int slot = account_wide ? (TrimAnswerBlanks(request_name) == "0" ? 0 : -1)
                                  : context_.SlotOfRequestName(request_name);
    if (!waits_.Outstanding(type, slot)) {
      // Late or repeated: once the request was answered, another answer must not be taken
      // (a quote answer would set the item up again, a chart page rebuild a complete chart).
      context_.Log("요청하지 않은 응답을 무시합니다 [" + std::to_string(type) + "] " +
                   FromControl(request_name));
      return;
    }
  }
  const TrOutcome outcome =
      window->HandleTrData(text1, screen, request_name, text4, text5, continuation_key);
  if (!outcome.answered) {
    return;  // waited for further, asked again when overdue
  }
  // The answer ends its wait before the engine handles it through Done.
  waits_.Answered(type, outcome.request_slot, context_.clock.EpochSeconds());
  // Read before Done, so these flags show the phase the answer arrived in.
  const bool starting = context_.engine->control().load_phase == kLoadPhaseLoading;
  const bool reconciling =
      !starting && context_.engine->control().connection == kConnectionReconcilingAnswers;
  // At start-up or in a reconciliation, slot 0's position row goes to the desk; with no row, the
  // side is none and the quantity is zero.
  if (type == kRequestPositions && (starting || reconciling)) {
    const PositionRow& row = context_.slots[0].position_row;
    desk_.TakeStartupPosition(0, row.present ? row.side : kSideNone, row.present ? row.quantity : 0,
                              row.average_price);
  }
  context_.Done(type, outcome.event_slot);
  // The load phase is read again after Done: the orderable answer that turns loading into ready
  // triggers the check of working orders, once.
  if (type == kRequestOrderable && starting &&
      context_.engine->control().load_phase == kLoadPhaseReady) {
    startup_.CheckWorkingOrders(desk_);
  }
  // In the same way, the orderable answer that moves a reconciliation on to its quote step makes
  // the working orders followed again.
  if (type == kRequestOrderable && reconciling && Routing() &&
      context_.engine->control().connection == kConnectionReconcilingQuote) {
    // The book is settled: the working orders are followed again, as after a start-up.
    startup_.CheckWorkingOrders(desk_);
  }
  // The desk hears of the unfilled and positions answers after the engine has taken them.
  if ((type == kRequestUnfilled || type == kRequestPositions) && Routing()) {
    desk_.AnswerArrived(type, outcome.request_slot);
  }
}

void BrokerLink::OnRealData(std::string_view text1, std::string_view item_code,
                            std::string_view feed_name, std::string_view text4) {
  // The feed names in the control's code page, converted once.
  static const std::string quote_feed = ControlText("해외선물시세");
  static const std::string book_feed = ControlText("해외선물호가");
  static const std::string order_feed = ControlText("해외선물주문");
  std::int32_t type = -1;
  // Quote and book feeds share the quote window and the order feed uses the order window; any
  // other name keeps -1, so FindWindow finds nothing.
  if (feed_name == quote_feed || feed_name == book_feed) {
    type = kRequestQuote;
  } else if (feed_name == order_feed) {
    type = kRequestOrder;
  }
  if (CTrWnd* window = FindWindow(type)) {
    window->HandleRealData(text1, item_code, feed_name, text4);
  } else if (Routing()) {
    // LogOnce keeps a steady unhandled feed from filling the log.
    context_.LogOnce("처리하지 않는 실시간 수신은 무시합니다: " + FromControl(feed_name));
  }
}

void BrokerLink::OnOrderEvent(std::string_view text1, std::string_view kind, std::int32_t ignored,
                              std::string_view field_list) {
  // Every order event goes to the order window, whatever its kind.
  if (CTrWnd* window = FindWindow(kRequestOrder)) {
    window->HandleOrderEvent(text1, kind, ignored, field_list);
  }
}

namespace {

// The code a message starts with, blanks and an opening bracket skipped: five digits, or empty.
std::string_view MessageCode(std::string_view message) {
  // Example: for " [00712] text" the blank and the bracket are skipped and "00712" is returned;
  // "[0071" is too short and gives an empty code.
  std::size_t at = 0;
  while (at < message.size() && message[at] == ' ') {
    ++at;
  }
  if (at < message.size() && message[at] == '[') {
    ++at;
  }
  const std::string_view code = message.substr(at, 5);
  if (code.size() != 5) {
    return {};
  }
  for (const char c : code) {
    if (c < '0' || c > '9') {
      return {};
    }
  }
  return code;
}

}  // namespace

bool BrokerLink::IsRejectionMessage(std::string_view message) {
  // Only the exact code 00700 counts as an order rejection.
  return MessageCode(message) == "00700";
}

bool BrokerLink::IsRefusalMessage(std::string_view message) {
  // Refusals are the 007xx codes; other codes (a plain notice) refuse nothing.
  return MessageCode(message).substr(0, 3) == "007";
}

void BrokerLink::OnTrMessage(std::string_view, std::string_view screen, std::string_view,
                             std::string_view, std::string_view message) {
  const std::int32_t type = ScreenNumber(screen);
  if (Routing()) {
    // Both go to the desk as slot 0; the message itself is shown in every case, even during
    // shutdown.
    if (type == kRequestOrder && IsRejectionMessage(message)) {
      desk_.RefusedByMessage(0);
    } else if (type == kRequestCancel && IsRefusalMessage(message)) {
      desk_.CancelRefused(0);
    }
  }
  context_.display.ShowMessage(FromControl(message));
}

void BrokerLink::OnServerMessage(std::string_view, std::string_view type,
                                 std::string_view message) {
  context_.display.ShowMessage("Type[" + FromControl(type) + "] Message[" + FromControl(message) +
                               "]");
}

// ---- orders in flight ----

void BrokerLink::OrderReported(int slot, const OrderNoticeFields& notice) {
  desk_.OrderReported(slot, notice);
}

void BrokerLink::BalanceReported(int slot, const BalanceNoticeFields& balance) {
  desk_.BalanceReported(slot, balance);
}

void BrokerLink::AskUnfilledAndPositions(int slot) {
  // The unfilled request is for the given slot, while positions are always asked account-wide
  // through slot 0.
  PostRequest(kRequestUnfilled, slot, 0);
  AskPositions();
}

void BrokerLink::AskPositions() {
  // This flag is set before the request; GiveUp clears it if no answer comes.
  context_.slot(0).orders.positions_requested = true;
  PostRequest(kRequestPositions, 0, 0);
}

void BrokerLink::StopTradingItem(int slot, std::string_view reason) {
  context_.Log(reason);
  // Only slot 0 stops the engine, and only if it is not already stopped; the message box is shown
  // for any slot.
  if (slot == 0 && context_.engine->control().run_mode != kRunStopped) {
    context_.engine->Stop();
  }
  context_.display.ShowMessage(
      "[주문 확인 오류발생]\n증권사에서 주문 상태를 확인할 수 없어 매매를 중지합니다.\nHTS에서 "
      "주문과 잔고를 확인해 주세요.");
}

// ---- waits ----

void BrokerLink::CheckWaits() {
  const std::int64_t now = context_.clock.EpochSeconds();
  // The log-in wait is checked before the routing test, since the start-up depends on it before an
  // engine is routing.
  startup_.CheckLogin(now);
  if (!Routing() || closed_) {
    return;
  }
  if (Away()) {
    // Nothing is asked again while away: the next connection asks for what is awaited.
    DriveReconnection(now);
    return;
  }
  // After each give-up the loop stops if routing ended or the start-up stopped, so the remaining
  // due entries are not acted on.
  for (const RequestWaits::Due& due : waits_.Check(now)) {
    if (due.give_up) {
      GiveUp(due.type, due.slot);
      if (!Routing() || startup_.stopped()) {
        return;
      }
      continue;
    }
    context_.Log("응답이 없어 다시 조회합니다 [" + std::to_string(due.type) + "]");
    // The stored call is copied and given the current key, which a reconnection may have changed.
    ControlCall again = due.call;
    again.key = key_;
    thread_->Post(std::move(again));
  }
  desk_.CheckWaits(now);
}

void BrokerLink::GiveUp(std::int32_t type, int slot) {
  const bool item_ready = slot >= 0 && slot < kItemSlotCount && context_.slot(slot).ready;
  // During loading, or for a quote whose item is not ready, the start-up checks decide what a
  // give-up means.
  if (context_.engine->control().load_phase == kLoadPhaseLoading ||
      (type == kRequestQuote && !item_ready)) {
    startup_.RequestGivenUp(type);
    return;
  }
  const std::int32_t connection = context_.engine->control().connection;
  if (connection == kConnectionReconcilingAnswers || connection == kConnectionReconcilingQuote) {
    // The reconciliation cannot end without its answers: it starts again, and nothing trades
    // meanwhile.
    context_.Log("재접속 조회 응답이 없어 잔고 대조를 다시 시작합니다 [" + std::to_string(type) +
                 "]");
    BeginReconciliation();
    return;
  }
  context_.Log("응답이 없어 조회를 중단합니다 [" + std::to_string(type) + "]");
  // Otherwise the flag set when the request was asked is cleared, and for a chart type Done is
  // called with the pages it already has.
  ItemSlot& item = context_.slot(slot);
  if (type == kRequestPositions) {
    item.orders.positions_requested = false;
  } else if (type == kRequestOrderable) {
    item.orders.orderable_requested = false;
  } else if (RequestWaits::IsChartType(type)) {
    // Finished with what the chart has: an empty page completes a loading history and
    // ends a refresh.
    context_.Done(type, slot);
  }
}

}  // namespace trevik
