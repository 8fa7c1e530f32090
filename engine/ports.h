#pragma once

#include <cstdint>
#include <string_view>

namespace trevik {

// The operations the engine calls on the main window. Every call happens on the engine's
// thread, inside the handling of one event.
class DisplayPort {
 public:
  virtual ~DisplayPort() = default;

  // One run-log line for the run-log list (the engine writes the day's file itself).
  virtual void WriteRunLog(std::string_view text) = 0;
  // Rewrites the status row of an item slot.
  virtual void RefreshStatusRow(int slot) = 0;
  // The trading state the window shows on its status row and buttons.
  virtual void SetTradingState(std::int32_t code) = 0;
  virtual std::int32_t GetTradingState() const = 0;
  virtual void EnableTradingButtons(bool on) = 0;
  // A message box with an OK button. It may keep other events flowing while it is open.
  virtual void ShowMessage(std::string_view text) = 0;
  // The message of a start-up refused because the stored sets and the brokerage's position
  // differ, offering the operator to take the brokerage's position as the book's. True when
  // the operator chose that; a display without the choice shows the message and says no.
  virtual bool OfferBrokerageAdoption(std::string_view text) {
    ShowMessage(text);
    return false;
  }
  virtual void PlaySoundCode(int code) = 0;

  // Refreshes.
  virtual void ResetDisplays() = 0;                // clear rows and panels before a start-up
  virtual void ShowClock() = 0;                    // the engine clock changed
  virtual void ShowAccountNumber() = 0;            // the account number is known
  virtual void RefreshAccountPanel(int slot) = 0;  // account figures and sets
  virtual void RefreshQuote(int slot) = 0;         // price, date and time of the last trade
  virtual void RefreshChart(int slot) = 0;         // series, lines and indicators
  virtual void RefreshSettingsDisplay() = 0;       // the settings panel shows the engine's values
  virtual void RefreshEntryExitPanel(int slot) = 0;
  virtual void ClearManualStopLoss() = 0;

  // Messages and timers of the main window.
  virtual void PostExitWhenFlat() = 0;    // message 2533: the program ends
  virtual void PostDayGoalReached() = 0;  // message 2535: the day-goal dialog
  virtual void StartReserveRestartTimer(std::int32_t milliseconds) = 0;  // timer 2930
};

// A fill of one set's entry or exit order, as the book applied it.
struct FillReport {
  bool entry;               // the entry order of the set; else its exit order
  std::int32_t order_side;  // the filled order's side: 1 sell, 2 buy
  std::int32_t set_number;  // 1-based
  std::int32_t quantity;    // contracts of this fill
  std::string_view price;   // the fill price with the item's decimals
  double set_profit;        // the set's profit after this fill, dollars before fees
  std::string_view item_code;
  std::string_view clock;  // the engine clock, YYYYMMDDHHMMSS
};

// A set whose exit is complete and which left the book for the closed trades.
struct SetClosedReport {
  std::int32_t set_number;
  std::int32_t side;  // the set's side: 1 sell, 2 buy
  std::int32_t quantity;
  std::string_view entry_price;  // average fill prices with the item's decimals
  std::string_view exit_price;
  double profit;              // dollars before fees
  double fees;                // dollars
  double day_result_won;      // the day's result as the engine knows it now
  std::int32_t closed_today;  // sets closed today, this one included
  std::string_view item_code;
  std::string_view clock;
};

// What happened that a trader away from the window wants to hear of (the alerts listen here).
// Every call happens on the thread that runs the engine, inside the handling of one event: an
// implementation returns at once and never waits for anything outside.
class TradeEventPort {
 public:
  virtual ~TradeEventPort() = default;
  virtual void OnFill(const FillReport& fill) = 0;
  virtual void OnSetClosed(const SetClosedReport& closed) = 0;
  // The day goal, the day loss limit or the profit reserve stopped new entries (the trading
  // state entered and its run-log text).
  virtual void OnDayLimit(std::int32_t state, std::string_view text) = 0;
  // The start-up stopped and will not trade: the message shown to the operator.
  virtual void OnStartupStopped(std::string_view text) = 0;
  // The brokerage connection was lost (false) or made again after a loss (true).
  virtual void OnConnection(bool connected, std::string_view text) = 0;
};

// The brokerage link as the engine sees it: numbered request windows that take two integers.
class RequestPort {
 public:
  virtual ~RequestPort() = default;
  // Message 2525 to request window `window`; the engine never waits for the answer.
  virtual void PostRequest(std::int32_t window, std::int64_t wparam, std::int64_t lparam) = 0;
  // Message 2527 to request window 8 (quote feed) or 14 (order notices).
  virtual void StopRealTime(std::int32_t window) = 0;
  // ---- brokerage link: shutdown ----
  // Drops the order and cancel requests that have not left yet (each is logged), so that no
  // order leaves after the book was saved at shutdown.
  virtual void DropUnsentOrders() {}
  // ---- brokerage link: item change ----
  // The item of a slot is dropped: the answers still awaited for it are no longer waited for
  // and no longer taken.
  virtual void ForgetItem(int /*slot*/) {}
  // Ends the request side at shutdown: no request is sent after this returns, and it returns
  // after a bounded wait.
  virtual void Close() = 0;
};

// Local time broken down into its fields (month 1-12, day 1-31).
struct LocalTime {
  int year;
  int month;
  int day;
  int hour;
  int minute;
  int second;
};

// Time and the 1-second timer. The engine never reads the wall clock and never sleeps: in a
// test or a backtest the clock is the simulated market's.
class ClockPort {
 public:
  virtual ~ClockPort() = default;
  virtual LocalTime Now() const = 0;
  virtual std::int64_t EpochSeconds() const = 0;
  // A periodic event 1 every second until stopped.
  virtual void StartSecondTimer() = 0;
  virtual void StopSecondTimer() = 0;
  // Ends the program: the loop stops after the event being handled.
  virtual void Quit() = 0;
};

}  // namespace trevik
