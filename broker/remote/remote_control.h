#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "broker/control/broker_control.h"
#include "broker/remote/server_connection.h"
#include "wire/address.h"
#include "wire/messages.h"

namespace trevik {

struct RemoteControlSetup {
  wire::ServerAddress address;
  std::string account;  // the account this program trades; the server keeps one brokerage each
  std::string token;    // the server's token for TCP; "" over a Unix socket
  int connect_timeout_ms = 3000;
};

// The brokerage control of a brokerage server (trevik-simbroker): calls go over the socket as
// frames; events come back with what is read during them (an answer's rows, a live record's and
// an order notice's fields), so the reading calls are answered here, at once, exactly as the
// in-process brokerage answers them. Events are raised only by DeliverEvents, on the caller's
// thread, one at a time; the server's market clock comes in order with them.
//
// A lost connection (the server ended, the socket closed, a malformed frame) is raised as status
// -1 after the events that came before it; a LogIn that cannot reach the server raises status
// -101; a LogIn once the server is back connects again. It never logs in again by itself.
class RemoteBrokerControl final : public BrokerControl {
 public:
  explicit RemoteBrokerControl(RemoteControlSetup setup);
  ~RemoteBrokerControl() override;
  RemoteBrokerControl(const RemoteBrokerControl&) = delete;
  RemoteBrokerControl& operator=(const RemoteBrokerControl&) = delete;

  // The account the next connection greets the server with (a window learns it at log-in).
  void SetAccount(std::string account);
  // Connects and greets the server; false with the reason when it cannot be reached or
  // refuses. LogIn connects by itself when not connected.
  bool Connect(std::string& error);
  bool connected() const;
  // The server's market clock (YYYYMMDDHHMMSS) as last delivered ("" before a connection).
  std::string market_clock() const;
  // Called on each clock frame as it is delivered, before the events of that second.
  void SetClockSink(std::function<void(std::string_view clock14)> sink);

  // Waits at most `wait_ms` for the server and queues what came.
  void Receive(int wait_ms);
  // Queues a frame of the server as if Receive had read it (for a host that reads the socket
  // itself); a frame that is no clock or event loses the connection, as from the socket.
  void TakeFrame(wire::Frame frame);
  // Raises queued events (a clock frame counts as one), at most `at_most`; returns how many.
  std::size_t DeliverEvents(std::size_t at_most = SIZE_MAX);
  std::size_t QueuedEvents() const;
  // Why the last connection ended or was refused ("" while connected).
  std::string last_error() const;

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
  std::int32_t PlaceOrder(std::string_view key, std::string_view request_name,
                          std::string_view screen, std::string_view account, std::int32_t kind,
                          std::string_view item_code, std::int32_t quantity, std::string_view price,
                          std::string_view stop_price, std::string_view price_type,
                          std::string_view cancel_order_number,
                          std::string_view account_again) override;
  std::int32_t ReleaseScreen(std::string_view key, std::string_view screen) override;

 private:
  struct Incoming {
    bool clock = false;
    std::string clock_text;
    wire::ControlEvent event;
  };
  struct Answer {
    std::string id;
    std::string tr;
    std::string request_name;
    std::vector<wire::AnswerRow> rows;
  };

  bool ConnectLocked(std::string& error);
  // Sends a call; false when not connected or the connection failed (then lost).
  std::int32_t SendCall(wire::CallKind kind, std::vector<std::string> args);
  void ReadFramesLocked();
  // False when the frame lost the connection.
  bool QueueFrameLocked(wire::Frame frame);
  void LostLocked(std::string reason);
  void QueueStatusLocked(std::string_view key, std::int32_t status);
  // Keeps what the event's handler will read.
  void KeepForReading(const wire::ControlEvent& event);

  RemoteControlSetup setup_;
  mutable std::mutex mutex_;  // the request thread calls while the engine's thread receives
  ServerConnection connection_;
  bool lost_told_ = true;  // no loss to tell before the first connection
  std::string key_;        // of the last status 0
  std::string last_error_;
  std::deque<Incoming> queue_;
  BrokerControlEvents* sink_ = nullptr;
  std::function<void(std::string_view)> clock_sink_;
  std::string market_clock_;
  // What the events being handled (and those before them) carry.
  std::deque<Answer> answers_;
  std::deque<wire::ControlEvent> notices_;
  std::string real_feed_;
  wire::NumberedFields real_fields_;
};

}  // namespace trevik
