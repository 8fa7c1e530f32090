#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "broker/control/broker_control.h"
#include "broker/control/link_context.h"
#include "broker/control/tr_thread.h"
#include "broker/orders/orders_in_flight.h"
#include "broker/reconnect/reconnect_backoff.h"
#include "broker/routing/tr_window.h"
#include "broker/startup/startup_checks.h"
#include "broker/waits/request_waits.h"
#include "engine/login_values.h"
#include "engine/messages.h"
#include "engine/ports.h"

namespace trevik {

class CQX_Order;

// Loop target of the link's own messages (queued control calls, failed calls, the wait check).
inline constexpr std::int32_t kLinkTarget = 30;
inline constexpr std::uint32_t kMsgLinkCallFailed = 2601;
// Posted once a second by the host: the bounded waits are checked.
inline constexpr std::uint32_t kMsgLinkCheckWaits = 2602;

enum class TrThreadForm { kWorker, kQueued };

// Sees every order and cancel as it leaves for the control, on the thread that calls the
// control, just before the call (an audit of what actually goes out).
class OrderCallObserver {
 public:
  virtual ~OrderCallObserver() = default;
  virtual void OrderLeaving(const ControlCall& call) = 0;
};

struct BrokerLinkSetup {
  BrokerControl* control;
  DisplayPort* display;  // message boxes
  ClockPort* clock;      // the time of the waits; Quit ends the program
  MessagePoster* loop;   // the engine's loop: message 2526 is sent into it
  TrThreadForm thread_form;
  // How long an answer or an order notice is waited for, and how often a request is asked
  // again before it is given up.
  std::int32_t answer_wait_seconds = 15;
  std::int32_t max_reasks = 2;
  std::int32_t order_wait_seconds = 15;
  // How often an order whose fate the brokerage's records did not tell is asked about before
  // trading of its item stops.
  std::int32_t max_settle_rounds = 3;
  // How long the log-in waits for its connection.
  std::int32_t login_wait_seconds = 60;
  // Where a lost or regained connection and a stopped start-up are told; null: nowhere.
  TradeEventPort* events = nullptr;
  OrderCallObserver* order_observer = nullptr;  // none: nothing watches
};

// The brokerage link: the request windows, the request thread and the control's events. It is
// the engine's request port; the control's events arrive here on the engine's thread and are
// routed to the window of their type. Its rooms: the waits and re-asks of answers
// (RequestWaits), the orders in flight (OrderDesk) and the start-up checks (StartupChecks).
class BrokerLink final : public BrokerControlEvents,
                         public RequestPort,
                         public MessageReceiver,
                         private OrderHooks,
                         private OrderDeskHost {
 public:
  explicit BrokerLink(const BrokerLinkSetup& setup);
  ~BrokerLink() override;
  BrokerLink(const BrokerLink&) = delete;
  BrokerLink& operator=(const BrokerLink&) = delete;

  // The engine whose records the windows read and write; set before LogIn.
  void Attach(TradingEngine& engine);
  // Sends the log-in; the values are handed to the engine when the connection is made.
  void LogIn(const LoginValues& login);

  // RequestPort.
  void PostRequest(std::int32_t window, std::int64_t wparam, std::int64_t lparam) override;
  void StopRealTime(std::int32_t window) override;
  void DropUnsentOrders() override;
  void ForgetItem(int slot) override;
  void Close() override;

  // BrokerControlEvents.
  void OnConnectStatus(std::string_view key, std::int32_t status) override;
  void OnTrData(std::string_view text1, std::string_view screen, std::string_view request_name,
                std::string_view text4, std::string_view text5, std::string_view continuation_key,
                std::string_view text7) override;
  void OnRealData(std::string_view text1, std::string_view item_code, std::string_view feed_name,
                  std::string_view text4) override;
  void OnOrderEvent(std::string_view text1, std::string_view kind, std::int32_t ignored,
                    std::string_view field_list) override;
  void OnTrMessage(std::string_view text1, std::string_view screen, std::string_view text3,
                   std::string_view text4, std::string_view message) override;
  void OnServerMessage(std::string_view text1, std::string_view type,
                       std::string_view message) override;

  // Messages to kLinkTarget.
  void Receive(const Message& message) override;

  // Asks again for answers that are overdue, gives up after the re-asks, and settles orders
  // that got no notice. Called once a second.
  void CheckWaits();

  // The window of a request type; none for other numbers or once the engine shuts down.
  CTrWnd* FindWindow(std::int32_t type);
  const LinkSlotState& slot_state(int slot) const { return context_.slots[slot]; }
  const std::string& connection_key() const { return key_; }
  // The start-up stopped on an unanswered request or an unknown working order.
  bool startup_stopped() const { return startup_.stopped(); }
  const OrderDesk& orders() const { return desk_; }
  bool login_failed() const { return login_failed_; }
  // Logging in again after a lost connection (the status codes of any control).
  const ReconnectBackoff& reconnection() const { return reconnect_; }
  std::size_t queued_calls() const { return thread_->queued(); }

 private:
  bool Routing() const;
  void SendLogIn();
  // A status that says the connection is gone, or that a log-in again failed.
  void ConnectionFailed(std::int32_t status);
  // Status 0 after a loss: the requests left waiting are asked again and the engine
  // reconciles the book.
  void Reconnected();
  void DriveReconnection(std::int64_t now);
  // The engine reconciles its book with fresh answers (after a new connection, or again when
  // the answers of one did not come).
  void BeginReconciliation();
  // The link is between a lost connection and the next log-in: nothing goes to the control.
  bool Away() const { return reconnect_.away(); }
  void Execute(const ControlCall& call);
  void HandleFailedCalls();
  void GiveUp(std::int32_t type, int slot);
  static bool IsRejectionMessage(std::string_view message);
  static bool IsRefusalMessage(std::string_view message);

  // OrderHooks.
  void OrderReported(int slot, const OrderNoticeFields& notice) override;
  void BalanceReported(int slot, const BalanceNoticeFields& balance) override;
  // OrderDeskHost.
  void AskUnfilledAndPositions(int slot) override;
  void AskPositions() override;
  void StopTradingItem(int slot, std::string_view reason) override;

  LinkContext context_;
  BrokerLinkSetup setup_;
  LoginValues login_{};
  std::string key_;
  ReconnectBackoff reconnect_;
  bool closed_ = false;
  bool login_failed_ = false;
  std::unique_ptr<CTrWnd> windows_[18];
  std::unique_ptr<CTrThread> thread_;
  QueuedTrThread* queued_thread_ = nullptr;
  RequestWaits waits_;
  OrderDesk desk_;
  StartupChecks startup_;
  std::mutex failed_mutex_;
  std::vector<ControlCall> failed_calls_;
};

}  // namespace trevik
