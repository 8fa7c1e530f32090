/*
 * Runs one trading engine on a single thread, driven by HandleEvent. While loading, each event
 * goes to the start-up sequence. While the connection is not up, or on a reconnect, it goes to the
 * reconnection steps. Otherwise it goes to the cycle of timer, quote, tick, history and order
 * events. The start-up chains brokerage requests for account, positions, working orders, orderable
 * quantity and quote, each answer posting the next. It stops with a message box on unreadable
 * settings, an unknown item, another item held or an unexplained balance difference. The timer
 * step computes and announces the trading state. Each tick values positions, advances the charts
 * and runs the decision step. Shutdown is split: the part that closes the request side waits until
 * the outermost handler returns, which handler_depth_ tracks.
 */
#include "engine/trading_engine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/book/position_book.h"
#include "engine/chart/history_loader.h"
#include "engine/clock_text.h"
#include "engine/item_master.h"
#include "engine/run_log_line.h"
#include "engine/trading_states.h"
#include "persistence/trade_database.h"
#include "ta_libc.h"

namespace trevik {
namespace {

// Shown in a message box, and passed to the event port, when the start-up finds no item code or no
// item-master entry.
constexpr const char* kItemNotFoundMessage =
    "[종목조회 오류발생]\n매매종목코드를 확인하신 후 재실행 해주시기 바랍니다.";
// Start-up stop when the positions answer lists another item held.
constexpr const char* kOtherItemMessage =
    "[잔고조회 오류발생]\n현재 매매종목 이외에 다른 종목의 잔고가 있습니다.\n해당 종목의 잔고를 "
    "청산하신 후 프로그램을 다시 실행해 주세요.";
// Offered in the adoption box when the restored book and the brokerage differ in a way no stored
// order explains.
constexpr const char* kBalanceMismatchMessage =
    "[잔고조회 오류발생]\n프로그램과 HTS와의 잔고가 맞지 않습니다.\nHTS에서 잔고 정리 후 "
    "프로그램을 재실행 해주시기 바랍니다.";
// Start-up stop when the store cannot open the account or yield loaded settings.
constexpr const char* kSettingsUnreadableMessage =
    "[설정조회 오류발생]\n매매설정을 읽을 수 없습니다.\n프로그램을 다시 실행해 주세요.";
// Shown by AnnounceState when the manual-stop-ended state is entered.
constexpr const char* kManualStopEndedMessage =
    "임의손절 후 종료되었습니다.\n계속 매매를 원하시면 프로그램을 다시 실행해 주세요.";
// Shown after the shutdown that the time-over state starts.
constexpr const char* kTradingTimeOverMessage = "설정된 매매시간이 종료되었습니다.";
// Shown last in InitialiseItem when the trading window could not be placed.
constexpr const char* kWindowSettingsMessage =
    "[매매시간 설정 오류]\n매매시간 설정을 확인하신 후 재실행 해주시기 바랍니다.";
// Shown by CheckBaseChartSettings; nothing else changes.
constexpr const char* kBaseChartChangedMessage =
    "기준차트가 변경 되었습니다.\n프로그램을 다시 실행해 주세요";

// Copies at most N-1 characters and always terminates the string. For example, N = 8 and a
// 10-character text copy 7 characters, with '\0' at index 7. An empty text gives an empty field.
template <std::size_t N>
void CopyField(std::string_view text, char (&field)[N]) {
  const std::size_t count = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), count);
  field[count] = '\0';
}

// Flat: no quantity at the brokerage and no filled, unexited quantity in the book.
bool IsFlat(const ItemSlot& slot) {
  return !HoldsPosition(slot);
}

}  // namespace

// The setup's display, requests, clock and store pointers are dereferenced and kept as references,
// so they must be non-null and outlive the engine. The events pointer may be null. An empty
// item-master path falls back to DefaultItemMasterPath(home).
TradingEngine::TradingEngine(const EngineSetup& setup)
    : display_(*setup.display),
      events_(setup.events),
      requests_(*setup.requests),
      clock_(*setup.clock),
      store_(*setup.store),
      home_(setup.home),
      item_master_file_(setup.item_master_file.empty() ? DefaultItemMasterPath(setup.home)
                                                       : setup.item_master_file),
      full_indicator_recompute_(setup.full_indicator_recompute),
      slots_(new ItemSlot[kItemSlotCount]()) {
  // A TA-Lib initialisation failure is only printed; construction goes on.
  const TA_RetCode code = TA_Initialize();
  if (code != TA_SUCCESS) {
    std::printf("Cannot initialize TA-Lib (%d)!\n", static_cast<int>(code));
  }
  // Loading phase 0 sends every event to StartupStep until StartupOrderableLoaded sets the ready
  // phase.
  control_.run_mode = kRunStopped;
  control_.trading_state = kStateNotReady;
  control_.load_phase = kLoadPhaseLoading;
  display_.SetTradingState(kStateNotReady);
}

