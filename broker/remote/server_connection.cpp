/*
 * Owns one stream socket to the server, either Unix or IPv4 TCP, and a FrameReader that buffers
 * incoming bytes into frames. Open connects, sends the hello frame and waits for the first reply
 * frame. Receive polls and drains readable bytes into the reader, and NextFrame pulls complete
 * frames, closing the socket on a malformed one and keeping its reason. Any read or write failure
 * closes the socket, so fd_ < 0 is the closed state callers check.
 */
#include "broker/remote/server_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace trevik {
namespace {

// How long a write may wait for a server that does not read.
constexpr int kSendTimeoutSeconds = 10;

int ConnectTo(const wire::ServerAddress& address, std::string& error) {
  const bool unix_socket = address.kind == wire::ServerAddress::Kind::kUnix;
  const int fd = ::socket(unix_socket ? AF_UNIX : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("no socket: ") + std::strerror(errno);
    return -1;
  }
  int result = -1;
  if (unix_socket) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The path is cut to leave the last byte of sun_path zero from the value-initialised struct,
    // so it stays terminated.
    std::memcpy(where.sun_path, address.path.data(),
                std::min(address.path.size(), sizeof(where.sun_path) - 1));
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where));
  } else {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(address.port);
    ::inet_pton(AF_INET, address.host.c_str(), &where.sin_addr);
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where));
  }
  if (result != 0) {
    error = address.Text() + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  // SO_SNDTIMEO bounds each blocking send, so a server that stops reading makes Send fail after 10
  // s instead of blocking forever.
  timeval timeout{kSendTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  return fd;
}

}  // namespace

ServerConnection::~ServerConnection() {
  Close();
}

void ServerConnection::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool ServerConnection::Open(const wire::ServerAddress& address, const wire::Frame& hello,
                            int timeout_ms, wire::Frame& first, std::string& error) {
  // Resetting the reader and malformed_ keeps leftover bytes or errors of a previous connection
  // out of this one.
  Close();
  reader_ = wire::FrameReader();
  malformed_.clear();
  fd_ = ConnectTo(address, error);
  if (fd_ < 0) {
    return false;
  }
  // A server that refuses at once (another user) may have closed before the greeting
  // arrives: its reason is still read.
  std::string greeting;
  wire::EncodeFrame(hello, greeting);
  const bool greeted = ::send(fd_, greeting.data(), greeting.size(), MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(greeting.size());
  // One deadline covers every wait in the loop, so several partial reads cannot stretch past
  // timeout_ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!NextFrame(first)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      error = address.Text() + ": no answer to the greeting";
      Close();
      return false;
    }
    // Receive fails when the server has closed, but the bytes it read may still hold a whole
    // frame, such as a refusal with its reason.
    if (!Receive(static_cast<int>(left), error)) {
      if (NextFrame(first)) {
        return true;  // the server's last word before it closed
      }
      // If the greeting was never fully sent, that is reported instead of the read error.
      error = address.Text() + ": " + (greeted ? error : "the greeting could not be sent");
      return false;
    }
  }
  return true;
}

bool ServerConnection::Send(const wire::Frame& frame) {
  std::string bytes;
  if (fd_ < 0 || !wire::EncodeFrame(frame, bytes)) {
    return false;
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    // A send interrupted by a signal is retried; zero or any other error, including the send
    // timeout, closes the connection.
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      Close();
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool ServerConnection::ReadAvailable(std::string& error) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n > 0) {
      reader_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
      // A short read means the socket is drained; a full buffer may mean more is waiting, so it
      // reads again.
      if (static_cast<std::size_t>(n) < sizeof(buffer)) {
        return true;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    }
    // A zero-byte read is the server's orderly close.
    error = n == 0 ? "the server closed the connection" : std::strerror(errno);
    Close();
    return false;
  }
}

bool ServerConnection::Receive(int wait_ms, std::string& error) {
  if (fd_ < 0) {
    error = "not connected";
    return false;
  }
  pollfd waiting{fd_, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, wait_ms);
  // An interrupted poll counts as no data and leaves the connection open.
  if (ready < 0 && errno != EINTR) {
    error = std::strerror(errno);
    Close();
    return false;
  }
  if (ready <= 0) {
    return true;
  }
  return ReadAvailable(error);
}

bool ServerConnection::NextFrame(wire::Frame& frame) {
  const wire::FrameReader::Result result = reader_.Next(frame);
  if (result == wire::FrameReader::Result::kMalformed) {
    // The reason is kept after Close so the caller can report it as the cause of the loss.
    malformed_ = reader_.error();
    Close();
  }
  return result == wire::FrameReader::Result::kFrame;
}

}  // namespace trevik
