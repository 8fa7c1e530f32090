/*
 * Parses and prints the brokerage server's address in the forms unix:PATH and tcp:A.B.C.D:PORT,
 * finds the default socket under XDG_RUNTIME_DIR, and tells loopback hosts apart. ReadOctets is
 * the single dotted-IPv4 check, shared by the tcp parser and IsLoopbackHost, so both accept the
 * same hosts. ParseServerAddress writes the address only on success and otherwise only the error.
 */
#include "wire/address.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace trevik::wire {
namespace {

// sun_path holds 108 bytes with the terminating zero.
constexpr std::size_t kMaxSocketPath = 107;

bool ReadOctets(std::string_view host, std::array<int, 4>& octets) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? host.find('.', at) : host.size();
    // dot == at refuses an empty part as in "1..2.3"; the 3-character cap is checked before
    // parsing, so "001" is read as 1 but "0001" is refused.
    if (dot == std::string_view::npos || dot == at || dot - at > 3) {
      return false;
    }
    const std::string_view part = host.substr(at, dot - at);
    const auto [ptr, code] = std::from_chars(part.data(), part.data() + part.size(), octets[i]);
    // The end-pointer check refuses a part with trailing non-digits, such as "1a".
    if (code != std::errc{} || ptr != part.data() + part.size() || octets[i] > 255) {
      return false;
    }
    at = dot + 1;
  }
  return at == host.size() + 1;
}

}  // namespace

std::string ServerAddress::Text() const {
  return kind == Kind::kUnix ? "unix:" + path : "tcp:" + host + ":" + std::to_string(port);
}

bool ParseServerAddress(std::string_view text, ServerAddress& address, std::string& error) {
  if (text.starts_with("unix:")) {
    const std::string_view path = text.substr(5);
    // An embedded zero byte would cut the path short in a socket address, so it is refused along
    // with empty and over-long paths.
    if (path.empty() || path.size() > kMaxSocketPath || path.find('\0') != std::string_view::npos) {
      error = "a socket path of 1 to " + std::to_string(kMaxSocketPath) + " bytes is needed";
      return false;
    }
    address = ServerAddress{ServerAddress::Kind::kUnix, std::string(path), "", 0};
    return true;
  }
  if (text.starts_with("tcp:")) {
    const std::string_view rest = text.substr(4);
    // The last colon splits host from port, and the host must be dotted IPv4, so a name such as
    // "tcp:localhost:7317" is refused.
    const std::size_t colon = rest.rfind(':');
    std::array<int, 4> octets{};
    if (colon == std::string_view::npos || !ReadOctets(rest.substr(0, colon), octets)) {
      error = "tcp: needs an IPv4 address and a port, as tcp:127.0.0.1:7317";
      return false;
    }
    const std::string_view port_text = rest.substr(colon + 1);
    int port = 0;
    const auto [ptr, code] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The range is checked on the int before narrowing to uint16_t, so 70000 is refused instead of
    // wrapping; from_chars reports digits beyond int's range as an error code.
    if (port_text.empty() || code != std::errc{} || ptr != port_text.data() + port_text.size() ||
        port < 1 || port > 65535) {
      error = "the port must be a number from 1 to 65535";
      return false;
    }
    address = ServerAddress{ServerAddress::Kind::kTcp, "", std::string(rest.substr(0, colon)),
                            static_cast<std::uint16_t>(port)};
    return true;
  }
  error = "the address must be unix:PATH or tcp:HOST:PORT";
  return false;
}

std::string DefaultServerSocket() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset or empty variable gives "", leaving the caller to decide what to do without a
  // default.
  if (runtime == nullptr || runtime[0] == '\0') {
    return "";
  }
  return std::string(runtime) + "/trevik/simbroker.sock";
}

bool IsLoopbackHost(std::string_view host) {
  std::array<int, 4> octets{};
  return ReadOctets(host, octets) && octets[0] == 127;
}

}  // namespace trevik::wire