TradingEngine::~TradingEngine() {
  // The program ends: a shutdown not yet done (or only begun inside a handler) is finished.
  handler_depth_ = 0;
  Shutdown();
}

void TradingEngine::SetLogin(const LoginValues& login) {
  // logged_in gates CycleEvent, and login_.account_number names the run-log file and the store's
  // account.
  login_ = login;
  control_.logged_in = true;
}

// ---- events ----

void TradingEngine::HandleEvent(std::int32_t code, std::int64_t slot) {
  // Once a shutdown has begun, every event is dropped, including start-up answers.
  if (control_.shut_down || control_.shutting_down) {
    return;
  }
  // Counts nested handler calls, since a message box opened inside a handler keeps events flowing.
  // Shutdown reads the count to decide whether its closing part must wait.
  ++handler_depth_;
  if (control_.load_phase == kLoadPhaseLoading) {
    StartupStep(code);
  } else if (control_.connection != kConnectionUp || code == kEventReconnected) {
    // Any event while the connection is not up, or the reconnect event itself, goes here. An
    // out-of-range slot becomes 0 here but -1 in the cycle, which CycleEvent also maps to slot 0.
    ReconnectionStep(code, slot >= 0 && slot < kItemSlotCount ? static_cast<int>(slot) : 0);
  } else {
    const int index = slot >= 0 && slot < kItemSlotCount ? static_cast<int>(slot) : -1;
    CycleEvent(code, index);
  }
  --handler_depth_;
  // Only the outermost handler finishes a shutdown requested while handlers were running.
  if (handler_depth_ == 0 && shutdown_requested_) {
    FinishShutdown();
  }
}

void TradingEngine::StartupStep(std::int32_t code) {
  // Codes other than these five are ignored while loading, so timer, quote and tick events before
  // the start-up ends do nothing.
  switch (code) {
    case kEventStartup:
      StartupBegin();
      break;
    case kEventAccount:
      StartupAccountLoaded();
      break;
    case kEventPositions:
      StartupPositionsLoaded();
      break;
    case kEventUnfilled:
      StartupUnfilledLoaded();
      break;
    case kEventOrderable:
      // Clears the request flag so the timer step may ask for the orderable quantity again later.
      slots_[0].orders.orderable_requested = false;
      StartupOrderableLoaded();
      break;
    default:
      break;
  }
}

void TradingEngine::StartupBegin() {
  // The clock first: the day's run-log file is named by it and takes this first line too.
  UpdateClock();
  OpenRunLogFile();
  WriteRunLog("초기화 시작");
  display_.ResetDisplays();
  // From here on a shutdown saves slot 0's open sets, unless the start-up is marked failed.
  slots_[0].book.lists_created = true;
  // Each start-up answer posts the next request. This one comes back as kEventAccount.
  requests_.PostRequest(kRequestAccount, 0, 0);
}

void TradingEngine::StartupAccountLoaded() {
  ItemSlot& slot = slots_[0];
  const std::string_view account(login_.account_number);
  // Called again because OpenRunLogFile opens only when no file is open and the account number is
  // valid, so a repeat does nothing.
  OpenRunLogFile();
  // The fresh account answer restarts the count of exit fills after it.
  exit_fills_since_account_ = 0;
  WriteRunLog("계좌정보 로딩완료");
  // The brokerage has answered for this account: the window shows which one is traded.
  display_.ShowAccountNumber();
  // Any of three failures stops the run: the store cannot open the account, the settings cannot be
  // loaded, or they load without the loaded flag.
  if (!store_.OpenAccount(account) || !store_.LoadSettings(settings_) || !settings_.loaded) {
    // Never trade on settings that did not come from the store.
    WriteRunLog("매매설정 로딩실패");
    control_.startup_failed = true;
    display_.ShowMessage(kSettingsUnreadableMessage);
    ReportStartupStopped(kSettingsUnreadableMessage);
    return;
  }
  std::string code;
  // Without a stored selection the code stays empty, which fails the item-master check below.
  if (!store_.SelectedItemCode(chosen_item_index_, code)) {
    code.clear();
  }
  CopyField(code, slot.identity.item_code);
  // Only slot 0 is used by this start-up.
  items_in_use_ = 1;
  // The account and item code are saved before the item-master lookup, so they are stored even
  // when the lookup fails.
  store_.SaveAccount(login_, slot.identity.item_code, settings_.admin_password);
  ItemMasterEntry entry{};
  if (code.empty() || ReadItemMaster(item_master_file_, code, entry) != ItemMasterResult::kFound) {
    // A false master_found makes the later start-up steps return at once.
    slot.identity.master_found = false;
    control_.startup_failed = true;
    display_.ShowMessage(kItemNotFoundMessage);
    ReportStartupStopped(kItemNotFoundMessage);
    return;
  }
  // The item's instrument data comes from the master entry and the sale fee; then the positions
  // request follows.
  ApplyItemMaster(entry, settings_.fee_sale, slot);
  WriteRunLog("종목정보 셋팅완료");
  requests_.PostRequest(kRequestPositions, 0, 0);
}

