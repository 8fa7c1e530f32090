#pragma once

#include <sys/types.h>

#include <string>

#include "wire/address.h"

namespace trevik {

// The server's listening socket. A Unix socket is made in a folder only the user may enter
// (made 0700 when missing); a stale socket file no server answers on is replaced, a live one
// refused. TCP listens only on a loopback address.
class ListenSocket {
 public:
  ListenSocket() = default;
  ~ListenSocket();
  ListenSocket(const ListenSocket&) = delete;
  ListenSocket& operator=(const ListenSocket&) = delete;

  bool Open(const wire::ServerAddress& address, std::string& error);
  int fd() const { return fd_; }
  // A new connection, non-blocking; -1 when none waits.
  int Accept();
  // Closes the socket and removes a Unix socket's file.
  void Close();

 private:
  wire::ServerAddress address_;
  int fd_ = -1;
};

// The user of the process at the other end of a Unix socket; false when it cannot be told.
bool PeerUser(int fd, uid_t& uid);

}  // namespace trevik
