#include "broker/broker_link.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "base/leading_number.h"
#include "broker/account_windows.h"
#include "broker/market_windows.h"
#include "broker/order_notice.h"
#include "broker/order_windows.h"
#include "broker/status_codes.h"

namespace trevik {
namespace {

constexpr const char* kNoAnswerMessage =
    "[조회 오류발생]\n증권사 응답이 없어 초기화를 중단합니다.\n프로그램을 다시 실행해 주세요.";
constexpr const char* kUnknownWorkingOrderMessage =
    "[미체결 조회 오류발생]\n프로그램이 모르는 미체결 주문이 있습니다.\nHTS에서 주문 정리 후 "
    "프로그램을 재실행 해주시기 바랍니다.";

constexpr std::int32_t kWatchedTypes[] = {
    kRequestAccount, kRequestPositions,     kRequestUnfilled,   kRequestOrderable,
    kRequestQuote,   kRequestMinuteHistory, kRequestTickHistory};

bool IsChartType(std::int32_t type) {
  return type == kRequestMinuteHistory || type == kRequestTickHistory;
}

// The screen number of an event: decimal digits only.
std::int32_t ScreenNumber(std::string_view screen) {
  const std::string_view text = TrimAnswerBlanks(screen);
  if (text.empty() || text.size() > 6) {
    return -1;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return -1;
    }
  }
  return LeadingInteger(text);
}

template <std::size_t N>
void CopyText(std::string_view text, char (&field)[N]) {
  const std::size_t count = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), count);
  field[count] = '\0';
}

std::string SetName(std::int32_t set_number) {
  return set_number > 0 ? std::to_string(set_number) + "차 진입"
                        : std::to_string(-set_number) + "차 청산";
}

}  // namespace

BrokerLink::BrokerLink(const BrokerLinkSetup& setup)
    : context_{*setup.control, *setup.display, *setup.clock, *setup.loop, nullptr, nullptr, {}},
      setup_(setup) {
  context_.hooks = this;
  // Constructed in the order 3, 7, 4, 5, 8, 11, 13, 14, 17.
  windows_[kRequestAccount] = std::make_unique<CQX_Asset>(context_);
  windows_[kRequestOrderable] = std::make_unique<CQX_Avail>(context_);
  windows_[kRequestPositions] = std::make_unique<CQX_Migyul>(context_);
  windows_[kRequestUnfilled] = std::make_unique<CQX_Michegyul>(context_);
  windows_[kRequestQuote] = std::make_unique<CQX_Current>(context_);
  windows_[kRequestMinuteHistory] = std::make_unique<CQX_Chart_Bun_T>(context_);
  windows_[kRequestTickHistory] = std::make_unique<CQX_Chart_Tick_T>(context_);
  auto order = std::make_unique<CQX_Order>(context_);
  order_window_ = order.get();
  windows_[kRequestOrder] = std::move(order);
  windows_[kRequestCancel] = std::make_unique<CQX_Order_Cancel>(context_);

  CTrThread::Executor executor = [this](const ControlCall& call) { Execute(call); };
  if (setup.thread_form == TrThreadForm::kQueued) {
    auto queued = std::make_unique<QueuedTrThread>(executor, *setup.loop, kLinkTarget);
    queued_thread_ = queued.get();
    thread_ = std::move(queued);
  } else {
    thread_ = std::make_unique<WorkerTrThread>(executor, std::chrono::milliseconds(5000));
  }
  context_.control.SetEventSink(this);
}

BrokerLink::~BrokerLink() {
  thread_->Close();
  context_.control.SetEventSink(nullptr);
}

void BrokerLink::Attach(TradingEngine& engine) {
  context_.engine = &engine;
}

void BrokerLink::LogIn(const LoginValues& login) {
  login_ = login;
  ControlCall call;
  call.kind = ControlCall::Kind::kLogIn;
  call.text1 = login.user_id;
  call.text2 = login.password;
  call.text3 = login.certificate_password;
  call.server = login.server_type;
  thread_->Post(std::move(call));
}

// ---- requests (engine's thread) ----

int BrokerLink::WaitIndex(std::int32_t type) {
  for (int i = 0; i < 7; ++i) {
    if (kWatchedTypes[i] == type) {
      return i;
    }
  }
  return -1;
}