void TradingEngine::StartupPositionsLoaded() {
  if (!slots_[0].identity.master_found) {
    return;  // the sequence stopped at the item master
  }
  // The start-up positions answer is the whole truth: an item without a row is flat.
  for (int i = 0; i < items_in_use_ && i < kItemSlotCount; ++i) {
    ItemSlot& slot = slots_[static_cast<std::size_t>(i)];
    const BrokerageAnswers& answers = slot.answers;
    // An item the answer does not list takes side none and quantity 0.
    slot.position.side = answers.position_listed ? answers.position_side : kSideNone;
    slot.position.quantity = answers.position_listed ? answers.position_quantity : 0;
    TakeListedPosition(slot);
  }
  if (slots_[0].answers.other_item_held) {
    // Quantity -1 marks the failure: the unfilled and orderable steps test it and post nothing
    // more.
    slots_[0].position.quantity = -1;
    control_.startup_failed = true;
    display_.ShowMessage(kOtherItemMessage);
    ReportStartupStopped(kOtherItemMessage);
    return;
  }
  WriteRunLog("미결제 잔고내역 조회완료");
  requests_.PostRequest(kRequestUnfilled, 0, 0);
}

void TradingEngine::StartupUnfilledLoaded() {
  const ItemSlot& slot = slots_[0];
  if (!slot.identity.master_found || slot.position.quantity < 0) {
    return;
  }
  WriteRunLog("미체결 주문내역 조회완료");
  // The orderable quantity is asked for the held side, or for the buy side when flat (side below
  // 1).
  const std::int32_t side = slot.position.side >= 1 ? slot.position.side : kSideBuy;
  requests_.PostRequest(kRequestOrderable, 0, side);
}

void TradingEngine::StartupOrderableLoaded() {
  ItemSlot& slot = slots_[0];
  if (!slot.identity.master_found || slot.position.quantity < 0) {
    return;
  }
  WriteRunLog("신규 주문가능 수량 조회완료");
  display_.RefreshAccountPanel(0);
  // A settled RestoreBook goes on. Otherwise the run continues only if the operator adopts the
  // brokerage's position.
  if (!RestoreBook(0) && !AdoptOrStopOnMismatch()) {
    return;
  }
  // Day figures are taken after the book is restored, so CostOf sees the restored position.
  ComputeDayFiguresFromAnswer();
  WriteRunLog("주문 미체결내역 조회완료");
  display_.RefreshStatusRow(0);
  display_.RefreshSettingsDisplay();
  requests_.PostRequest(kRequestQuote, 0, 0);
  // Set after the quote request, so the quote answer reaches CycleEvent and InitialiseItem.
  control_.load_phase = kLoadPhaseReady;
}

bool TradingEngine::AdoptOrStopOnMismatch() {
  // Failed while the box is open: a window closed meanwhile saves nothing over the store.
  control_.startup_failed = true;
  // True when the operator chooses to take the brokerage's position as the book.
  const bool adopt = display_.OfferBrokerageAdoption(kBalanceMismatchMessage);
  // A refusal, or a shutdown begun while the box was open, reports the stop and quits the clock
  // port.
  if (!adopt || control_.shutting_down || control_.shut_down) {
    ReportStartupStopped(kBalanceMismatchMessage);
    clock_.Quit();
    return false;
  }
  // Cleared so a later shutdown saves the adopted book.
  control_.startup_failed = false;
  AdoptBrokeragePosition(0);
  return true;
}

