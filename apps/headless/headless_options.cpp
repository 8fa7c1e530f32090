/*
 * Parses and checks the headless program's command line and holds its help tables.
 * ParseHeadlessOptions walks the arguments once: five bare flags take no value, and every other
 * argument takes the next one. Each value is checked as it is read (whole numbers, 14-character
 * clock texts, settings keys and ranges, webhook addresses, sim settings and faults), and the
 * first failure returns with one error text. After the loop come the rules between options:
 * --live-from needs --ticks, --seed excludes --ticks, and --until excludes --duration.
 * CheckBrokerOptions then applies the broker rules. HeadlessHelp exposes the usage, option and
 * exit-status texts.
 */
#include "apps/headless/headless_options.h"

#include "sim/sim_settings.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "alerts/alert_settings.h"
#include "persistence/settings_catalogue.h"
#include "persistence/settings_ranges.h"
#include "persistence/trade_database.h"
#include "sim/civil_time.h"
#include "sim/sim_settings.h"
#include "wire/address.h"

namespace trevik {
namespace {

// The whole text is one decimal number.
bool ReadWholeInteger(std::string_view text, std::int64_t& value) {
  // from_chars takes a leading '-' but not '+' or spaces, and the whole text must be consumed. So
  // "42" passes, while "42s", "+1", "" and a number too large for int64 (which gives
  // result_out_of_range) fail.
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && stop == end && !text.empty();
}

bool IsClockText(std::string_view text) {
  std::int64_t civil = 0;
  // Exactly 14 characters that CivilSecondsOf accepts; the converted value is thrown away.
  return text.size() == 14 && CivilSecondsOf(text, civil);
}

// "key=value" with a known, settable key and a value inside its range.
bool ReadSetting(std::string_view text, std::pair<std::string, std::int32_t>& setting,
                 std::string& error) {
  // Splits at the first '=', so "a=b=c" gives the key "a" and the value "b=c", which then fails as
  // a number.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    error = "--set needs key=value, got '" + std::string(text) + "'";
    return false;
  }
  const std::string_view name = text.substr(0, equals);
  const std::string_view value_text = text.substr(equals + 1);
  std::int64_t value = 0;
  // The value must be an integer that fits int32: "3000000000" fails here. Only on this path is an
  // unknown key told apart from a bad number.
  if (!ReadWholeInteger(value_text, value) || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    if (FindSettingKey(name) == nullptr) {
      error = "--set: unknown settings key '" + std::string(name) + "'";
    } else {
      error = "--set: " + std::string(name) + " needs a whole number, got '" +
              std::string(value_text) + "'";
    }
    return false;
  }
  std::string reason;
  // Once the number reads, the key and range are judged by CheckSettingValue, and its reason
  // becomes the message.
  if (!CheckSettingValue(name, value, reason)) {
    error = "--set: " + reason;
    return false;
  }
  // The range check above guarantees the value fits, so the narrowing cast keeps it exactly.
  setting = {std::string(name), static_cast<std::int32_t>(value)};
  return true;
}

// A brokerage server is for paper trading: a simulated-time replay and the in-process
// brokerage's market and faults do not go with it.
bool CheckBrokerOptions(const HeadlessOptions& options, bool seed_given, std::string& error) {
  // Without --broker, the only rule is that a token file must not be given on its own.
  if (options.broker.empty()) {
    if (!options.broker_token_file.empty()) {
      error = "--broker-token needs --broker";
      return false;
    }
    return true;
  }
  wire::ServerAddress address;
  // The address is parsed only to check it; options.broker keeps the raw text.
  if (!wire::ParseServerAddress(options.broker, address, error)) {
    error = "--broker: " + error;
    return false;
  }
  if (!options.realtime) {
    error = "--broker needs --realtime: simulated-time replays stay in-process";
    return false;
  }
  // A non-zero random_faults.count means --faults was given.
  if (!options.ticks.empty() || seed_given || !options.faults.empty() ||
      options.random_faults.count != 0 || !options.sim_settings.empty()) {
    error =
        "--broker excludes --ticks, --seed, --fault, --faults and --sim: the server makes the "
        "market";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// Two usage forms: the in-process brokerage run, and the paper-trading run against a brokerage
// server.
constexpr std::string_view kHeadlessUsage[] = {
    "[--home DIR] [--account NUMBER] [--item CODE] [--set KEY=VALUE]... [--ticks FILE "
    "[--live-from YYYYMMDDHHMMSS] | --seed N] [--actions FILE] [--realtime] [--until "
    "YYYYMMDDHHMMSS | --duration SECONDS] [--start-trading] [--no-fast-path] "
    "[--adopt-brokerage-position] [--summary-json "
    "FILE] [--alert-webhook URL] [--fault KIND[=VALUE][@YYYYMMDDHHMMSS]]... "
    "[--faults random:SEED:COUNT] [--sim SETTING=VALUE]...",
    "--broker unix:PATH|tcp:HOST:PORT [--broker-token FILE] --realtime [--home DIR] "
    "[--account NUMBER] [--item CODE] [--set KEY=VALUE]... [--actions FILE] [--until "
    "YYYYMMDDHHMMSS | --duration SECONDS] [--start-trading] [--summary-json FILE]"};

// One entry per option, each with its argument form and help text.
constexpr OptionHelp kHeadlessOptions[] = {
    {"--home DIR",
     "The home folder (DataBase and Log). Default: $TREVIK_HOME, else "
     "$XDG_DATA_HOME/trevik (~/.local/share/trevik)."},
    {"--account NUMBER",
     "The account; default the most recently stored one, else the demo "
     "account 0000000001."},
    {"--item CODE",
     "Trade this item of the item list (stored as the current item); refused "
     "when not in the list."},
    {"--set KEY=VALUE",
     "Write a settings key before the start (repeatable); an unknown key or "
     "a value outside its range is refused."},
    {"--ticks FILE",
     "Replay a tick file of the traded item (time,price[,volume] a line, the "
     "time as YYYYMMDDHHMMSS) instead of the generated market; prices must lie "
     "on the item's tick grid; the end of the file ends the run."},
    {"--live-from YYYYMMDDHHMMSS", "With --ticks: earlier ticks only make the chart history."},
    {"--seed N", "The generated market's seed (without --ticks)."},
    {"--actions FILE",
     "Operator actions, one a line YYYYMMDDHHMMSS,ACTION (start, pause, stop, "
     "buy, sell, cancel, liquidate, liquidate-all, reset; # starts a comment); "
     "each runs at the first simulated second at or after its time."},
    {"--until YYYYMMDDHHMMSS", "End of the run in simulated time."},
    {"--duration SECONDS",
     "Length of the run in simulated time (default without --ticks: one "
     "hour)."},
    {"--start-trading",
     "Press start once the history is loaded; without it the program waits "
     "as the window would."},
    {"--adopt-brokerage-position",
     "When the start-up finds a difference between the stored sets and the brokerage's "
     "position that no stored order explains (which otherwise stops the program), take the "
     "brokerage's position as the book's: one set per held side at the brokerage's average "
     "price. The replaced sets are written to the run log."},
    {"--realtime",
     "Pace the simulated clock by the wall clock (paper trading); each run-log "
     "line is written out at once."},
    {"--no-fast-path",
     "Recompute every indicator in full on every tick (slower; gives the same "
     "run)."},
    {"--fault KIND[=VALUE][@YYYYMMDDHHMMSS]",
     "Switch a fault of the simulated brokerage on for the whole run, or from that simulated "
     "moment (repeatable). Kinds: reject, reject-after-accept, reject-by-message, "
     "refuse-cancel, drop-answer, late-answer=SECONDS, delay-notices=SECONDS, repeat-fills, "
     "partial-fills=MAX, no-notice, balance-before-fill, orderable-between, "
     "lose-connection=SECONDS."},
    {"--faults random:SEED:COUNT",
     "A seeded campaign: COUNT single faults of kinds drawn from all kinds at random moments "
     "of the run."},
    {"--sim SETTING=VALUE",
     "A setting of the simulated brokerage for this run, over <home>/sim/sim.conf "
     "(repeatable): spread_ticks, slippage_ticks, fill_at_touch, partial_fills, market_hours, "
     "fee.ROOT (fee.NQ, fee.MHI, ...), deposit, won_per_usd, won_per_hkd, quote_book_feed. "
     "An unknown key or a bad value ends the program with exit status 2."},
    {"--summary-json FILE",
     "Write the end summary as JSON: ticks, closed_sets, "
     "realized_profit, fees, day_result_won, engine_position, "
     "broker_position, faults_injected, book_checks, book_mismatches, duplicate_orders, "
     "unsettled_checks, closed_contracts, broker_closed_contracts, wall_seconds."},
    {"--alert-webhook URL",
     "Post the alerts (fills, closed sets, day limits, message boxes, the connection, a "
     "stopped start-up, the end) as JSON to this http(s) address, over alert_webhook_url of "
     "trevik.conf; the address is never shown beyond its host."},
    {"--broker unix:PATH|tcp:HOST:PORT",
     "Paper-trade against a brokerage server (trevik-simbroker) instead of the in-process "
     "brokerage; needs --realtime. The program's clock follows the server's market clock "
     "while connected. Simulated-time replays stay in-process: --ticks, --seed, --live-from, "
     "--fault, --faults and --sim are refused with it."},
    {"--broker-token FILE",
     "With --broker tcp:...: the file holding the server's token (the server's "
     "HOME/simbroker.token). The token is never shown."},
    {"--help", "Print this help and end."},
};

// Gathers the program name, summary, usage, options, exit statuses and environment text into the
// help that HeadlessHelp returns.
constexpr ProgramHelp kHeadlessHelp = {
    "trevik-headless",
    "the trading program without a window, over the simulated brokerage",
    kHeadlessUsage,
    "Logs in to the simulated brokerage, runs the start-up, loads the history and trades, "
    "writes every run-log line to standard output and to the day's run-log file, stores sets "
    "and trades, and at the end (or on SIGINT or SIGTERM) shuts down with the open sets saved "
    "and prints a summary.\n\nThe same tick file, actions and settings always give the same "
    "run log and database.",
    kHeadlessOptions,
    "0 for a normal end (end of the ticks, --until or --duration, a signal, the end of the "
    "trading window or the day); 1 when the run ended on an error (login refused, start-up "
    "stopped, settings unreadable, item not found, the book not matching the brokerage); 2 for "
    "bad arguments or files (one line on standard error; nothing is written).",
    "TREVIK_HOME chooses the home folder; XDG_DATA_HOME and XDG_CONFIG_HOME (the key that "
    "protects stored passwords) are used as usual.",
};

}  // namespace

const ProgramHelp& HeadlessHelp() {
  return kHeadlessHelp;
}

bool ParseHeadlessOptions(int argc, const char* const* argv, HeadlessOptions& options,
                          std::string& error) {
  bool seed_given = false;
  // Starts at 1 to skip the program name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Every argument that is not one of these five flags takes the next argument as its value
    // before it is recognised. So an unknown word at the end gives "unknown or incomplete option",
    // and "--bogus x" consumes x and fails as an unknown option.
    const bool flag = arg == "--realtime" || arg == "--start-trading" || arg == "--no-fast-path" ||
                      arg == "--adopt-brokerage-position" || arg == "--help";
    if (!flag && i + 1 >= argc) {
      error = "unknown or incomplete option '" + std::string(arg) + "'";
      return false;
    }
    const std::string_view value = flag ? std::string_view() : std::string_view(argv[i + 1]);
    if (!flag) {
      ++i;
    }
    // Single-valued options keep their last occurrence, while --set, --sim and --fault add to
    // lists.
    if (arg == "--home") {
      options.home = value;
    } else if (arg == "--account") {
      if (!IsValidAccountNumber(value)) {
        error = "--account needs 1 to 20 digits or '-', got '" + std::string(value) + "'";
        return false;
      }
      options.account = value;
    } else if (arg == "--item") {
      if (value.empty()) {
        error = "--item needs an item code";
        return false;
      }
      options.item = value;
    } else if (arg == "--set") {
      std::pair<std::string, std::int32_t> setting;
      if (!ReadSetting(value, setting, error)) {
        return false;
      }
      options.settings.push_back(std::move(setting));
    } else if (arg == "--ticks") {
      options.ticks = value;
    } else if (arg == "--live-from") {
      if (!IsClockText(value)) {
        error = "--live-from needs YYYYMMDDHHMMSS, got '" + std::string(value) + "'";
        return false;
      }
      options.live_from = value;
    } else if (arg == "--seed") {
      std::int64_t seed = 0;
      // Negative seeds are refused before the cast to uint64, so the cast never wraps.
      if (!ReadWholeInteger(value, seed) || seed < 0) {
        error = "--seed needs a whole number >= 0";
        return false;
      }
      options.seed = static_cast<std::uint64_t>(seed);
      seed_given = true;
    } else if (arg == "--actions") {
      options.actions = value;
    } else if (arg == "--until") {
      if (!IsClockText(value)) {
        error = "--until needs YYYYMMDDHHMMSS, got '" + std::string(value) + "'";
        return false;
      }
      options.until = value;
    } else if (arg == "--duration") {
      // Parsed straight into options, and anything below 1 is refused, so every accepted
      // --duration is non-zero.
      if (!ReadWholeInteger(value, options.duration_seconds) || options.duration_seconds < 1) {
        error = "--duration needs a number of seconds >= 1";
        return false;
      }
    } else if (arg == "--summary-json") {
      options.summary_json = value;
    } else if (arg == "--alert-webhook") {
      // The address may hold a token: the refusal never repeats it.
      if (!IsWebhookAddress(value)) {
        error = "--alert-webhook needs an http:// or https:// address";
        return false;
      }
      options.alert_webhook = value;
    } else if (arg == "--sim") {
      // Checked here against a scratch set of options, applied over sim.conf when the
      // brokerage opens.
      SimOptions check;
      if (!ApplySimSettingText(value, check, error)) {
        error = "--sim " + error;
        return false;
      }
      // Only the text is kept; the scratch SimOptions is discarded.
      options.sim_settings.emplace_back(value);
    } else if (arg == "--fault") {
      SimFaultSwitch fault_switch;
      if (!ParseSimFault(value, fault_switch, error)) {
        error = "--fault: " + error;
        return false;
      }
      options.faults.push_back(fault_switch);
    } else if (arg == "--faults") {
      // A repeated --faults is parsed again into the same random_faults.
      if (!ParseRandomSimFaults(value, options.random_faults, error)) {
        error = "--faults " + error;
        return false;
      }
    } else if (arg == "--broker") {
      // Stored unchecked; CheckBrokerOptions judges it after the loop, so the order of arguments
      // does not matter.
      options.broker = value;
    } else if (arg == "--broker-token") {
      options.broker_token_file = value;
    } else if (arg == "--realtime") {
      options.realtime = true;
    } else if (arg == "--start-trading") {
      options.start_trading = true;
    } else if (arg == "--no-fast-path") {
      options.full_indicator_recompute = true;
    } else if (arg == "--adopt-brokerage-position") {
      options.adopt_brokerage_position = true;
    } else if (arg == "--help") {
      options.help = true;
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
  }
  // These checks run after the loop because the options involved may appear in any order.
  if (!options.live_from.empty() && options.ticks.empty()) {
    error = "--live-from needs --ticks";
    return false;
  }
  if (seed_given && !options.ticks.empty()) {
    error = "--seed and --ticks exclude each other";
    return false;
  }
  // Any non-zero duration counts as given together with --until.
  if (!options.until.empty() && options.duration_seconds != 0) {
    error = "--until and --duration exclude each other";
    return false;
  }
  // The broker rules come last and also settle whether the run succeeds when --broker is absent.
  return CheckBrokerOptions(options, seed_given, error);
}

}  // namespace trevik
