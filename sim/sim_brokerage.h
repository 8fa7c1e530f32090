#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "broker/control/broker_control.h"
#include "sim/brokerage/sim_events.h"
#include "sim/products.h"
#include "sim/sim_account.h"
#include "sim/sim_faults.h"
#include "sim/sim_options.h"
#include "sim/tick.h"
#include "sim/tick_file.h"

namespace trevik {

// The simulated brokerage: it stands where the brokerage's control stands and speaks its
// language (methods, events, TR codes, Korean field names, order-notice fields, status codes).
//
// It runs only when called: control methods never raise an event inside the call, they
// queue it; DeliverEvents raises the queued events on the caller's thread; NextTick and
// AdvanceTo move the simulated market on. There are no threads, no sleeping and no wall
// clock inside; one mutex lets a request thread call the control while the engine's thread
// drives the market. Every change of the account, positions and working orders is saved
// under the home folder at once, so a brokerage opened again over the same folder is as it
// was left.
class SimBrokerage final : public BrokerControl {
 public:
  // Null with a one-line reason when the options cannot be used (unknown item, a tick file
  // that cannot be read or is malformed, a home folder that cannot be written, a damaged
  // state file).
  static std::unique_ptr<SimBrokerage> Open(const SimOptions& options, std::string& error);
  ~SimBrokerage() override;
  SimBrokerage(const SimBrokerage&) = delete;
  SimBrokerage& operator=(const SimBrokerage&) = delete;

  // The control.
  void SetEventSink(BrokerControlEvents* sink) override;
  std::int32_t LogIn(std::string_view user_id, std::string_view password,
                     std::string_view certificate_password, std::int32_t server) override;
  std::int32_t RegisterAccount(std::string_view key, std::string_view account,
                               std::string_view password) override;
  std::int32_t SetInput(std::string_view key, std::string_view field_name,
                        std::string_view value) override;
  std::int32_t RequestTr(std::string_view key, std::string_view request_name,
                         std::string_view tr_code, std::string_view continuation_key,
                         std::string_view screen) override;
  std::int32_t GetRowCount(std::string_view text1, std::string_view text4,
                           std::string_view text3) override;
  std::string GetOutput(std::string_view text1, std::string_view text4, std::string_view text3,
                        std::int32_t row, std::string_view field_name) override;
  std::string GetRealField(std::string_view text1, std::string_view feed_name,
                           std::int32_t field) override;
  std::string GetOrderField(std::string_view text1, std::int32_t field) override;
  // Every row of an answer (texts 1, 4 and 3 of its data event) with its fields in order, as
  // GetRowCount and GetOutput read them: for a host that passes the answer on whole.
  std::vector<std::vector<std::pair<std::string, std::string>>> AnswerRows(
      std::string_view text1, std::string_view text4, std::string_view text3) const;
  std::int32_t PlaceOrder(std::string_view key, std::string_view request_name,
                          std::string_view screen, std::string_view account, std::int32_t kind,
                          std::string_view item_code, std::int32_t quantity, std::string_view price,
                          std::string_view stop_price, std::string_view price_type,
                          std::string_view cancel_order_number,
                          std::string_view account_again) override;
  std::int32_t ReleaseScreen(std::string_view key, std::string_view screen) override;

  // Driving.
  // Raises the queued events that are due, in order, at most `at_most` of them; returns how
  // many were raised. A caller that must keep its own loop responsive takes them in slices.
  std::size_t DeliverEvents(std::size_t at_most = SIZE_MAX);
  // The next trade of the main item (the replayed one, else the first served item): the
  // clock moves to its time and the other items' trades up to then are processed too. False
  // when the tick file is used up.
  bool NextTick();
  // Processes every trade up to and including that civil second; never goes back.
  void AdvanceTo(std::int64_t civil_seconds);
  bool AdvanceTo(std::string_view clock14);  // false when the text is not a clock
  std::int64_t Now() const;
  std::string ClockText() const;
  // The time of the main item's next trade ("" when the tick file is used up).
  std::string NextTickClock() const;
  // The same as civil seconds; false when the tick file is used up.
  bool NextTickTime(std::int64_t& civil_seconds) const;
  bool AtEnd() const;
  std::size_t QueuedEvents() const;

  // Faults.
  SimFaults& faults() { return faults_; }
  // Switches that come into force at their moments (those due now at once).
  void ScheduleFaults(std::vector<SimFaultSwitch> fault_switches);
  // Faults that struck an order, a fill, an answer, a cancel or the connection.
  std::uint64_t FaultsInjected() const;
  std::uint64_t FaultsInjected(SimFaultKind kind) const;
  // The faults that struck from the `first`-th on (counted from 0), with their values.
  std::vector<SimFaultSwitch> FaultsStruck(std::size_t first) const;
  // The connection drops (status -1) and the server cannot be reached for `seconds` of market
  // time (0: until EndOutage): a LogIn meanwhile fails with status -101, one after it connects.
  // Nothing flows until the next LogIn; what the lost connection had not raised yet (answers,
  // notices, records) is never raised. The brokerage never logs in again by itself.
  void LoseConnection(std::int64_t seconds = 0);
  // The server can be reached again (the next LogIn connects).
  void EndOutage();
  bool InOutage() const;
  void RaiseStatus(std::int32_t code);
  void SendServerMessage(std::string_view type_utf8, std::string_view message_utf8);