void TradingEngine::CycleEvent(std::int32_t code, int slot) {
  // Cycle events before login or before the start-up has finished are dropped.
  if (!control_.logged_in || control_.load_phase != kLoadPhaseReady) {
    return;
  }
  const int target = slot >= 0 ? slot : 0;
  switch (code) {
    case kEventTimer:
      TimerStep();
      break;
    case kEventAccount:
      // A new account answer restarts the exit-fill count and refreshes the day figures.
      exit_fills_since_account_ = 0;
      ComputeDayFiguresFromAnswer();  // refreshes the account rows
      break;
    case kEventPositions:
      // Clears the flag TickStep sets, so a later tick may ask for positions again.
      slots_[0].orders.positions_requested = false;
      for (int i = 0; i < items_in_use_ && i < kItemSlotCount; ++i) {
        TakeListedPosition(slots_[static_cast<std::size_t>(i)]);
      }
      display_.RefreshStatusRow(0);
      break;
    case kEventOrderable:
      slots_[static_cast<std::size_t>(target)].orders.orderable_requested = false;
      // In the cycle, the orderable answer feeds the chained add-on entry of its slot.
      ChainAddOnEntry(target);
      break;
    case kEventQuote:
      InitialiseItem(target);
      break;
    case kEventRealQuote:
      TickStep(target);
      break;
    case kEventMinuteHistory:
    case kEventTickHistory:
      HandleHistoryPage(target, code);
      break;
    case kEventOrderAccepted:
    case kEventOrderFilled:
    case kEventCancelConfirmed:
    case kEventOrderRejected:
    case kEventOrderError:
    case kEventCancelRefused:
      HandleOrderEvent(target, code);
      break;
    default:
      break;
  }
}

void TradingEngine::InitialiseItem(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  WriteRunLog("종목 호가정보 조회완료");
  // The window is placed from the clock, the quote's business date and the settings' start and
  // end. A failure only marks the window invalid; ComputeTradingState reads that mark and the item
  // is still set up.
  control_.window_invalid =
      !ComputeTradingWindow(clock_text_, slot.identity.business_date, settings_.timer1_start_time,
                            settings_.timer1_end_time, window_);
  if (control_.window_invalid) {
    WriteRunLog("매매시간 설정 오류로 매매 불가");
  }
  display_.RefreshStatusRow(index);
  display_.RefreshQuote(index);
  LoadClosedTradeCount(index);
  // Marked ready before the chart and order steps. RecomputeTradingWindow refuses until this is
  // set.
  slot.ready = true;
  // Asks for the first history page from the base-chart settings; later pages arrive as history
  // events.
  const ChartRequest first_page =
      InitialiseChart(slot.chart, ChartInitValues{settings_.in_tick_type_t, settings_.in_tick_t,
                                                  settings_.in_tick, settings_.bong_volume});
  requests_.PostRequest(first_page.window, index, first_page.page);
  WriteRunLog("과거 차트 조회시작");
  // From here the second timer drives TimerStep.
  clock_.StartSecondTimer();
  SetPositionPhaseFromPosition(index);
  CreateChartWork(index);
  // Restored orders are settled only now that the item's quote is known.
  SettleRestoredOrders(index);
  if (control_.window_invalid) {
    // Last: the box keeps events flowing, and the item is set up by now.
    display_.ShowMessage(kWindowSettingsMessage);
  }
}

void TradingEngine::SetPositionPhaseFromPosition(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // No side gives the flat phase; a side with zero quantity gives held-no-quantity; otherwise
  // held, taking the first open set's entry time.
  if (slot.position.side == kSideNone) {
    slot.orders.position_phase = kPhaseFlat;
  } else if (slot.position.quantity == 0) {
    slot.orders.position_phase = kPhaseHeldNoQuantity;
  } else {
    slot.orders.position_phase = kPhaseHeld;
    if (slot.book.open_count > 0) {
      CopyField(slot.book.open_sets[0].in_time, slot.orders.entry_time_text);
    }
  }
}

