/*
 * Implements BrokerControl over a socket to a brokerage server. Each call is sent as a call frame
 * under the mutex, while Receive or TakeFrame turns server frames into Incoming entries on queue_.
 * DeliverEvents pops those entries one at a time on the caller's thread. Under the lock it records
 * the clock, the log-in key and the data the reading calls need (answers, the last live record,
 * order notices), then calls the sinks without the lock. The Get* calls answer only from that kept
 * data. A lost connection closes the socket and queues one status -1 behind whatever was already
 * queued.
 */
#include "broker/remote/remote_control.h"

#include <poll.h>

#include <utility>

namespace trevik {
namespace {

// What is kept for the reading calls: the newest answers and order notices (a handler reads
// the one being raised; older ones are kept as the in-process brokerage keeps them).
constexpr std::size_t kKeptAnswers = 64;
constexpr std::size_t kKeptNotices = 256;

// Statuses raised through OnConnectStatus: a loss carries key_, while an unreachable server at
// LogIn carries an empty key.
constexpr std::int32_t kStatusLost = -1;
constexpr std::int32_t kStatusServerUnreachable = -101;

// Copies a view into an owned string, since call arguments and queued texts must outlive the
// caller's views.
std::string Text(std::string_view text) {
  return std::string(text);
}

}  // namespace

RemoteBrokerControl::RemoteBrokerControl(RemoteControlSetup setup) : setup_(std::move(setup)) {}

RemoteBrokerControl::~RemoteBrokerControl() = default;

void RemoteBrokerControl::SetAccount(std::string account) {
  const std::lock_guard lock(mutex_);
  setup_.account = std::move(account);
}

bool RemoteBrokerControl::Connect(std::string& error) {
  const std::lock_guard lock(mutex_);
  return ConnectLocked(error);
}

// Caller holds mutex_. An open connection is kept as is, so this is a no-op while connected.
bool RemoteBrokerControl::ConnectLocked(std::string& error) {
  if (connection_.open()) {
    return true;
  }
  wire::Frame welcome;
  const wire::Frame hello =
      wire::HelloFrame(wire::Hello{wire::kProtocolVersion, setup_.account, setup_.token});
  if (!connection_.Open(setup_.address, hello, setup_.connect_timeout_ms, welcome, error)) {
    last_error_ = error;
    return false;
  }
  std::string clock;
  if (!wire::ReadWelcome(welcome, clock, error)) {
    // Prefixes the address so this reason names the server as Open's own errors do.
    error = setup_.address.Text() + ": " + error;
    last_error_ = error;
    // Closing matters: left open, the next ConnectLocked would return true on a connection that
    // never completed its welcome.
    connection_.Close();
    return false;
  }
  // The welcome's clock is queued rather than applied, so market_clock_ changes in order with
  // events; lost_told_ is rearmed so this connection's loss is told once.
  queue_.push_back(Incoming{true, std::move(clock), {}});
  lost_told_ = false;
  last_error_.clear();
  return true;
}

bool RemoteBrokerControl::connected() const {
  const std::lock_guard lock(mutex_);
  return connection_.open();
}

std::string RemoteBrokerControl::market_clock() const {
  const std::lock_guard lock(mutex_);
  return market_clock_;
}

std::string RemoteBrokerControl::last_error() const {
  const std::lock_guard lock(mutex_);
  return last_error_;
}

void RemoteBrokerControl::SetClockSink(std::function<void(std::string_view)> sink) {
  const std::lock_guard lock(mutex_);
  clock_sink_ = std::move(sink);
}

void RemoteBrokerControl::SetEventSink(BrokerControlEvents* sink) {
  const std::lock_guard lock(mutex_);
  sink_ = sink;
}

// Status events are built locally as kConnect events so they reach OnConnectStatus in queue order
// with the server's own events.
void RemoteBrokerControl::QueueStatusLocked(std::string_view key, std::int32_t status) {
  Incoming incoming;
  incoming.event.kind = wire::EventKind::kConnect;
  incoming.event.texts = {Text(key)};
  incoming.event.number = status;
  queue_.push_back(std::move(incoming));
}

// An empty reason keeps the previous last_error_.
void RemoteBrokerControl::LostLocked(std::string reason) {
  connection_.Close();
  if (!reason.empty()) {
    last_error_ = std::move(reason);
  }
  // lost_told_ keeps a second failure on the same connection from queuing another -1; it starts
  // true, so nothing is told before the first connection.
  if (!lost_told_) {
    lost_told_ = true;
    // key_ is the key of the last delivered status 0, so it is set at delivery, not when frames
    // are queued.
    QueueStatusLocked(key_, kStatusLost);
  }
}

void RemoteBrokerControl::Receive(int wait_ms) {
  int fd = -1;
  {
    const std::lock_guard lock(mutex_);
    fd = connection_.fd();
  }
  if (fd < 0) {
    return;
  }
  // The wait is made without the lock, so the request thread may send meanwhile.
  pollfd waiting{fd, POLLIN, 0};
  // A timeout or poll error just returns; ServerConnection::Receive below detects real socket
  // failures.
  if (::poll(&waiting, 1, wait_ms) <= 0) {
    return;
  }
  const std::lock_guard lock(mutex_);
  // The connection may have been closed or reopened by the request thread during the unlocked
  // poll; if the fd changed, the readiness belongs to a socket that is gone.
  if (connection_.fd() != fd) {
    return;
  }
  std::string error;
  // Zero wait: poll already saw data. Frames are drained before the loss is reported so events
  // that arrived before it are queued ahead of the -1.
  const bool ok = connection_.Receive(0, error);
  ReadFramesLocked();
  if (!ok) {
    LostLocked(error);
  }
}

void RemoteBrokerControl::TakeFrame(wire::Frame frame) {
  const std::lock_guard lock(mutex_);
  QueueFrameLocked(std::move(frame));
}

// A readable clock frame becomes a clock entry; a refused frame with one field ends the connection
// with the server's reason; anything else must read as an event or the connection is lost. A clock
// frame whose text cannot be read falls through to ReadEvent.
bool RemoteBrokerControl::QueueFrameLocked(wire::Frame frame) {
  Incoming incoming;
  std::string error;
  if (frame.type == wire::FrameType::kClock && wire::ReadClock(frame, incoming.clock_text, error)) {
    incoming.clock = true;
  } else if (frame.type == wire::FrameType::kRefused && frame.fields.size() == 1) {
    LostLocked("the server closed the connection: " + frame.fields[0]);
    return false;
  } else if (!wire::ReadEvent(frame, incoming.event, error)) {
    LostLocked("a malformed frame from the server: " + error);
    return false;
  }
  queue_.push_back(std::move(incoming));
  return true;
}

void RemoteBrokerControl::ReadFramesLocked() {
  wire::Frame frame;
  while (connection_.NextFrame(frame)) {
    // Stops at the first frame that lost the connection; later buffered frames are not queued.
    if (!QueueFrameLocked(std::move(frame))) {
      return;
    }
  }
  // NextFrame stops at a malformed frame and closes the socket, keeping the reason in malformed();
  // it is reported as a loss here unless one was already told.
  if (!connection_.malformed().empty() && !lost_told_) {
    LostLocked("a malformed frame from the server: " + connection_.malformed());
  }
}

std::size_t RemoteBrokerControl::QueuedEvents() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

// Caller holds mutex_. An answer is stored as id = texts[0], tr = texts[3], request_name =
// texts[2], the order GetRowCount and GetOutput match their text1, text4 and text3 against.
void RemoteBrokerControl::KeepForReading(const wire::ControlEvent& event) {
  switch (event.kind) {
    case wire::EventKind::kTrData:
      answers_.push_back(Answer{event.texts[0], event.texts[3], event.texts[2], event.rows});
      // Only the newest kKeptAnswers answers remain; the oldest is dropped first.
      if (answers_.size() > kKeptAnswers) {
        answers_.pop_front();
      }
      break;
    case wire::EventKind::kReal:
      // Only one live record is kept: each kReal replaces the previous feed name and fields.
      real_feed_ = event.texts[2];
      real_fields_ = event.fields;
      break;
    case wire::EventKind::kOrder:
      notices_.push_back(event);
      if (notices_.size() > kKeptNotices) {
        notices_.pop_front();
      }
      break;
    case wire::EventKind::kConnect:
    case wire::EventKind::kTrMessage:
    case wire::EventKind::kServerMessage:
      break;
  }
}

// Each pass pops one entry under the lock and updates the kept state before its handler runs, so
// the handler's reading calls see its data. The sinks are copied and called after unlocking
// because handlers call back into this object, whose std::mutex is not recursive.
std::size_t RemoteBrokerControl::DeliverEvents(std::size_t at_most) {
  std::size_t raised = 0;
  while (raised < at_most) {
    Incoming incoming;
    BrokerControlEvents* sink = nullptr;
    std::function<void(std::string_view)> clock_sink;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        break;
      }
      incoming = std::move(queue_.front());
      queue_.pop_front();
      sink = sink_;
      if (incoming.clock) {
        market_clock_ = incoming.clock_text;
        clock_sink = clock_sink_;
      } else {
        if (incoming.event.kind == wire::EventKind::kConnect && incoming.event.number == 0) {
          // A status 0 records the key that a later loss is reported with.
          key_ = incoming.event.texts[0];
        }
        KeepForReading(incoming.event);
      }
    }
    // Entries count toward at_most even when no sink is set; they are consumed and their data
    // kept.
    ++raised;
    if (incoming.clock) {
      if (clock_sink) {
        clock_sink(incoming.clock_text);
      }
      continue;
    }
    if (sink == nullptr) {
      continue;
    }
    const wire::ControlEvent& e = incoming.event;
    const std::vector<std::string>& t = e.texts;
    switch (e.kind) {
      case wire::EventKind::kConnect:
        sink->OnConnectStatus(t[0], e.number);
        break;
      case wire::EventKind::kTrData:
        sink->OnTrData(t[0], t[1], t[2], t[3], t[4], t[5], t[6]);
        break;
      case wire::EventKind::kReal:
        sink->OnRealData(t[0], t[1], t[2], t[3]);
        break;
      case wire::EventKind::kOrder:
        sink->OnOrderEvent(t[0], t[1], e.number, t[3]);
        break;
      case wire::EventKind::kTrMessage:
        sink->OnTrMessage(t[0], t[1], t[2], t[3], t[4]);
        break;
      case wire::EventKind::kServerMessage:
        sink->OnServerMessage(t[0], t[1], t[2]);
        break;
    }
  }
  return raised;
}