  // The brokerage's own record.
  std::int32_t SignedPosition(std::string_view item_code) const;
  SimPosition PositionOf(std::string_view item_code) const;
  SimAccountFigures Figures() const;
  std::vector<SimOrder> WorkingOrders() const;
  double LastPrice(std::string_view item_code) const;  // 0 when the item has no trade yet
  std::string MainItem() const;
  // Trades of the main item sent on the live feed since the brokerage was opened.
  std::uint64_t TradesSent() const;
  // Contracts of open positions closed by fills since the brokerage was opened.
  std::int64_t ContractsClosed() const;

  // The record of orders taken since the brokerage was opened, for a program's audit. Each
  // new order the brokerage took or refused gets the next id from 1. An order is settled once
  // it has ended (filled, cancelled, rejected) and the program was told: the notice of its end
  // was delivered, or an unfilled-orders or positions answer asked for after its end was.
  std::uint64_t OrdersTaken() const;
  bool OrderSettled(std::uint64_t id) const;
  // Nothing in flight: connected, no event queued or held back, no order working.
  bool Quiet() const;

  // Writes the state file now; false when it cannot be written.
  bool Flush();

 private:
  struct ItemMarket;
  using RealRecord = SimRealRecord;
  using Notice = SimNotice;
  using EventKind = SimEventKind;
  using EventTexts = SimEventTexts;
  using PendingEvent = SimPendingEvent;
  // Faults that struck one order.
  struct OrderMarks {
    std::uint64_t record = 0;  // its id in the record of orders
    std::int64_t delay = 0;    // its notices come this much later
    bool silent = false;       // it gets no notice at all
    std::int32_t partial_max = 0;
  };
  struct OrderRecord {
    std::uint64_t end = 0;  // the sequence number of its end; 0 while working
    bool told = false;      // the notice of its end was delivered
    bool answered = false;  // an answer asked for after its end was delivered
  };
  using Row = std::vector<std::pair<std::string, std::string>>;
  struct Answer {
    std::string id;
    std::string tr;
    std::string request_name;
    std::vector<Row> rows;
    bool raised = false;  // its event has been raised
  };

  SimBrokerage(const SimOptions& options, std::vector<std::string> codes,
               const TickFileSummary& replay);

