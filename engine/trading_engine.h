#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/book/order_report.h"
#include "engine/book/restart_settlement.h"
#include "engine/chart/chart_settings.h"
#include "engine/day_limits.h"
#include "engine/item_slot.h"
#include "engine/login_values.h"
#include "engine/messages.h"
#include "engine/ports.h"
#include "engine/run_log_file.h"
#include "engine/store_port.h"
#include "engine/strategy/entry_rules.h"
#include "engine/strategy/signal_board.h"
#include "engine/trading_window.h"
#include "persistence/strategy_settings.h"

namespace trevik {

// Load phases of the engine.
inline constexpr std::int32_t kLoadPhaseLoading = 0;
inline constexpr std::int32_t kLoadPhaseReady = 2;

// Where the engine stands with the brokerage's connection once started.
inline constexpr std::int32_t kConnectionUp = 0;
inline constexpr std::int32_t kConnectionAway = 1;  // lost: nothing is decided or sent
// Logged in again: account, positions, working orders and the orderable quantity are read
// again and the book is settled against them, as at a restart.
inline constexpr std::int32_t kConnectionReconcilingAnswers = 2;
// The settlement is planned and working orders are re-attached: the item's quote completes it.
inline constexpr std::int32_t kConnectionReconcilingQuote = 3;

// Where the engine finds the world.
struct EngineSetup {
  DisplayPort* display;
  RequestPort* requests;
  ClockPort* clock;
  StorePort* store;
  std::filesystem::path home;              // the run-log folder "Log" lies inside it
  std::filesystem::path item_master_file;  // empty: DefaultItemMasterPath(home)
  // Every tick recomputes the trend indicators over the whole series instead of stepping the
  // newest candle (slower; a run must give the same results either way).
  bool full_indicator_recompute = false;
  // Where fills, closed sets, day limits and a stopped start-up are told; null: nowhere.
  TradeEventPort* events = nullptr;
};

// Run control of the engine.
struct RunControl {
  std::int32_t run_mode;       // kRun*
  std::int32_t trading_state;  // kState*
  std::int32_t load_phase;     // kLoadPhase*
  bool logged_in;
  bool state_announced;     // a non-trading state was logged and shown
  bool close_when_flat;     // end the program as soon as the position is flat
  bool day_loss_ban;        // no new entries after a day-loss close
  bool reserve_wait;        // waiting after a profit-reserve close
  bool goal_latched;        // the day goal was met at the first flat check
  bool first_flat_checked;  // the day goal was checked once while flat
  bool day_goal_result;     // the day-goal test as the last exit evaluation left it
  bool window_invalid;      // the trading window could not be computed: no trading
  bool shutting_down;
  bool shut_down;
  bool end_after_cancel;    // the program ends when the pending entry's cancel is confirmed
  bool startup_failed;      // the start-up stopped on the settings, the item or the balance
  std::int32_t connection;  // kConnection*
};

// Counters of the day.
struct EngineCounters {
  std::int32_t bricks_since_entry;  // 0 while flat
  std::int32_t closed_trades_today;
  std::int32_t inferred_fills;  // fills settled at start-up without their notice
};

// The one object that trades. Everything it does happens inside HandleEvent (message 2526)
// or an operation of the main window, on one thread; it never blocks, never sleeps and never
// reads the wall clock.
class TradingEngine {
 public:
  explicit TradingEngine(const EngineSetup& setup);
  ~TradingEngine();
  TradingEngine(const TradingEngine&) = delete;
  TradingEngine& operator=(const TradingEngine&) = delete;

  // Message 2526: an event code and the item slot it concerns (−1 for none). While the load
  // phase is 0 it goes to the start-up sequence, otherwise to the cycle.
  void HandleEvent(std::int32_t code, std::int64_t slot);

  // The brokerage link calls this when the login succeeded, before it sends event 0.
  void SetLogin(const LoginValues& login);
  // What the brokerage said about an order of a slot: the brokerage link hands it over just
  // before it sends the order event (15 to 20) for that slot. Only the book changes the order
  // state from it.
  void TakeOrderReport(int slot, const OrderReport& report);
  // The report handed over for the slot's order event not yet handled.
  const OrderReport& order_report(int slot) const {
    return order_reports_[static_cast<std::size_t>(slot)];
  }
  // A working order the brokerage listed at start-up: the restored set that carries its number
  // (the restore settled and logged it) is pending with it. Returns that set (n > 0 its entry, n <
  // 0 its exit), 0 when no set carries the number.
  SetOrderNumber AttachWorkingOrder(int slot, std::int32_t order_number, std::int32_t side);