BrokerLink::RequestWait* BrokerLink::WaitOf(std::int32_t type, int slot) {
  const int index = WaitIndex(type);
  if (index < 0 || slot < 0 || slot >= kItemSlotCount) {
    return nullptr;
  }
  return &waits_[static_cast<std::size_t>(index)][static_cast<std::size_t>(slot)];
}

void BrokerLink::PostRequest(std::int32_t window, std::int64_t wparam, std::int64_t lparam) {
  if (closed_ || context_.engine == nullptr || window < 0 || window >= 18 ||
      windows_[window] == nullptr) {
    return;
  }
  ControlCall call;
  if (!windows_[window]->BuildRequest(wparam, lparam, call)) {
    return;
  }
  call.key = key_;
  const std::int64_t now = context_.clock.EpochSeconds();
  if (RequestWait* wait = WaitOf(window, call.slot)) {
    if (IsChartType(window) && wait->pending > 0) {
      // One page at a time per chart: the page awaited is asked again by the wait.
      context_.Log("차트 조회 응답 대기중이라 다시 요청하지 않습니다");
      return;
    }
    ++wait->pending;
    wait->since = now;
    wait->reasks = 0;
    wait->call = call;
  }
  if (window == kRequestOrder) {
    OrderInFlight order;
    order.set_number = call.set_number;
    order.side = call.order_kind;
    order.quantity = call.quantity;
    order.quantity_before = context_.slot(call.slot).position.quantity;
    order.since = now;
    orders_[call.slot].push_back(order);
  } else if (window == kRequestCancel) {
    cancels_[call.slot] = CancelInFlight{true, call.set_number};
  }
  thread_->Post(std::move(call));
}

