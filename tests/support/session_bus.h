#pragma once

// A private D-Bus session bus for a test (dbus-daemon started by the test and stopped by its
// process id) and a stand-in for the desktop's notification service on it: it owns
// org.freedesktop.Notifications and records every Notify call.

#include <dbus/dbus.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trevik::testing_support {

class SessionBus {
 public:
  SessionBus() = default;
  ~SessionBus() { Stop(); }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Starts dbus-daemon with the session configuration; false with `why` when it cannot.
  bool Start(std::string& why) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
      why = "no pipe";
      return false;
    }
    pid_ = ::fork();
    // In the child, dup2 copies the write end to descriptor 3 without close-on-exec, so it
    // survives exec and --print-address=3 writes there. If dbus-daemon cannot run, the child exits
    // with 127 and the pipe simply closes.
    if (pid_ == 0) {
      ::dup2(pipe_ends[1], 3);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
               "--print-address=3", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The parent closes the write end on both paths, so the read below sees end-of-file once the
    // child is gone.
    if (pid_ < 0) {
      ::close(pipe_ends[0]);
      why = "fork failed";
      return false;
    }
    char buffer[512];
    std::string text;
    // Reads until the first newline, which ends the address line, or until the pipe closes or
    // fails.
    for (;;) {
      const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.find('\n') != std::string::npos) {
        break;
      }
    }
    ::close(pipe_ends[0]);
    const std::size_t end = text.find('\n');
    // Nothing read, or an empty first line, means there is no usable daemon; Stop still reaps the
    // child.
    if (end == std::string::npos || end == 0) {
      why = "dbus-daemon did not start (Debian package dbus-daemon)";
      Stop();
      return false;
    }
    address_ = text.substr(0, end);
    return true;
  }

  void Stop() {
    // Sends SIGTERM and waits for the daemon. pid_ is reset, so a later Stop from the destructor
    // does nothing, and a failed fork (negative pid_) is never signalled.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

struct RecordedNotification {
  std::string app_name;
  std::string summary;
  std::string body;
};

class NotificationStandIn {
 public:
  NotificationStandIn() = default;
  ~NotificationStandIn() { Stop(); }
  NotificationStandIn(const NotificationStandIn&) = delete;
  NotificationStandIn& operator=(const NotificationStandIn&) = delete;

  // Connects to the bus at `address` and owns the notification service's name.
  bool Start(const std::string& address, std::string& why) {
    // Lets libdbus be used from several threads: Serve drives the connection on its own thread
    // while Stop closes it from the caller's.
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    // This is a private connection, which is why Stop closes it before unref. dbus_bus_register
    // then sends the Hello call that makes it a bus member.
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (connection_ == nullptr || dbus_bus_register(connection_, &error) == 0) {
      why = std::string("cannot join the bus: ") + (error.message ? error.message : "?");
      dbus_error_free(&error);
      return false;
    }
    // Without this, libdbus would exit the whole test process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection_, FALSE);
    // DO_NOT_QUEUE makes the request fail at once if another connection already owns the name,
    // instead of waiting in line.
    const int owned = dbus_bus_request_name(connection_, "org.freedesktop.Notifications",
                                            DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    if (owned != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      why = "cannot own org.freedesktop.Notifications";
      dbus_error_free(&error);
      return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
    if (connection_ != nullptr) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
      connection_ = nullptr;
    }
  }

  std::vector<RecordedNotification> notifications() const {
    const std::lock_guard lock(mutex_);
    return notifications_;
  }
  bool WaitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return notifications_.size() >= count; });
  }

 private:
  void Serve() {
    // Each pass blocks up to 50 ms reading and writing, then drains every queued message. Only
    // Notify method calls are recorded and answered; everything else is dropped without a reply.
    while (!stop_) {
      dbus_connection_read_write(connection_, 50);
      while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
        if (dbus_message_is_method_call(message, "org.freedesktop.Notifications", "Notify")) {
          Record(message);
        }
        dbus_message_unref(message);
      }
    }
  }

  void Record(DBusMessage* call) {
    RecordedNotification note;
    const char* app = nullptr;
    dbus_uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    DBusMessageIter iter;
    if (dbus_message_iter_init(call, &iter) != 0) {
      // Steps past the current argument even when it is not a string, so later arguments stay in
      // place; a mismatched argument leaves its pointer null.
      const auto next_string = [&iter](const char*& out) {
        if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
          dbus_message_iter_get_basic(&iter, &out);
        }
        dbus_message_iter_next(&iter);
      };
      next_string(app);
      // Notify's arguments begin with app name, replaces id, icon, summary and body. The id is
      // read but not kept.
      if (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32) {
        dbus_message_iter_get_basic(&iter, &replaces);
      }
      dbus_message_iter_next(&iter);
      next_string(icon);
      next_string(summary);
      next_string(body);
    }
    note.app_name = app != nullptr ? app : "";
    note.summary = summary != nullptr ? summary : "";
    note.body = body != nullptr ? body : "";
    {
      // Kept before the answer goes, so a caller that has its answer finds it here.
      const std::lock_guard lock(mutex_);
      notifications_.push_back(note);
      changed_.notify_all();
    }
    DBusMessage* reply = dbus_message_new_method_return(call);
    // Ids count up from 1, so the first Notify answered gets 1 and the second gets 2. Only the
    // Serve thread touches next_id_.
    const dbus_uint32_t id = ++next_id_;
    dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    dbus_connection_send(connection_, reply, nullptr);
    dbus_connection_flush(connection_);
    dbus_message_unref(reply);
  }

  DBusConnection* connection_ = nullptr;
  std::atomic<bool> stop_{false};
  dbus_uint32_t next_id_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedNotification> notifications_;
  std::thread thread_;
};

}  // namespace trevik::testing_support
