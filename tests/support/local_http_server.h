#pragma once

// A small HTTP server on 127.0.0.1 for tests and benchmarks: it takes POSTs one connection at a
// time on a thread of its own, keeps each request's path and body, and answers after an
// optional delay (a slow endpoint) with a chosen status. Stopped (and its thread joined) by
// Stop or the destructor, at once even in the middle of a delay.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trevik::testing_support {

struct ReceivedRequest {
  std::string path;
  std::string body;
};

class LocalHttpServer {
 public:
  explicit LocalHttpServer(std::chrono::milliseconds answer_delay = std::chrono::milliseconds(0),
                           int status = 200)
      : delay_(answer_delay), status_(status) {}
  ~LocalHttpServer() { Stop(); }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Listens on a free port of 127.0.0.1; false when no socket could be made.
  bool Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
      return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener_);
      listener_ = -1;
      return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
      thread_.join();
    }
    if (listener_ >= 0) {
      ::close(listener_);
      listener_ = -1;
    }
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  std::vector<ReceivedRequest> requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  // Waits until `count` requests came in or `timeout` passed; true when they came.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
  }

 private:
  bool Stopping() {
    const std::lock_guard lock(mutex_);
    return stop_;
  }

  void Serve() {
    while (!Stopping()) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) {
        continue;
      }
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        continue;
      }
      ReceivedRequest request;
      if (ReadRequest(connection, request)) {
        {
          std::unique_lock lock(mutex_);
          requests_.push_back(request);
          changed_.notify_all();
          changed_.wait_for(lock, delay_, [this] { return stop_; });
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                                   " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)!::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
      ::close(connection);
    }
  }

  // The request line's path and the body (by Content-Length); false on a broken request.
  bool ReadRequest(int connection, ReceivedRequest& request) {
    std::string data;
    char buffer[4096];
    std::size_t header_end = std::string::npos;
    std::size_t body_length = 0;
    for (;;) {
      if (header_end != std::string::npos && data.size() >= header_end + 4 + body_length) {
        break;
      }
      pollfd readable{connection, POLLIN, 0};
      if (::poll(&readable, 1, 50) <= 0) {
        if (Stopping()) {
          return false;
        }
        continue;
      }
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) {
        return false;
      }
      data.append(buffer, static_cast<std::size_t>(got));
      if (header_end == std::string::npos) {
        header_end = data.find("\r\n\r\n");
        if (header_end != std::string::npos) {
          const std::string head = data.substr(0, header_end);
          for (const char* name : {"Content-Length:", "content-length:"}) {
            const std::size_t at = head.find(name);
            if (at != std::string::npos) {
              body_length = static_cast<std::size_t>(std::strtoul(
                  head.c_str() + at + std::char_traits<char>::length(name), nullptr, 10));
            }
          }
        }
      }
    }
    const std::size_t path_start = data.find(' ');
    const std::size_t path_end = data.find(' ', path_start + 1);
    if (path_start == std::string::npos || path_end == std::string::npos) {
      return false;
    }
    request.path = data.substr(path_start + 1, path_end - path_start - 1);
    request.body = data.substr(header_end + 4, body_length);
    return true;
  }

  std::chrono::milliseconds delay_;
  int status_;
  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

// A port of 127.0.0.1 where nothing listens (taken from the system, then let go): a
// connection to it is refused at once.
inline int DeadLocalPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (probe >= 0) {
    ::close(probe);
  }
  return port;
}

}  // namespace trevik::testing_support
