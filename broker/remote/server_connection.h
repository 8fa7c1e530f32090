#pragma once

#include <string>
#include <string_view>

#include "wire/address.h"
#include "wire/frame.h"

namespace trevik {

// One socket to the brokerage server: connecting, writing whole frames and reading what has
// arrived. Nothing here knows the control's calls or events.
class ServerConnection {
 public:
  ServerConnection() = default;
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Connects and waits at most `timeout_ms` for the server's first frame after `hello`
  // went; false with the reason when there is no server or it refused.
  bool Open(const wire::ServerAddress& address, const wire::Frame& hello, int timeout_ms,
            wire::Frame& first, std::string& error);
  void Close();
  bool open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Writes the whole frame; false (and closed) when the connection failed.
  bool Send(const wire::Frame& frame);
  // Waits at most `wait_ms` for bytes and reads all that arrived. False (and closed) when the
  // server closed the connection or sent a malformed frame; `error` says which.
  bool Receive(int wait_ms, std::string& error);
  // The next whole frame read (frames that arrived before the connection closed included).
  // A malformed frame closes the connection; `malformed` then says why.
  bool NextFrame(wire::Frame& frame);
  const std::string& malformed() const { return malformed_; }

 private:
  bool ReadAvailable(std::string& error);

  int fd_ = -1;
  wire::FrameReader reader_;
  std::string malformed_;
};

}  // namespace trevik