void BrokerLink::StopRealTime(std::int32_t window) {
  if (closed_ || window < 0 || window >= 18 || windows_[window] == nullptr ||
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
  for (const ControlCall& call : thread_->DropUnsentOrders()) {
    if (context_.engine != nullptr) {
      context_.Log((call.type == kRequestCancel ? "종료 중 전송되지 않은 취소주문 삭제: "
                                                : "종료 중 전송되지 않은 주문 삭제: ") +
                   SetName(call.set_number));
    }
    std::deque<OrderInFlight>& orders = orders_[call.slot];
    for (auto it = orders.begin(); it != orders.end(); ++it) {
      if (call.type == kRequestOrder && it->set_number == call.set_number) {
        orders.erase(it);
        break;
      }
    }
  }
}

void BrokerLink::Close() {
  if (closed_) {
    return;
  }
  closed_ = true;
  thread_->Close();
}

// ---- the request thread ----

void BrokerLink::Execute(const ControlCall& call) {
  BrokerControl& control = context_.control;
  switch (call.kind) {
    case ControlCall::Kind::kLogIn:
      control.LogIn(call.text1, call.text2, call.text3, call.server);
      return;
    case ControlCall::Kind::kRegisterAccount:
      control.RegisterAccount(call.key, call.text1, call.text2);
      return;
    case ControlCall::Kind::kRequest:
      for (const auto& [name, value] : call.inputs) {
        control.SetInput(call.key, name, value);
      }
      control.RequestTr(call.key, call.request_name, call.tr_code, call.continuation_key,
                        call.screen);
      return;
    case ControlCall::Kind::kPlaceOrder:
      if (setup_.order_observer != nullptr) {
        setup_.order_observer->OrderLeaving(call);
      }
      if (control.PlaceOrder(call.key, call.request_name, call.screen, call.account,
                             call.order_kind, call.item_code, call.quantity, call.price,
                             call.stop_price, call.price_type, call.order_number,
                             call.account) < 0) {
        // Handed back to the engine's thread.
        {
          std::lock_guard<std::mutex> lock(failed_mutex_);
          failed_calls_.push_back(call);
        }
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
  std::vector<ControlCall> failed;
  {
    std::lock_guard<std::mutex> lock(failed_mutex_);
    failed.swap(failed_calls_);
  }
  for (const ControlCall& call : failed) {
    if (!Routing()) {
      return;
    }
    if (call.type == kRequestCancel) {
      context_.Log("취소주문 전송 실패: " + SetName(call.set_number));
      RefuseCancel(call.slot);
      continue;
    }
    context_.Log("주문 전송 실패: " + SetName(call.set_number));
    std::deque<OrderInFlight>& orders = orders_[call.slot];
    for (auto it = orders.begin(); it != orders.end(); ++it) {
      if (it->set_number == call.set_number) {
        orders.erase(it);
        break;
      }
    }
    ItemSlot& slot = context_.slot(call.slot);
    slot.orders.order_number[0] = '\0';
    slot.orders.order_side = call.order_kind;
    slot.orders.order_quantity = call.quantity;
    slot.orders.order_price = LeadingReal(call.price);
    context_.Done(kEventOrderRejected, call.slot);
  }
}

// ---- events (engine's thread) ----

bool BrokerLink::Routing() const {
  return context_.engine != nullptr && !context_.engine->control().shutting_down &&
         !context_.engine->control().shut_down;
}

CTrWnd* BrokerLink::FindWindow(std::int32_t type) {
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
    startup.screen = "9999";
    thread_->Post(std::move(startup));
    if (connection_lost_) {
      connection_lost_ = false;
      if (setup_.events != nullptr) {
        setup_.events->OnConnection(true, "서버에 다시 접속되었습니다");
      }
    }
    if (!connected_) {
      // The first connection starts the start-up; a later one only registers again.
      connected_ = true;
      context_.engine->SetLogin(login_);
      context_.Done(kEventStartup, -1);
    }
    return;
  }
  if (RefusesOrder(status)) {
    for (int slot = 0; slot < kItemSlotCount; ++slot) {
      if (!orders_[slot].empty() && !orders_[slot].front().settling && Routing()) {
        context_.Log("주문이 거부되었습니다: " + StatusMessage(status));
        RejectOrderInFlight(slot, kEventOrderError);
      }
    }
  }
  context_.display.ShowMessage(StatusMessage(status));
  if (connected_ && !connection_lost_ && IsConnectionLoss(status)) {
    connection_lost_ = true;
    if (setup_.events != nullptr) {
      setup_.events->OnConnection(false, StatusMessage(status));
    }
  }
  if (status == kStatusLoginFailed) {
    login_failed_ = true;
    context_.clock.Quit();
  }
}

void BrokerLink::OnTrData(std::string_view text1, std::string_view screen,
                          std::string_view request_name, std::string_view text4,
                          std::string_view text5, std::string_view continuation_key,
                          std::string_view) {
  const std::int32_t type = ScreenNumber(screen);
  CTrWnd* window = FindWindow(type);
  if (window == nullptr) {
    return;
  }
  if (IsChartType(type)) {
    const int slot = context_.SlotOfRequestName(request_name);
    const RequestWait* wait = WaitOf(type, slot);
    if (wait != nullptr && wait->pending == 0) {
      // Late or repeated: once the page was answered, another answer must not be taken as a
      // new page (it would rebuild a complete chart).
      context_.Log("요청하지 않은 차트 응답을 무시합니다");
      return;
    }
  }
  const TrOutcome outcome =
      window->HandleTrData(text1, screen, request_name, text4, text5, continuation_key);
  if (!outcome.answered) {
    return;  // waited for further, asked again when overdue
  }
  if (RequestWait* wait = WaitOf(type, outcome.request_slot)) {
    wait->pending = wait->pending > 0 ? wait->pending - 1 : 0;
    wait->reasks = 0;
    wait->since = context_.clock.EpochSeconds();
  }
  const bool starting = context_.engine->control().load_phase == kLoadPhaseLoading;
  context_.Done(type, outcome.event_slot);
  if (type == kRequestOrderable && starting &&
      context_.engine->control().load_phase == kLoadPhaseReady) {
    CheckWorkingOrdersAtStartup();
  }
  if ((type == kRequestUnfilled || type == kRequestPositions) && Routing()) {
    SettleOrders(type, outcome.request_slot);
  }
}

void BrokerLink::OnRealData(std::string_view text1, std::string_view item_code,
                            std::string_view feed_name, std::string_view text4) {
  // The feed names in the control's code page, converted once.
  static const std::string quote_feed = ControlText("해외선물시세");
  static const std::string book_feed = ControlText("해외선물호가");
  static const std::string order_feed = ControlText("해외선물주문");
  std::int32_t type = -1;
  if (feed_name == quote_feed || feed_name == book_feed) {
    type = kRequestQuote;
  } else if (feed_name == order_feed) {
    type = kRequestOrder;
  }
  if (CTrWnd* window = FindWindow(type)) {
    window->HandleRealData(text1, item_code, feed_name, text4);
  }
}

void BrokerLink::OnOrderEvent(std::string_view text1, std::string_view kind, std::int32_t ignored,
                              std::string_view field_list) {
  if (CTrWnd* window = FindWindow(kRequestOrder)) {
    window->HandleOrderEvent(text1, kind, ignored, field_list);
  }
}

bool BrokerLink::IsRejectionMessage(std::string_view message) {
  std::size_t at = 0;
  while (at < message.size() && message[at] == ' ') {
    ++at;
  }
  if (at < message.size() && message[at] == '[') {
    ++at;
  }
  return message.substr(at, 5) == "00700";
}

void BrokerLink::OnTrMessage(std::string_view, std::string_view screen, std::string_view,
                             std::string_view, std::string_view message) {
  const std::int32_t type = ScreenNumber(screen);
  if (Routing()) {
    if (type == kRequestOrder && IsRejectionMessage(message)) {
      RejectOrderInFlight(0, kEventOrderError);
    } else if (type == kRequestCancel && cancels_[0].active) {
      context_.Log("취소주문이 거부되었습니다");
      RefuseCancel(0);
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

void BrokerLink::OrderNoticeArrived(int slot, std::int32_t status) {
  if (status == kStatusCancelled) {
    cancels_[slot] = CancelInFlight{};
  }
  if (!orders_[slot].empty() && status != kStatusCancelled) {
    orders_[slot].pop_front();
  }
}

void BrokerLink::AskPositions() {
  context_.slot(0).orders.positions_requested = true;
  PostRequest(kRequestPositions, 0, 0);
}

void BrokerLink::RejectOrderInFlight(int slot, std::int32_t event) {
  ItemSlot& item = context_.slot(slot);
  if (!orders_[slot].empty()) {
    const OrderInFlight order = orders_[slot].front();
    orders_[slot].pop_front();
    item.orders.order_number[0] = '\0';
    item.orders.order_side = order.side;
    item.orders.order_quantity = order.quantity;
  }
  context_.Done(event, slot);
}

void BrokerLink::RefuseCancel(int slot) {
  const CancelInFlight cancel = cancels_[slot];
  cancels_[slot] = CancelInFlight{};
  ItemSlot& item = context_.slot(slot);
  if (cancel.set_number > 0 && cancel.set_number <= item.book.open_count) {
    item.book.open_sets[cancel.set_number - 1].in_cancel = 0;
  }
  // The order stays working; no liquidation is in progress any more.
  item.orders.liquidation_mode = LiquidationMode::kNone;
}

void BrokerLink::SettleOrders(std::int32_t answered_type, int slot) {
  if (slot < 0 || slot >= kItemSlotCount || orders_[slot].empty()) {
    return;
  }
  OrderInFlight& order = orders_[slot].front();
  if (!order.settling) {
    return;
  }
  (answered_type == kRequestUnfilled ? order.unfilled_answered : order.positions_answered) = true;
  if (!order.unfilled_answered || !order.positions_answered) {
    return;
  }
  const OrderInFlight settled = order;
  orders_[slot].pop_front();
  ItemSlot& item = context_.slot(slot);
  const LinkSlotState& state = context_.slots[slot];
  for (const WorkingOrder& working : state.working_orders) {
    if (working.side == settled.side) {
      context_.Log("주문통보 없는 주문을 미체결 내역으로 확인했습니다: " +
                   SetName(settled.set_number));
      CopyText(working.order_number, item.orders.order_number);
      item.orders.order_side = settled.side;
      item.orders.order_quantity = settled.quantity;
      context_.Done(kEventOrderAccepted, slot);
      return;
    }
  }
  const PositionRow& row = state.position_row;
  const std::int32_t now_held = row.present ? row.quantity : 0;
  const bool entry = settled.set_number > 0;
  const std::int32_t change =
      entry ? now_held - settled.quantity_before : settled.quantity_before - now_held;
  if (change > 0) {
    context_.Log("주문통보 없는 주문을 잔고로 확인했습니다: " + SetName(settled.set_number));
    item.orders.order_side = settled.side;
    item.orders.order_quantity = settled.quantity;
    item.orders.fill_side = settled.side;
    item.orders.fill_quantity = change < settled.quantity ? change : settled.quantity;
    item.orders.fill_price = row.average_price > 0.0 ? row.average_price : item.quote.price;
    if (row.present) {
      item.position.side = row.side;
      item.position.average_price = row.average_price;
    }
    item.position.quantity = now_held;
    context_.Done(kEventOrderFilled, slot);
    return;
  }
  context_.Log("주문통보 없는 주문이 미체결과 잔고에 없어 거부로 처리합니다: " +
               SetName(settled.set_number));
  item.orders.order_number[0] = '\0';
  item.orders.order_side = settled.side;
  item.orders.order_quantity = settled.quantity;
  context_.Done(kEventOrderRejected, slot);
}

// ---- waits ----

void BrokerLink::CheckWaits() {
  if (!Routing()) {
    return;
  }
  const std::int64_t now = context_.clock.EpochSeconds();
  for (std::size_t t = 0; t < waits_.size(); ++t) {
    for (int slot = 0; slot < kItemSlotCount; ++slot) {
      RequestWait& wait = waits_[t][static_cast<std::size_t>(slot)];
      if (wait.pending <= 0 || now - wait.since < setup_.answer_wait_seconds) {
        continue;
      }
      const std::int32_t type = kWatchedTypes[t];
      if (wait.reasks < setup_.max_reasks) {
        ++wait.reasks;
        wait.since = now;
        context_.Log("응답이 없어 다시 조회합니다 [" + std::to_string(type) + "]");
        ControlCall again = wait.call;
        again.key = key_;
        thread_->Post(std::move(again));
        continue;
      }
      GiveUp(type, slot);
      if (!Routing()) {
        return;
      }
    }
  }
  for (int slot = 0; slot < kItemSlotCount; ++slot) {
    if (orders_[slot].empty()) {
      continue;
    }
    OrderInFlight& order = orders_[slot].front();
    if (order.settling || now - order.since < setup_.order_wait_seconds) {
      continue;
    }
    // Never sent again blindly: the brokerage's records tell what became of it.
    order.settling = true;
    context_.Log("주문통보가 없어 미체결과 잔고를 조회합니다: " + SetName(order.set_number));
    PostRequest(kRequestUnfilled, slot, 0);
    context_.slot(0).orders.positions_requested = true;
    PostRequest(kRequestPositions, 0, 0);
  }
}

void BrokerLink::GiveUp(std::int32_t type, int slot) {
  if (RequestWait* wait = WaitOf(type, slot)) {
    wait->pending = 0;
    wait->reasks = 0;
  }
  if (context_.engine->control().load_phase == kLoadPhaseLoading) {
    StopStartup("응답이 없어 초기화를 중단합니다 [" + std::to_string(type) + "]", kNoAnswerMessage);
    return;
  }
  context_.Log("응답이 없어 조회를 중단합니다 [" + std::to_string(type) + "]");
  ItemSlot& item = context_.slot(slot);
  if (type == kRequestPositions) {
    item.orders.positions_requested = false;
  } else if (type == kRequestOrderable) {
    item.orders.orderable_requested = false;
  } else if (IsChartType(type)) {
    // Finished with what the chart has: an empty page completes a loading history and
    // ends a refresh.
    context_.Done(type, slot);
  }
}

void BrokerLink::StopStartup(std::string_view reason, std::string_view message) {
  if (startup_stopped_) {
    return;
  }
  startup_stopped_ = true;
  context_.Log(reason);
  context_.display.ShowMessage(message);
  if (setup_.events != nullptr) {
    setup_.events->OnStartupStopped(message);
  }
  context_.clock.Quit();
}

void BrokerLink::CheckWorkingOrdersAtStartup() {
  ItemSlot& item = context_.slot(0);
  for (const WorkingOrder& working : context_.slots[0].working_orders) {
    const std::int32_t number = LeadingInteger(working.order_number);
    bool attached = false;
    for (int i = 0; i < item.book.open_count && i < kMaxOpenSets && number > 0; ++i) {
      PositionSet& set = item.book.open_sets[i];
      if (set.in_id == number) {
        set.in_pending = working.side;
        item.orders.pending_entry_set = i + 1;
        attached = true;
      } else if (set.out_id == number) {
        set.out_pending = working.side;
        item.orders.pending_exit_set = i + 1;
        attached = true;
      }
      if (attached) {
        context_.Log("미체결 주문 " + working.order_number + "을 " + std::to_string(i + 1) +
                     "차 포지션에 연결했습니다");
        break;
      }
    }
    if (!attached) {
      StopStartup("알 수 없는 미체결 주문이 있습니다: " + working.order_number,
                  kUnknownWorkingOrderMessage);
      return;
    }
  }
}

}  // namespace trevik