// Returns 0 once the frame is written and -1 when not connected or the write fails; results arrive
// later as events. A failed write queues the -1 status through LostLocked.
std::int32_t RemoteBrokerControl::SendCall(wire::CallKind kind, std::vector<std::string> args) {
  const std::lock_guard lock(mutex_);
  if (!connection_.open()) {
    return -1;
  }
  if (!connection_.Send(wire::CallFrame(kind, std::move(args)))) {
    LostLocked("the call could not be sent to the server");
    return -1;
  }
  return 0;
}

// Connects first if needed; an unreachable server queues status -101 with an empty key instead of
// sending. The lock is released before SendCall because SendCall takes it again.
std::int32_t RemoteBrokerControl::LogIn(std::string_view user_id, std::string_view password,
                                        std::string_view certificate_password,
                                        std::int32_t server) {
  {
    const std::lock_guard lock(mutex_);
    std::string error;
    if (!ConnectLocked(error)) {
      QueueStatusLocked("", kStatusServerUnreachable);
      return -1;
    }
  }
  return SendCall(wire::CallKind::kLogIn, {Text(user_id), Text(password),
                                           Text(certificate_password), std::to_string(server)});
}

std::int32_t RemoteBrokerControl::RegisterAccount(std::string_view key, std::string_view account,
                                                  std::string_view password) {
  return SendCall(wire::CallKind::kRegisterAccount, {Text(key), Text(account), Text(password)});
}

