/*
 * Parses the trevik-simbroker command line into SimbrokerOptions and holds the program's help
 * text. Every option is read as a name followed by its value. The home folder is required, --seed
 * and --ticks exclude each other, and --pace must lie above 0 and at most kMaxPace market seconds
 * per wall-clock second. --help is not among the names accepted here, so it has to be handled
 * before parsing.
 */
#include "apps/simbroker/simbroker_options.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "wire/address.h"

namespace trevik {
namespace {

constexpr double kMaxPace = 3600.0;

constexpr std::array<std::string_view, 1> kUsage = {
    "--home DIR [--listen unix:PATH | tcp:127.0.0.1:PORT] [--ticks FILE | --seed N] "
    "[--pace X]"};

constexpr std::array<OptionHelp, 6> kOptions = {{
    {"--home DIR",
     "The server's home folder. Each account's brokerage keeps its state in DIR/sim "
     "(brokerage.state for the demo account, brokerage-ACCOUNT.state for another), locked "
     "while the server runs; the TCP token file is DIR/simbroker.token."},
    {"--listen unix:PATH | tcp:127.0.0.1:PORT",
     "Where clients connect. Default: the Unix socket $XDG_RUNTIME_DIR/trevik/simbroker.sock, "
     "in a folder only the user can enter; each client's user is checked and a client of "
     "another user is refused. TCP is served only on a loopback address (any other address is "
     "refused at start) and only to clients that give the token of DIR/simbroker.token "
     "(made with mode 0600 when missing)."},
    {"--ticks FILE", "Replay the trades of FILE for the first served item (NQZ20)."},
    {"--seed N", "The generated market's seed (without --ticks). Default 1."},
    {"--pace X",
     "Market seconds per wall-clock second, above 0 and at most 3600. Default 1. Clients' "
     "clocks follow the server's market clock."},
    {"--help", "Print this help and end."},
}};

constexpr ProgramHelp kHelp{
    "trevik-simbroker",
    "host the simulated brokerage as a server of its own",
    kUsage,
    "Hosts the simulated brokerage in a process of its own, as a real brokerage is: several "
    "trevik programs (one account each) trade against it at once, all on one market clock. "
    "A brokerage keeps working while its program is away (orders rest and fill); the order "
    "notices of that time are delivered when the program logs in again. A second program on "
    "an account that is already connected is refused. Passwords are never logged.\n\n"
    "SIGTERM or SIGINT end the server: every brokerage's state is written and the socket "
    "removed.",
    kOptions,
    "0 after SIGTERM or SIGINT, 1 when the server cannot start (a home that cannot be "
    "written, a brokerage state held by another process, an address in use), 2 for bad "
    "arguments or an address that is not a loopback address.",
    "XDG_RUNTIME_DIR: where the default socket is made."};

// Returns true and sets pace only for a plain decimal that fills the whole text and lies in (0,
// kMaxPace]; otherwise pace is left as it was.
bool ReadPace(std::string_view text, double& pace) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  // The fixed format takes no exponent: for "1e3" parsing stops at 'e', ptr misses the end, and
  // the value is refused.
  const auto [ptr, code] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // The !(value > 0.0) test also refuses a NaN. "3600" passes; "3600.5" and "0" do not.
  if (text.empty() || code != std::errc{} || ptr != end || !(value > 0.0) || value > kMaxPace) {
    return false;
  }
  pace = value;
  return true;
}

}  // namespace

const ProgramHelp& SimbrokerHelp() {
  return kHelp;
}

std::string DefaultSimbrokerSocket() {
  return wire::DefaultServerSocket();
}

bool ParseSimbrokerOptions(int argc, const char* const* argv, SimbrokerOptions& options,
                           std::string& error) {
  bool seed_given = false;
  // Options may come in any order.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The value is taken before the name is checked. So a last argument with no value after it
    // fails here, known name or not, with one combined message.
    if (i + 1 >= argc) {
      error = "unknown option or missing value: " + std::string(arg);
      return false;
    }
    const std::string_view value = argv[++i];
    if (arg == "--home") {
      // A repeated option keeps its last value.
      options.home = value;
    } else if (arg == "--listen") {
      options.listen = value;
    } else if (arg == "--ticks") {
      options.ticks = value;
    } else if (arg == "--seed") {
      std::uint64_t seed = 0;
      // from_chars into an unsigned type takes no sign, so "-1" fails. A number beyond the 64-bit
      // range fails with result_out_of_range.
      const auto [ptr, code] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (value.empty() || code != std::errc{} || ptr != value.data() + value.size()) {
        error = "--seed needs a whole number >= 0";
        return false;
      }
      options.seed = seed;
      // The flag is kept apart from the value, so an explicit --seed 1 still conflicts with
      // --ticks even though 1 is the default.
      seed_given = true;
    } else if (arg == "--pace") {
      if (!ReadPace(value, options.pace)) {
        error = "--pace needs a number above 0 and at most 3600";
        return false;
      }
    } else {
      error = "unknown option: " + std::string(arg);
      return false;
    }
  }
  if (options.home.empty()) {
    error = "--home DIR is needed";
    return false;
  }
  // The conflict is checked after the loop, so it does not matter which of the two options comes
  // first.
  if (seed_given && !options.ticks.empty()) {
    error = "--seed and --ticks exclude each other";
    return false;
  }
  return true;
}

}  // namespace trevik