  // The brokerage link lost the connection after the start-up: nothing is decided or sent until
  // the link logs in again (event kEventReconnected) and the book has been reconciled.
  void ConnectionLost();
  // Away or reconciling: the operator's orders are refused, no automatic order is decided.
  bool Reconnecting() const { return control_.connection != kConnectionUp; }

  // The operator's choice, made on purpose after a refused start-up: when the start-up finds a
  // difference between the stored sets and the brokerage that no stored order explains, the
  // brokerage's position becomes the book (one set per held side at its average price) and the
  // replaced sets are logged, instead of stopping. Applies to the next start-up only.
  void AdoptBrokeragePositionOnMismatch() { adopt_brokerage_position_ = true; }

  // Operations of the main window.
  void Start();
  void Pause();
  void Stop();
  // Drops the item, clears slot 0 and runs the start-up again with entry `item_index` of the
  // item list.
  void ChangeItem(std::int32_t item_index);
  // Tells the operator to restart when the base-chart settings differ from the item's.
  void CheckBaseChartSettings();
  // The fee settings were changed or reloaded: the fee ratio and the fee per contract of every
  // item with master data follow at once (the next fill is charged the new fee).
  void FollowFeeSettings();
  // The window's start or end time was changed while running: the trading window of slot 0 is
  // placed again from the settings' start and end, the clock now and the business date of the
  // item's quote answer, and the near-end indicator follows at once; the next timer step
  // reads the new window. A setting that cannot be placed keeps the slot out of trading, as
  // at item initialisation. False when refused (the item is not initialised yet, whose own
  // initialisation places the window, or the engine has shut down) or when the settings could
  // not be placed.
  bool RecomputeTradingWindow();
  // Ends the engine once. The steps that do not wait (timer, feeds, work lists, saving the
  // open sets) run at once; asked for inside an event, closing the request side follows when
  // the outermost event is handled. The destructor finishes a shutdown not yet done.
  void Shutdown();
  void SetCloseWhenFlat(bool on) { control_.close_when_flat = on; }

  // The position of slot 0 went flat after an exit with `exit_reason` (the book calls it):
  // a profit-reserve close (13) starts the reserve wait with the main window's restart timer,
  // a day-loss close (15) bans new entries, and with close-when-flat set the engine shuts
  // down and tells the main window to end the program.
  void OnPositionFlat(std::int32_t exit_reason);
  // The main window's reserve-restart timer fired: the wait ends, the peak of the day result
  // after closing costs restarts from its current value, and trading starts.
  void EndReserveWait();

  // One run-log line: to the main window and to the day's file.
  void WriteRunLog(std::string_view text);

  // Day figures on a valuation tick of slot 0's held position (the book calls it).
  void UpdateDayFiguresOnValuation(double position_eval_dollars);
  // The three day limits of slot 0 as the state function and the exits read them.
  bool DayLossReached() const;
  bool DayGoalReached(bool flat);
  bool ProfitReserveReached() const;

  // ---- strategy (signals): operator entries ----
  // Operator buy (side 2) or sell (side 1) on slot 0: refused with a message box when the
  // side, a working order, the quantity or the number of sets does not allow it; works while
  // paused or stopped.
  UserEntryResult UserEntry(std::int32_t side);
  // Operator cancel of the pending entry order of slot 0.
  void CancelPendingEntry();
  // ---- end strategy (signals) ----

  // ---- position book and exits (book): operations ----
  // Operator reset ("리셋") of slot 0's book: refused (false) while the item is not ready.
  bool ResetPositionBook();
  // Operator exit of the newest set ("청산"): false when refused (nothing held, an order
  // working, an exit under way, or the state does not allow it).
  bool LiquidateOneStage();
  // Operator liquidation of every set ("일괄청산"): false, with the message "청산가능한 잔고가
  // 없습니다.", when nothing could be done.
  bool LiquidateAll();
  // The operator ends the program while an entry order is working: its cancel is asked for and
  // the program ends when the cancel is confirmed, whatever is still held.
  void EndAfterEntryCancel();
  // Appends a set (side, quantity, price type, price) to the open sets of a slot and writes
  // its row; the first set of a position takes a new trade id. Returns its set number, 0 when
  // every set is in use. Sending the order and making it pending is the caller's.
  std::int32_t OpenPositionSet(int slot, std::int32_t side, std::int32_t quantity,
                               std::int32_t price_type, double price);
  // ---- end position book and exits (book) ----