  bool Start(std::string& error);
  std::string Identity() const;
  std::filesystem::path StateFile() const;
  std::size_t ItemIndex(std::string_view code) const;  // npos when not served
  void Activate(std::size_t item, std::uint64_t exact_count, bool exact);
  bool Peek(std::size_t item);
  // The tick file's next trade, read as a stream; false when it cannot be read further.
  bool ReplayNext(SimTick& tick);
  void Consume(std::size_t item, bool live);
  void AdvanceLocked(std::int64_t civil_seconds);
  // Consumes the live trades of the active items (but item `skip`) earlier than `limit`.
  void ConsumeTradesBefore(std::int64_t limit, std::size_t skip);
  void AfterClockMoved();
  void MatchOrders(std::size_t item);
  std::int32_t GeneratedSpreadAt(ItemMarket& item, std::int64_t time) const;
  // Whether the product's market closed at some moment between the two trades.
  static bool ClosedBetween(const SimProduct& product, std::int64_t from, std::int64_t to);
  // Rejects an order placed while its market is closed; true when it was.
  bool RejectWhileClosed(const SimOrder& order, const ItemMarket& item);
  void Fill(SimOrder& order, std::int32_t quantity, std::int32_t price_ticks);
  void QueueOrderReport(const SimOrder& order, std::string_view status, std::int32_t fill_qty,
                        std::int32_t fill_price, std::uint64_t ends_order = 0);
  PendingEvent BalanceReport(const SimPosition& position, const SimProduct& product,
                             std::int64_t delay);
  PendingEvent NoticeEvent(std::string_view kind,
                           std::vector<std::pair<std::int32_t, std::string>> fields,
                           std::int64_t delay);
  void QueueMessage(std::string_view screen, std::string_view message_utf8,
                    std::uint64_t ends_order = 0);
  const OrderMarks* MarksOf(std::int32_t number) const;
  // How much of the order fills now: all that remains, within the caps of the settings and
  // the order's faults, and within `available` contracts (a trade's volume) when given.
  std::int32_t FillPart(const SimOrder& order, std::int32_t available = INT32_MAX) const;
  std::uint64_t RecordOrder();
  void EndOrder(std::uint64_t record);
  void ReleaseHeldBalance(std::int64_t not_before);
  void LoseConnectionLocked(std::int64_t seconds);
  void QueueEvent(PendingEvent event);
  PendingEvent TextEvent(EventKind kind);
  // The price's text into `out` (zero-terminated); returns its length (0 when it does not fit).
  std::size_t WritePrice(const SimProduct& product, std::int32_t price_ticks, char* out,
                         std::size_t size) const;
  std::int32_t NewOrder(std::string_view account, std::int32_t kind, std::string_view item_code,
                        std::int32_t quantity, std::string_view price, std::string_view price_type);
  std::int32_t CancelOrder(std::int32_t kind, std::string_view item_code,
                           std::string_view order_number);
  void Reject(SimOrder order, bool by_message, bool accept_first);
  std::int32_t FreeQuantity(const SimProduct& product) const;
  SimAccountFigures FiguresLocked() const;
  // One request's answer as it is built.
  struct AnswerRequest {
    Answer answer;
    std::string_view continuation_key;
    std::string next_key;
  };
  struct AnswerBuilder {
    std::string_view tr;
    bool needs_account;  // refused without the account's number and password
    void (SimBrokerage::*build)(AnswerRequest& request);
  };
  static const std::array<AnswerBuilder, 7> kAnswerBuilders;
  void AnswerAccountSummary(AnswerRequest& request);
  void AnswerPositions(AnswerRequest& request);
  void AnswerWorkingOrders(AnswerRequest& request);
  void AnswerOrderable(AnswerRequest& request);
  void AnswerCurrentQuote(AnswerRequest& request);
  void AnswerMinuteChart(AnswerRequest& request);
  void AnswerTickChart(AnswerRequest& request);
  void AnswerChart(AnswerRequest& request, bool minutes);
  // Keeps an answer for its reading; the oldest ones go past a count and, once raised, past
  // a number of rows (chart pages are large).
  void KeepAnswer(Answer answer);
  void MarkAnswerRaised(std::string_view id);
  // The price a position is valued at: the item's last trade, else its average.
  double MarkPrice(const SimPosition& position) const;
  std::string PriceText(const SimProduct& product, std::int32_t price_ticks) const;
  std::string Input(std::string_view name_utf8) const;
  // One process at a time keeps a home's brokerage state: a lock beside the state file, held
  // from the start to the end. False with the reason when another process holds it.
  bool LockState(std::string& error);
  // Writes the state; a failure is told to the program as a server message (once for each
  // new reason) and returned.
  bool SaveState(bool sync);
  bool LoadState(std::string& error);
  std::int64_t BusinessDay(std::int64_t civil_seconds) const;

  SimOptions options_;
  SimMoneyRules rules_;
  SimFaults faults_;
  SimFaultBoard board_;
  std::map<std::int32_t, OrderMarks> marks_;  // of working orders, by order number
  std::deque<OrderRecord> records_;           // ids records_base_ + index + 1
  std::uint64_t records_base_ = 0;
  std::uint64_t ends_ = 0;  // orders ended so far
  // A balance report held back until the next orderable answer, and when it goes anyway.
  std::unique_ptr<PendingEvent> held_balance_;
  std::int64_t held_until_ = 0;
  // The server cannot be reached before this moment (INT64_MAX: until EndOutage); 0: no outage.
  std::int64_t outage_until_ = 0;
  std::uint64_t session_ = 0;  // counts the log-ins that connected
  std::int64_t contracts_closed_ = 0;
  mutable std::mutex mutex_;
  BrokerControlEvents* sink_ = nullptr;

  std::vector<ItemMarket> items_;
  std::size_t main_item_ = 0;
  TickFileSummary replay_;  // trades 0: no tick file
  std::unique_ptr<TickFileReader> replay_reader_;
  std::int64_t origin_ = 0;
  std::int64_t now_ = 0;
  std::int64_t last_saved_ = 0;
  bool state_dirty_ = false;
  int state_lock_fd_ = -1;
  std::string state_save_error_;  // the last failure's reason, "" after a good save

  SimAccount account_;

  bool connected_ = false;
  bool registered_ = false;
  std::vector<std::pair<std::string, std::string>> inputs_;
  SimEventQueue queue_;
  std::atomic<std::size_t> queued_{0};  // queue_.size(), also readable without the lock
  std::deque<Answer> answers_;
  std::size_t kept_answer_rows_ = 0;
  std::string last_raised_answer_;  // being read while its event is handled
  std::deque<Notice> delivered_notices_;
  RealRecord current_real_{};
  std::uint64_t trades_sent_ = 0;
  std::uint64_t next_id_ = 1;
  std::int64_t formatted_day_ = INT64_MIN;  // the day of formatted_date_
  char formatted_date_[8] = {};
  // The product WritePrice wrote last, with its scale and tick size in units of the scale.
  mutable const SimProduct* price_product_ = nullptr;
  mutable std::int64_t price_scale_ = 1;
  mutable std::int64_t price_units_ = 0;
};

}  // namespace trevik
