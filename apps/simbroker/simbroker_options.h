#pragma once

#include <cstdint>
#include <string>

#include "base/program_help.h"

namespace trevik {

// What trevik-simbroker was asked to do.
struct SimbrokerOptions {
  std::string home;    // where the brokerages keep their state (required)
  std::string listen;  // unix:PATH or tcp:127.0.0.1:PORT; "": the default socket
  std::string ticks;   // a tick file replayed for the first served item; "": generated
  std::uint64_t seed = 1;
  double pace = 1.0;  // market seconds per wall-clock second
};

inline constexpr int kSimbrokerExitNormal = 0;
inline constexpr int kSimbrokerExitError = 1;    // the server could not start or failed
inline constexpr int kSimbrokerExitRefused = 2;  // bad arguments, a non-loopback address

// Reads the command line; false with `error` (one line) when an option is unknown, lacks its
// value, or has a value that is not what it needs.
bool ParseSimbrokerOptions(int argc, const char* const* argv, SimbrokerOptions& options,
                           std::string& error);

// The default socket: $XDG_RUNTIME_DIR/trevik/simbroker.sock; "" without XDG_RUNTIME_DIR.
std::string DefaultSimbrokerSocket();

const ProgramHelp& SimbrokerHelp();

}  // namespace trevik