bool TradingEngine::RecomputeTradingWindow() {
  if (control_.shut_down || control_.shutting_down) {
    return false;
  }
  ItemSlot& slot = slots_[0];
  if (!slot.ready) {
    return false;  // the item's initialisation places the window from the settings then
  }
  // The clock is refreshed first because the window is placed against the current time.
  UpdateClock();
  control_.window_invalid =
      !ComputeTradingWindow(clock_text_, slot.identity.business_date, settings_.timer1_start_time,
                            settings_.timer1_end_time, window_);
  if (control_.window_invalid) {
    // While invalid, the near-end indicator is 0.
    slot.near_end = 0;
    WriteRunLog("매매시간 설정 오류로 매매 불가");
    display_.RefreshStatusRow(0);
    return false;
  }
  slot.near_end = WindowBoundSet(window_.end) ? NearEndIndicator(clock_text_, window_.end) : 0;
  std::string line = "매매시간 변경적용 ";
  // The log line takes the first 12 characters of each window bound.
  line.append(window_.start, 12);
  line += " ~ ";
  line.append(window_.end, 12);
  WriteRunLog(line);
  display_.RefreshStatusRow(0);
  return true;
}

// ---- timer step ----

void TradingEngine::TimerStep() {
  // The clock comes first, because the minute roll, the near-end indicator and the state all read
  // clock_text_.
  UpdateClock();
  display_.ShowClock();
  CheckMinuteRoll(0);
  ItemSlot& slot = slots_[0];
  // Unlike RecomputeTradingWindow, this call passes window_end_memo_, which carries across timer
  // steps.
  slot.near_end = WindowBoundSet(window_.end)
                      ? NearEndIndicator(clock_text_, window_.end, window_end_memo_)
                      : 0;
  const std::int32_t state = ComputeTradingState(0);
  control_.trading_state = state;
  if (state == kStateTrading) {
    // A day-loss ban is lifted only when the state is trading and the slot holds nothing.
    if (control_.day_loss_ban && IsFlat(slot)) {
      control_.day_loss_ban = false;
      WriteRunLog("일손실 초과로 인한 신규진입 금지해제");
    }
    // Trading is logged only while running, and only after a non-trading state was announced or
    // when the display shows another state.
    if (control_.run_mode == kRunRunning &&
        (control_.state_announced || display_.GetTradingState() != kStateTrading)) {
      WriteRunLog(StateLogMessage(kStateTrading));
      display_.SetTradingState(kStateTrading);
      display_.RefreshStatusRow(0);
    }
    // Cleared so the next non-trading state is announced once.
    control_.state_announced = false;
  } else if (state == kStateTradingTimeOver) {
    // The end of the day is acted on whatever state was shown before.
    if (display_.GetTradingState() != kStateTradingTimeOver) {
      AnnounceState(state);
    }
  } else if (state != kStatePaused &&
             (!control_.state_announced || display_.GetTradingState() == kStateTrading)) {
    AnnounceState(state);
  }
  // Announcing time-over shuts down, so nothing more is asked for.
  if (control_.shutting_down || shutdown_requested_) {
    return;
  }
  // The brokerage shows zero quantity while the first open set has a filled entry quantity. The
  // orderable quantity is then asked for once; the flag stays set until the orderable answer
  // clears it.
  if (slot.position.quantity == 0 && slot.book.open_count > 0 &&
      slot.book.open_sets[0].in_cheqty > 0 && !slot.orders.orderable_requested) {
    const std::int32_t side = slot.position.side >= 1 ? slot.position.side : kSideBuy;
    slot.orders.orderable_requested = true;
    requests_.PostRequest(kRequestOrderable, 0, side);
  }
}

void TradingEngine::AnnounceState(std::int32_t state) {
  if (const char* message = StateLogMessage(state)) {
    WriteRunLog(message);
  }
  display_.SetTradingState(state);
  display_.RefreshStatusRow(0);
  // Announced before any message box: a box keeps events flowing, and the next timer step
  // must not open a second one.
  control_.state_announced = true;
  // Only the day-goal, day-loss and reserve-wait states reach the event port, with an empty text
  // when the state has no log message.
  if (events_ != nullptr &&
      (state == kStateDayGoal || state == kStateDayLoss || state == kStateReserveWait)) {
    const char* text = StateLogMessage(state);
    events_->OnDayLimit(state, text != nullptr ? text : "");
  }
  if (state == kStateDayGoal) {
    display_.EnableTradingButtons(false);
    display_.PostDayGoalReached();
  } else if (state == kStateManualStopEnded) {
    display_.EnableTradingButtons(false);
    display_.ShowMessage(kManualStopEndedMessage);
  } else if (state == kStateTradingTimeOver) {
    // Shuts down before the box, so no timer step or tick runs while it is open. Inside a handler,
    // the closing part waits for the handler to end.
    Shutdown();
    display_.ShowMessage(kTradingTimeOverMessage);
  }
}

