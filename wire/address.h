#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevik::wire {

// Where the brokerage server listens: "unix:PATH" or "tcp:HOST:PORT" (HOST an IPv4 address).
struct ServerAddress {
  enum class Kind { kUnix, kTcp };
  Kind kind = Kind::kUnix;
  std::string path;  // kUnix
  std::string host;  // kTcp: dotted IPv4
  std::uint16_t port = 0;

  std::string Text() const;
};

// False with the reason when the text is neither form (an empty path, a path too long for a
// socket address, a host that is not four numbers, a port outside 1..65535).
bool ParseServerAddress(std::string_view text, ServerAddress& address, std::string& error);

// The server's default socket: $XDG_RUNTIME_DIR/trevik/simbroker.sock; "" when XDG_RUNTIME_DIR
// is not set.
std::string DefaultServerSocket();

// Whether a dotted IPv4 host lies in 127.0.0.0/8.
bool IsLoopbackHost(std::string_view host);

}  // namespace trevik::wire