  // What the brokerage link writes before it sends an event, and what the display reads.
  ItemSlot& slot(int index) { return slots_[static_cast<std::size_t>(index)]; }
  const ItemSlot& slot(int index) const { return slots_[static_cast<std::size_t>(index)]; }
  AccountAnswer& account_answer() { return account_answer_; }
  const DayFigures& day() const { return day_; }
  StrategySettings& settings() { return settings_; }
  const StrategySettings& settings() const { return settings_; }
  const RunControl& control() const { return control_; }
  RunControl& control() { return control_; }
  const LoginValues& login() const { return login_; }
  const SignalBoard& signals() const { return signals_; }
  const EngineCounters& counters() const { return counters_; }
  EngineCounters& counters() { return counters_; }
  const TradingWindow& window() const { return window_; }
  const char* clock_text() const { return clock_text_; }
  std::int32_t items_in_use() const { return items_in_use_; }
  bool run_log_open() const { return run_log_.is_open(); }

 private:
  // Start-up sequence.
  void StartupStep(std::int32_t code);
  void StartupBegin();
  void StartupAccountLoaded();
  void StartupPositionsLoaded();
  void StartupUnfilledLoaded();
  void StartupOrderableLoaded();

  // Reconnection: the start-up's reading of the brokerage again, over a running book.
  void ReconnectionStep(std::int32_t code, int slot);
  void ReconcileBegin();
  void ReconcilePositionsLoaded();
  void ReconcileOrderableLoaded();
  void ReconcileQuoteLoaded();
  // The slot's order tracking as a fresh start leaves it: the stored orders are settled anew.
  void ForgetOrderTracking(int slot);
  // Refuses an operator order while reconnecting (logs and shows why); false when connected.
  bool RefuseWhileReconnecting();
  // A difference no stored order explains: the operator may take the brokerage's position as
  // the book; else the run stops. True when the run goes on.
  bool AdoptOrStopOnMismatch();
  // The position phase of an item whose positions were just read.
  void SetPositionPhaseFromPosition(int slot);

  // Cycle.
  void CycleEvent(std::int32_t code, int slot);
  void InitialiseItem(int slot);
  void TimerStep();
  void AnnounceState(std::int32_t state);
  void TickStep(int slot);
  void DecisionStep(int slot, bool new_brick);
  std::int32_t ComputeTradingState(int slot);

  // Chart stages (candles, bricks, history).
  void CheckMinuteRoll(int slot);
  // The chart settings of the slot's item, made once for the parts of one tick.
  ChartSettings ChartSettingsFor(int slot) const;
  void TrendChartTick(int slot, const ChartSettings& chart);
  bool BaseChartTick(int slot, const ChartSettings& chart);  // true when a new brick formed
  void HandleHistoryPage(int slot, std::int32_t code);
  void CreateChartWork(int slot);
  void FreeChartWork(int slot);
  // Position-book stages.
  bool ValuePositions(int slot);  // false when the slot's set lists do not exist
  void HandleOrderEvent(int slot, std::int32_t code);
  void SaveOpenSets(int slot);
  // Signal, entry and exit stages.
  void UpdateSignalBoard(int slot, bool new_brick);
  void CheckPendingEntryCancel(int slot, bool new_brick);
  void EvaluateExits(int slot, bool new_brick);
  void EvaluateEntry(int slot, bool new_brick);
  void ChainAddOnEntry(int slot);
  void TriggerReEntry(int slot);

  // ---- strategy (signals): helpers of the signal and entry stages ----
  void WarmUpSignalBoard(int slot);
  void FollowTrendExtremeOnTick(int slot);
  // Opens set n with its quantity, order type and price, sends its order and makes it the
  // pending entry. False when nothing was opened.
  bool PlaceEntry(int slot, std::int32_t side, bool by_operator);
  // The entry path of the operator, the chained add-on and the add-on re-entry.
  void OperatorEntryPath(int slot, std::int32_t side, bool by_operator);
  // Automatic add-ons are sent only while trading runs.
  bool AutomaticOrdersAllowed() const;
  // ---- end strategy (signals) ----