std::int32_t TradingEngine::ComputeTradingState(int index) {
  const ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  StateInputs in{};
  in.slot_ready = slot.ready;
  in.run_mode = control_.run_mode;
  in.clock = clock_text_;
  in.window_start = window_.start;
  in.window_end = window_.end;
  in.window_invalid = control_.window_invalid;
  in.flat = IsFlat(slot);
  in.entry_pending = EntryPending(slot);
  in.reserve_wait = control_.reserve_wait;
  in.orderable_quantity = slot.position.orderable_quantity;
  in.in_count = settings_.in_count;
  in.last_exit_reason = slot.orders.last_exit_reason;
  in.manual_out_close_use = settings_.manual_out_close_use != 0;
  in.limits = LimitSettings();
  in.day = &day_;
  in.cost = CostOf(slot);
  in.closed_trade_count = counters_.closed_trades_today;
  // The latch is read from control_ and written back, so the day-goal latch persists across steps.
  // DayGoalReached shares the same two fields.
  DayGoalLatch latch{control_.goal_latched, control_.first_flat_checked};
  const std::int32_t state = TradingStateOf(in, latch);
  control_.goal_latched = latch.latched;
  control_.first_flat_checked = latch.first_flat_checked;
  return state;
}

// ---- tick and decision steps ----

void TradingEngine::TickStep(int index) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // False when the slot's set lists do not exist; then nothing else runs on this tick.
  if (!ValuePositions(index)) {
    return;
  }
  // A held quantity with no tick value asks for positions once; the positions answer in CycleEvent
  // clears the flag.
  if (slot.position.quantity > 0 && slot.instrument.tick_value == 0.0 &&
      !slot.orders.positions_requested) {
    slot.orders.positions_requested = true;
    requests_.PostRequest(kRequestPositions, 0, 0);
  }
  const ChartSettings chart = ChartSettingsFor(index);
  TrendChartTick(index, chart);
  const bool new_brick = BaseChartTick(index, chart);
  // On a new brick the decision runs before the display refresh; otherwise it runs after it.
  if (new_brick) {
    DecisionStep(index, true);
  }
  display_.RefreshQuote(index);
  display_.RefreshChart(index);
  display_.RefreshStatusRow(index);
  if (!new_brick) {
    DecisionStep(index, false);
  }
  // Re-entry is tried on every tick, after the decision.
  TriggerReEntry(index);
}

void TradingEngine::DecisionStep(int index, bool new_brick) {
  ItemSlot& slot = slots_[static_cast<std::size_t>(index)];
  // kPhaseNone is the zeroed value before InitialiseItem sets a phase, so an uninitialised slot
  // decides nothing.
  if (slot.orders.position_phase == kPhaseNone) {
    return;
  }
  UpdateSignalBoard(index, new_brick);
  CheckPendingEntryCancel(index, new_brick);
  // Exits are evaluated only with no liquidation under way and at least one open set.
  if (slot.orders.liquidation_mode == LiquidationMode::kNone && slot.book.open_count > 0) {
    EvaluateExits(index, new_brick);
  } else {
    slot.orders.waiting_exit_reason = 0;  // a later decision is a new one
  }
  display_.RefreshEntryExitPanel(index);
  // An entry is evaluated only when every listed gate is open. These are: no day-goal result, no
  // orderable request outstanding, no liquidation, no pending entry or exit, some orderable
  // quantity, and open sets below the accumulation limit.
  if (!control_.day_goal_result && !slot.orders.orderable_requested &&
      slot.orders.liquidation_mode == LiquidationMode::kNone && !EntryPending(slot) &&
      !ExitPending(slot) && slot.position.orderable_quantity > 0 &&
      slot.book.open_count < AccumLimit(settings_.in_accum_count)) {
    EvaluateEntry(index, new_brick);
    display_.RefreshEntryExitPanel(index);
  }
}

// The stages live beside their rules: chart/chart_stages.cpp; strategy/signal_stages.cpp,
// strategy/entry_stages.cpp and strategy/exit_stages.cpp; book/book_stages.cpp and
// book/order_events.cpp.

// ---- operations ----

void TradingEngine::Start() {
  control_.run_mode = kRunRunning;
  control_.trading_state = kStateTrading;
  // A manual start also lifts a day-loss ban.
  control_.day_loss_ban = false;
  display_.SetTradingState(kStateTrading);
  WriteRunLog("매매가 시작되었습니다.");
}

void TradingEngine::Pause() {
  control_.run_mode = kRunPaused;
  control_.trading_state = kStatePaused;
  // Cleared so the next non-trading state the timer step computes is announced again.
  control_.state_announced = false;
  display_.SetTradingState(kStatePaused);
  WriteRunLog("매매가 일시정지 되었습니다.");
}