std::int32_t RemoteBrokerControl::SetInput(std::string_view key, std::string_view field_name,
                                           std::string_view value) {
  return SendCall(wire::CallKind::kSetInput, {Text(key), Text(field_name), Text(value)});
}

std::int32_t RemoteBrokerControl::RequestTr(std::string_view key, std::string_view request_name,
                                            std::string_view tr_code,
                                            std::string_view continuation_key,
                                            std::string_view screen) {
  return SendCall(wire::CallKind::kRequestTr, {Text(key), Text(request_name), Text(tr_code),
                                               Text(continuation_key), Text(screen)});
}

std::int32_t RemoteBrokerControl::PlaceOrder(
    std::string_view key, std::string_view request_name, std::string_view screen,
    std::string_view account, std::int32_t kind, std::string_view item_code, std::int32_t quantity,
    std::string_view price, std::string_view stop_price, std::string_view price_type,
    std::string_view cancel_order_number, std::string_view account_again) {
  return SendCall(wire::CallKind::kPlaceOrder,
                  {Text(key), Text(request_name), Text(screen), Text(account), std::to_string(kind),
                   Text(item_code), std::to_string(quantity), Text(price), Text(stop_price),
                   Text(price_type), Text(cancel_order_number), Text(account_again)});
}

std::int32_t RemoteBrokerControl::ReleaseScreen(std::string_view key, std::string_view screen) {
  return SendCall(wire::CallKind::kReleaseScreen, {Text(key), Text(screen)});
}

