/*
 * Sends each alert as a desktop notification by calling Notify on the session bus through libdbus.
 * Deliver connects lazily: Connect reuses the open private connection, or else opens one from the
 * setup's address or the environment and registers it. Deliver then replaces text that is not
 * UTF-8, builds the call with NotifyCall and blocks for the reply, bounded by the caller's
 * deadline and capped at two seconds. A failed call on a connection that libdbus reports as closed
 * drops the connection, so the next Deliver reconnects. connection_ is the only state kept between
 * calls, and the destructor closes it.
 */
#include "alerts/desktop_channel.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace trevik {
namespace {

// Upper bound on the blocking wait. Deliver clamps the time left to at most this, so a deadline 5
// s away still waits only 2000 ms.
constexpr int kLongestCallMilliseconds = 2000;

// Ties a DBusError's init and free to scope, so every return path releases its message. It cannot
// be copied, because two copies would free the same error twice.
class ErrorGuard {
 public:
  ErrorGuard() { dbus_error_init(&error_); }
  ~ErrorGuard() { dbus_error_free(&error_); }
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;
  DBusError* get() { return &error_; }
  bool set() const { return dbus_error_is_set(&error_) != 0; }
  std::string text() const {
    // libdbus may leave message null, so a generic text stands in.
    return error_.message != nullptr ? std::string(error_.message) : std::string("D-Bus error");
  }

 private:
  DBusError error_;
};

// Drops the message reference when a MessagePtr leaves scope, for both the call and the reply.
struct MessageDeleter {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageDeleter>;

// For DBUS_TYPE_STRING, libdbus expects the address of a const char*, hence the local pointer. A
// false result means the value was not appended.
bool AppendString(DBusMessageIter& iter, const std::string& text) {
  const char* value = text.c_str();
  return dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &value) != 0;
}

// Notify(app_name s, replaces_id u, app_icon s, summary s, body s, actions as, hints a{sv},
// expire_timeout i).
MessagePtr NotifyCall(const std::string& program, const Alert& alert) {
  // Null only when libdbus could not allocate the message.
  MessagePtr call(dbus_message_new_method_call("org.freedesktop.Notifications",
                                               "/org/freedesktop/Notifications",
                                               "org.freedesktop.Notifications", "Notify"));
  if (!call) {
    return nullptr;
  }
  DBusMessageIter iter;
  dbus_message_iter_init_append(call.get(), &iter);
  // replaces_id 0 asks for a new notification rather than replacing one, and expire_timeout -1
  // leaves the timeout to the notification server.
  const dbus_uint32_t replaces = 0;
  const dbus_int32_t expire = -1;
  const std::string summary = program + ": " + alert.title;
  // The appends must follow the Notify signature in order. The && short-circuit stops appending
  // after the first failure.
  bool ok = AppendString(iter, program) &&
            dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &replaces) != 0 &&
            AppendString(iter, std::string("trevik")) && AppendString(iter, summary) &&
            AppendString(iter, alert.text);
  // The actions and hints are required arguments even when empty, so each container is opened and
  // closed at once.
  DBusMessageIter actions;
  ok = ok && dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &actions) != 0 &&
       dbus_message_iter_close_container(&iter, &actions) != 0;
  DBusMessageIter hints;
  ok = ok && dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &hints) != 0 &&
       dbus_message_iter_close_container(&iter, &hints) != 0;
  ok = ok && dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &expire) != 0;
  // On any failure the partly built message is released with call, and the caller sees null.
  return ok ? std::move(call) : nullptr;
}

// libdbus text must be valid UTF-8, or it aborts the process: anything else is replaced.
std::string ValidUtf8(const std::string& text) {
  // Valid text is returned unchanged, so only bad strings pay for the copy.
  if (dbus_validate_utf8(text.c_str(), nullptr) != 0) {
    return text;
  }
  std::string out;
  for (const char c : text) {
    out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  }
  return out;
}

}  // namespace

// The static once_flag makes every instance share a single dbus_threads_init_default, which runs
// before any connection is opened.
DesktopChannel::DesktopChannel(Setup setup) : setup_(std::move(setup)) {
  static std::once_flag once;
  std::call_once(once, [] { dbus_threads_init_default(); });
}

DesktopChannel::~DesktopChannel() {
  Disconnect();
}

std::string DesktopChannel::Describe() const {
  return "desktop notifications";
}

// Connect is idempotent while a connection is held. A non-empty setup address takes precedence
// over DBUS_SESSION_BUS_ADDRESS.
bool DesktopChannel::Connect(std::string& error) {
  if (connection_ != nullptr) {
    return true;
  }
  std::string address = setup_.bus_address;
  if (address.empty()) {
    if (const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS"); value != nullptr) {
      address = value;
    }
  }
  if (address.empty()) {
    error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return false;
  }
  ErrorGuard failure;
  // A private connection belongs to this object alone, which is why Disconnect must close it
  // before dropping the reference.
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), failure.get());
  if (connection == nullptr) {
    error = "the session bus cannot be reached: " + failure.text();
    return false;
  }
  // A bus that goes away must never end the program.
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  // Registration gives the connection its bus name. connection_ is not yet set, so a failure here
  // must close and unref locally.
  if (dbus_bus_register(connection, failure.get()) == 0) {
    error = "the session bus refused us: " + failure.text();
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return false;
  }
  connection_ = connection;
  return true;
}

// Does nothing when no connection is held, so the destructor after a failed Connect is harmless.
void DesktopChannel::Disconnect() {
  if (connection_ != nullptr) {
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
    connection_ = nullptr;
  }
}

bool DesktopChannel::Deliver(const Alert& alert, const DeadlineSource& deadline,
                             std::string& error) {
  if (!Connect(error)) {
    return false;
  }
  // Works on a copy, so the caller's alert keeps its original text and only the copy sent over the
  // bus is replaced.
  Alert valid = alert;
  valid.title = ValidUtf8(alert.title);
  valid.text = ValidUtf8(alert.text);
  const MessagePtr call = NotifyCall(ValidUtf8(setup_.program), valid);
  if (!call) {
    error = "out of memory for the notification";
    return false;
  }
  // The time left is clamped into 1..2000 ms. With 350 ms left the wait is 350 ms, and with a
  // deadline already 20 ms past it is 1 ms.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - AlertClock::now());
  const int timeout =
      static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, kLongestCallMilliseconds));
  ErrorGuard failure;
  MessagePtr reply(
      dbus_connection_send_with_reply_and_block(connection_, call.get(), timeout, failure.get()));
  if (!reply) {
    error = "the notification service did not take it: " + failure.text();
    // Only a connection that libdbus reports as closed is dropped. A call refused on a live
    // connection keeps the connection for the next alert.
    if (dbus_connection_get_is_connected(connection_) == 0) {
      Disconnect();
    }
    return false;
  }
  return true;
}

}  // namespace trevik