void TradingEngine::Stop() {
  control_.run_mode = kRunStopped;
  control_.trading_state = kStateStopped;
  control_.state_announced = false;  // the next timer step shows "waiting for start"
  display_.SetTradingState(kStateStopped);
  WriteRunLog("사용자에 의해 매매가 종료되었습니다.");
}

void TradingEngine::ChangeItem(std::int32_t item_index) {
  if (control_.shutting_down || control_.shut_down) {
    return;
  }
  // Feeds and the timer stop first, and the open sets are saved, before slot 0 is zeroed; after
  // the memset nothing is left to save.
  requests_.StopRealTime(kRequestQuote);
  requests_.ForgetItem(0);
  clock_.StopSecondTimer();
  SaveOpenSets(0);
  FreeChartWork(0);
  std::memset(static_cast<void*>(&slots_[0]), 0, sizeof(ItemSlot));
  WriteRunLog("기존종목 데이터 리셋완료");
  // Back to loading, so the coming answers go to the start-up sequence again.
  control_.load_phase = kLoadPhaseLoading;
  chosen_item_index_ = item_index;
  StartupBegin();
}

void TradingEngine::ReportStartupStopped(std::string_view message) {
  if (events_ != nullptr) {
    events_->OnStartupStopped(message);
  }
}

void TradingEngine::OnPositionFlat(std::int32_t exit_reason) {
  if (exit_reason == kExitReasonProfitReserve) {
    control_.reserve_wait = true;
    // The setting is in seconds and the timer in milliseconds: 30 becomes 30000.
    display_.StartReserveRestartTimer(settings_.profit_reserve_rest * 1000);
  } else if (exit_reason == kExitReasonDayLoss) {
    // Lifted by Start, or by a timer step that finds the state trading while flat.
    control_.day_loss_ban = true;
  }
  if (control_.close_when_flat) {
    Shutdown();
    display_.PostExitWhenFlat();
  }
}

void TradingEngine::EndReserveWait() {
  control_.reserve_wait = false;
  // The peak restarts from the current day result, so the reserve is measured from here on.
  day_.day_result_after_cost_peak = day_.day_result_after_cost;
  // A stop or pause pressed during the wait holds.
  if (control_.run_mode == kRunRunning && !control_.shutting_down && !control_.shut_down) {
    Start();
  }
}

void TradingEngine::FollowFeeSettings() {
  // The fee per contract changes only for slots with master data; the others keep their value.
  settings_.fee_ratio = FeeRatio(settings_.fee_sale, settings_.fee_org);
  for (int i = 0; i < kItemSlotCount; ++i) {
    ItemSlot& slot = slots_[static_cast<std::size_t>(i)];
    if (slot.identity.master_found) {
      slot.instrument.fee_per_contract = FeePerContract(settings_.fee_sale);
    }
  }
}

void TradingEngine::CheckBaseChartSettings() {
  const ItemSlot& slot = slots_[0];
  // Only an initialised item with a phase above none is checked.
  if (slot.orders.position_phase <= kPhaseNone) {
    return;
  }
  const ChartState& chart = slot.chart;
  // The chart's values are those recorded when the chart was initialised; a difference only
  // prompts a restart.
  if (settings_.in_tick_t != chart.in_tick_t || settings_.in_tick_type_t != chart.in_tick_type_t ||
      settings_.in_tick != chart.in_tick || settings_.bong_volume != chart.bong_volume) {
    display_.ShowMessage(kBaseChartChangedMessage);
  }
}

void TradingEngine::Shutdown() {
  // The beginning runs once; a second call skips it.
  if (!control_.shutting_down && !control_.shut_down) {
    BeginShutdown();
  }
  // Inside a handler, the finish runs when HandleEvent's outermost call returns.
  if (handler_depth_ > 0) {
    shutdown_requested_ = true;  // the waiting part follows the current handler
    return;
  }
  FinishShutdown();
}

void TradingEngine::BeginShutdown() {
  // Nothing here waits: it all happens at once, even inside a handler, so that no timer step,
  // feed or tick runs on while a message box is open.
  control_.shutting_down = true;
  clock_.StopSecondTimer();
  requests_.StopRealTime(kRequestQuote);
  requests_.StopRealTime(kRequestOrder);
  // ---- brokerage link: orders not yet sent are dropped before the book is saved ----
  requests_.DropUnsentOrders();
  FreeChartWork(0);
  // A refused start-up leaves the stored sets as they are: its book never agreed with the
  // brokerage.
  if (slots_[0].book.lists_created && !control_.startup_failed) {
    SaveOpenSets(0);
    // Cleared so the sets are saved once.
    slots_[0].book.lists_created = false;
  }
}