  // ---- position book and exits (book): helpers ----
  void WriteSet(int slot, std::int32_t set_number);
  void ClearStoredSet(std::int32_t set_number);
  void OnOrderAccepted(int slot);
  void OnEntryFill(int slot);
  void OnExitFill(int slot);
  void OnCancelConfirmed(int slot);
  void OnOrderRejected(int slot, std::int32_t code);
  void OnCancelRefused(int slot);
  // The report of the event being handled: the notice fields of the slot take its values, and
  // a fill's report also brings the brokerage's position.
  void ApplyOrderReport(int slot, std::int32_t code);
  // Is the order of the event the entry of its set (else its exit)?
  bool ReportConcernsEntry(int slot, std::int32_t side) const;
  void OnFlatAfterExit(int slot);
  void LogUnknownNotice(const char* what);
  // Prepares and sends the exit of set n and makes it the pending exit; false (nothing sent)
  // when set n has no open quantity.
  bool SendExit(int slot, std::int32_t set_number);
  // Starts the exit chosen by the exit evaluation (-1 none, 0 all sets, n one stage); false
  // when it cannot start yet (the newest set is an entry order that cannot be cancelled).
  bool StartExit(int slot, std::int32_t result, bool new_brick);
  void RecomputeAverageFloor(int slot);
  // Loads the stored sets into the book and settles their orders against the brokerage's
  // answers: orders still working are re-attached now; false (nothing written) when a
  // difference stays that no stored order explains.
  bool RestoreBook(int slot);
  // Settles the book's sets (as loaded, or as they stand after a lost connection) against the
  // brokerage's answers: orders still working are re-attached now; false (nothing written) when
  // a difference stays that no stored order explains.
  bool SettleBookWithBrokerage(int slot);
  // Carries out the rest of the settlement once the current quote is known: the fills inferred
  // for orders gone while away and the cancellation of the orders gone unfilled.
  void SettleRestoredOrders(int slot);
  void InferFill(int slot, const SettledOrder& order);
  // The price of an exit filled while away from the change of the account's realised profit
  // across the reconnection; 0 when the answers do not tell it (the last price is taken).
  double ExitPriceFromAccount(int slot, const SettledOrder& order) const;
  void CancelGoneOrder(int slot, const SettledOrder& order);
  // Removes set n and moves the rows of the sets above it down.
  void RemoveSetRow(int slot, std::int32_t set_number);
  // Rows of fully exited sets left by a stop between logging a closed set and clearing its row.
  void CloseCompletedRows(int slot);
  // Replaces the stored sets by the brokerage's position (the operator asked for it).
  void AdoptBrokeragePosition(int slot);
  void LoadClosedTradeCount(int slot);
  // Sends the cancel of the accepted pending entry (once); false when there is none to send.
  bool SendCancelOfPendingEntry(int slot);
  std::int32_t OrderNumberOfNotice(int slot) const;
  // ---- end position book and exits (book) ----

  // Tells the event port (when there is one) that the start-up stopped, with its message box.
  void ReportStartupStopped(std::string_view message);

  void BeginShutdown();
  void FinishShutdown();
  void UpdateClock();
  // Opens the day's run-log file once the clock and a valid account number are known.
  void OpenRunLogFile();
  void ComputeDayFiguresFromAnswer();
  CostBasis CostOf(const ItemSlot& slot) const;
  DayLimitSettings LimitSettings() const;

  DisplayPort& display_;
  TradeEventPort* events_ = nullptr;
  RequestPort& requests_;
  ClockPort& clock_;
  StorePort& store_;
  std::filesystem::path home_;
  std::filesystem::path item_master_file_;
  bool full_indicator_recompute_ = false;

  StrategySettings settings_;
  LoginValues login_{};
  char clock_text_[15]{};
  TradingWindow window_{};
  WindowEndMemo window_end_memo_{};
  RunControl control_{};
  SignalBoard signals_{};
  AccountAnswer account_answer_{};
  DayFigures day_{};
  EngineCounters counters_{};
  std::unique_ptr<ItemSlot[]> slots_;
  std::array<OrderReport, kItemSlotCount> order_reports_{};
  std::int32_t items_in_use_ = 0;
  std::int32_t chosen_item_index_ = -1;
  RunLogFile run_log_;
  int handler_depth_ = 0;
  bool shutdown_requested_ = false;
  // The settlement of the restored orders, from the start-up's last answer to the item's quote.
  SettlementPlan restart_plan_{};
  bool restart_plan_pending_ = false;
  double restart_entry_price_ = 0.0;
  const char* restart_entry_price_source_ = "";
  // The day's realised profit of the last account answer before a lost connection, when no exit
  // fill came after that answer: the change after the reconnection prices an exit filled away.
  std::int32_t exit_fills_since_account_ = -1;  // -1: no account answer yet
  bool realized_before_known_ = false;
  double realized_before_ = 0.0;
  bool adopt_brokerage_position_ = false;
};

// The main window's handling of message 2526 for a headless run: forwards it to the engine.
class EngineEventReceiver final : public MessageReceiver {
 public:
  explicit EngineEventReceiver(TradingEngine& engine) : engine_(engine) {}
  void Receive(const Message& message) override {
    if (message.code == kMsgTrDone) {
      engine_.HandleEvent(static_cast<std::int32_t>(message.wparam), message.lparam);
    }
  }

 private:
  TradingEngine& engine_;
};

}  // namespace trevik