std::int32_t RemoteBrokerControl::GetRowCount(std::string_view text1, std::string_view text4,
                                              std::string_view text3) {
  const std::lock_guard lock(mutex_);
  // Searches newest first, so the latest answer to a repeated request wins; with no match the
  // count is 0.
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    if (it->id == text1 && it->tr == text4 && it->request_name == text3) {
      return static_cast<std::int32_t>(it->rows.size());
    }
  }
  return 0;
}

std::string RemoteBrokerControl::GetOutput(std::string_view text1, std::string_view text4,
                                           std::string_view text3, std::int32_t row,
                                           std::string_view field_name) {
  const std::lock_guard lock(mutex_);
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    if (it->id != text1 || it->tr != text4 || it->request_name != text3) {
      continue;
    }
    // An out-of-range row, like an unknown field name, gives "".
    if (row < 0 || static_cast<std::size_t>(row) >= it->rows.size()) {
      return "";
    }
    for (const auto& [name, value] : it->rows[static_cast<std::size_t>(row)]) {
      if (name == field_name) {
        return value;
      }
    }
    return "";
  }
  return "";
}

// The first argument is not used; a feed name other than the last live record's gives "".
std::string RemoteBrokerControl::GetRealField(std::string_view, std::string_view feed_name,
                                              std::int32_t field) {
  const std::lock_guard lock(mutex_);
  if (feed_name != real_feed_) {
    return "";
  }
  for (const auto& [number, value] : real_fields_) {
    if (number == field) {
      return value;
    }
  }
  return "";
}

std::string RemoteBrokerControl::GetOrderField(std::string_view text1, std::int32_t field) {
  const std::lock_guard lock(mutex_);
  // Notices are scanned from the oldest kept. The first whose texts[0] equals text1 decides the
  // result, and a missing field there gives "" without looking at later notices.
  for (const wire::ControlEvent& notice : notices_) {
    if (notice.texts[0] != text1) {
      continue;
    }
    for (const auto& [number, value] : notice.fields) {
      if (number == field) {
        return value;
      }
    }
    return "";
  }
  return "";
}

}  // namespace trevik