void TradingEngine::FinishShutdown() {
  shutdown_requested_ = false;
  // The request side is closed once; the run-log file is closed on every call.
  if (control_.shutting_down && !control_.shut_down) {
    requests_.Close();  // a bounded wait
    control_.shut_down = true;
  }
  run_log_.Close();
}

// ---- logging, clock, day figures ----

void TradingEngine::WriteRunLog(std::string_view text) {
  // The display always gets the line; the file gets it only when open.
  display_.WriteRunLog(text);
  if (!run_log_.is_open()) {
    return;
  }
  const std::string_view clock(clock_text_);
  // The clock port's time is passed only when the clock text is shorter than 14 characters, that
  // is before UpdateClock has filled it.
  run_log_.WriteLine(RunLogLineText(text, clock, clock.size() >= 14 ? LocalTime{} : clock_.Now()));
}

void TradingEngine::OpenRunLogFile() {
  const std::string_view account(login_.account_number);
  // The account number names the file: only a valid one (digits and '-') is used.
  if (!run_log_.is_open() && IsValidAccountNumber(account)) {
    // The file is named from the home folder, the first 8 characters of the clock text and the
    // account number.
    run_log_.Open(RunLogFile::PathFor(home_, std::string_view(clock_text_).substr(0, 8), account));
  }
}

void TradingEngine::UpdateClock() {
  // clock_text_ holds 14 characters and the terminating '\0'.
  FormatClockText(clock_.Now(), clock_text_);
}

CostBasis TradingEngine::CostOf(const ItemSlot& slot) const {
  // Quantity is clamped at 0, so the -1 marker set in StartupPositionsLoaded counts as nothing
  // held.
  return CostBasis{static_cast<double>(settings_.won_dallar),
                   FeeRate(login_.server_type, settings_.fee_ratio),
                   slot.position.quantity > 0 ? slot.position.quantity : 0,
                   slot.instrument.fee_per_contract, slot.instrument.tick_value};
}

DayLimitSettings TradingEngine::LimitSettings() const {
  DayLimitSettings limits{};
  // Each nonzero use flag in the settings becomes true.
  limits.loss_use = settings_.day_loss_limit_use != 0;
  limits.loss_limit = settings_.day_loss_limit;
  limits.goal_use = settings_.day_profit_goal_use != 0;
  limits.goal = settings_.day_profit_goal;
  limits.due_count_use = settings_.day_trade_due_count_use != 0;
  limits.due_count = settings_.day_trade_due_count;
  limits.reserve_use = settings_.profit_reserve_use != 0;
  limits.reserve_base = settings_.profit_reserve_base;
  limits.reserve_trigger = settings_.profit_reserve_trigger;
  limits.reserve_trigger_in_units = settings_.profit_reserve_trigger_type != 0;
  return limits;
}

void TradingEngine::ComputeDayFiguresFromAnswer() {
  // Always costed against slot 0's position.
  DayFiguresFromAnswer(account_answer_, CostOf(slots_[0]), day_);
  // Every account answer shows in the account rows, the first one at the start-up included.
  display_.RefreshAccountPanel(0);
}

void TradingEngine::UpdateDayFiguresOnValuation(double position_eval_dollars) {
  DayFiguresOnValuation(position_eval_dollars, CostOf(slots_[0]), day_);
}

bool TradingEngine::DayLossReached() const {
  // Qualified, so it calls the free function and not this member.
  return trevik::DayLossReached(LimitSettings(), day_, CostOf(slots_[0]));
}

bool TradingEngine::DayGoalReached(bool flat) {
  DayGoalLatch latch{control_.goal_latched, control_.first_flat_checked};
  // Shares control_'s latch fields with ComputeTradingState, so either call can latch the goal.
  const bool reached = trevik::DayGoalReached(LimitSettings(), day_, CostOf(slots_[0]),
                                              counters_.closed_trades_today, flat, latch);
  control_.goal_latched = latch.latched;
  control_.first_flat_checked = latch.first_flat_checked;
  return reached;
}

bool TradingEngine::ProfitReserveReached() const {
  return trevik::ProfitReserveReached(LimitSettings(), day_);
}

}  // namespace trevik
