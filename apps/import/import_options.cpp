/*
 * Parses the import program's command line into ImportOptions and holds the help text that
 * describes it. An option that takes a value uses up the next argument. Any other argument not
 * starting with a dash is an input file. Checks on the whole line run after the loop. The help
 * constants are gathered into one ProgramHelp that ImportProgramHelp returns by reference, so the
 * --help text and the manual page share the same text.
 */
#include "apps/import/import_options.h"

#include <charconv>
#include <string_view>

namespace trevik {
namespace {

constexpr std::string_view kUsage[] = {
    "--item CODE [--from-tz ZONE] [--to-tz ZONE] [--columns LIST] INPUT... [--out FILE]"};

constexpr OptionHelp kOptions[] = {
    {"--item CODE",
     "the item the data belongs to (\"ESM06\", \"NQZ20\", \"MHIH21\"); its tick size checks "
     "every price and its decimals write them"},
    {"--from-tz ZONE",
     "the time zone of the input's clock as an IANA name (\"America/Chicago\"); its times are "
     "converted to the program's clock with daylight saving as it was on each day. Without it "
     "the input already reads the program's clock. Epoch times and times with an offset are "
     "instants in any case"},
    {"--to-tz ZONE", "the program's clock zone (default Asia/Seoul)"},
    {"--columns LIST",
     "the input's columns in order, for files without a header or with other names: date, "
     "time, datetime, price, volume, open, high, low, close, or - to skip one (for example "
     "date,time,open,high,low,close,volume)"},
    {"--bar-seconds N", "the length of a bar in seconds (default 60)"},
    {"--bar-stamp start|end", "whether a bar's time is its start (default) or its end"},
    {"--out FILE", "write the tick file there (replaced whole) instead of to standard output"},
};

constexpr std::string_view kDescription =
    "Turns market data as vendors give it into a tick file of trevik-headless --ticks: one "
    "trade a line, time,price,volume, the time as YYYYMMDDHHMMSS of the program's clock, sorted "
    "by time. Inputs are trades (a time and a price, perhaps a volume) or bars (date and time, "
    "open, high, low, close, volume), plain or gzip-compressed, with a header whose names give "
    "the columns (or --columns). Times may be YYYYMMDDHHMMSS, \"YYYYMMDD HHMMSS\", ISO 8601, "
    "separate date and time columns (YYYYMMDD, YYYY-MM-DD or MM/DD/YYYY; HHMMSS, HHMM or "
    "HH:MM[:SS]), or epoch seconds or milliseconds.\n"
    "\n"
    "A bar becomes four trades a quarter of the bar apart: the open, the extreme nearer to the "
    "open, the other extreme, the close; its volume is split evenly among them, the remainder "
    "going to the earlier ones.\n"
    "\n"
    "Lines whose price is off the item's tick grid, whose time cannot be read or does not exist "
    "on the input's clock, or whose fields are wrong are left out and reported by file and line "
    "number. Where inputs overlap, a trade is kept as often as the one input that holds it most "
    "often holds it: the overlap is dropped, while trades of one input that share a second are "
    "all kept, in their order. A summary goes to standard error: days, trades, first and last "
    "time, and the rows dropped and why.";

constexpr std::string_view kExitStatus =
    "0 when every line was imported; 1 when the tick file was written but bad lines were left "
    "out; 2 for a wrong command line, an input that cannot be read, or no trade at all.";

constexpr std::string_view kEnvironment =
    "TZDIR: the folder of the time-zone database (default /usr/share/zoneinfo).";

// The views and arrays above have static storage duration, so the reference that ImportProgramHelp
// returns stays valid for the whole program.
const ProgramHelp kHelp{"trevik-import", "turn vendors' market data into tick files",
                        kUsage,          kDescription,
                        kOptions,        kExitStatus,
                        kEnvironment};

}  // namespace

const ProgramHelp& ImportProgramHelp() {
  return kHelp;
}

bool ParseImportOptions(std::span<const char* const> arguments, ImportOptions& options,
                        std::string& error) {
  // Resets first, so defaults come from ImportOptions and nothing from an earlier call survives. A
  // repeated option then overwrites, so the last one given wins, while inputs accumulate in the
  // order given.
  options = ImportOptions{};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Only these seven options take a value. --help is not among them, so it reaches the
    // unknown-option error below.
    const bool takes_value = argument == "--item" || argument == "--from-tz" ||
                             argument == "--to-tz" || argument == "--columns" ||
                             argument == "--out" || argument == "--bar-seconds" ||
                             argument == "--bar-stamp";
    if (!takes_value) {
      // A lone "-" is not treated as an option: it is kept as an input name like any other word.
      if (argument.size() > 1 && argument.front() == '-') {
        error = "unknown option " + std::string(argument);
        return false;
      }
      options.inputs.emplace_back(argument);
      continue;
    }
    // A value option given as the last argument has nothing to take, for example a command line
    // ending with --out.
    if (i + 1 >= arguments.size()) {
      error = std::string(argument) + " needs a value";
      return false;
    }
    // The pre-increment skips the value, so the loop does not read it again as an input, even when
    // it starts with a dash (--columns -,price works).
    const std::string value = arguments[++i];
    if (argument == "--item") {
      options.item = value;
    } else if (argument == "--from-tz") {
      options.settings.from_zone = value;
    } else if (argument == "--to-tz") {
      options.settings.to_zone = value;
    } else if (argument == "--columns") {
      options.settings.columns = value;
    } else if (argument == "--out") {
      options.out = value;
    } else if (argument == "--bar-stamp") {
      if (value != "start" && value != "end") {
        error = "--bar-stamp is start or end";
        return false;
      }
      // Any value other than start or end was refused just above, so this is true exactly for end.
      options.settings.bar_stamp_end = value == "end";
    } else {
      // from_chars writes straight into the setting, and ptr must reach the end, so "60s" or "1.5"
      // fail. The range keeps each quarter of a bar at least one second (4 / 4 = 1).
      const char* end = value.data() + value.size();
      const auto [ptr, failed] = std::from_chars(value.data(), end, options.settings.bar_seconds);
      if (failed != std::errc{} || ptr != end || options.settings.bar_seconds < 4 ||
          options.settings.bar_seconds > 86400) {
        error = "--bar-seconds is a whole number of seconds from 4 to 86400";
        return false;
      }
    }
  }
  // These checks run after the loop, so options and inputs may come in any order.
  if (options.item.empty()) {
    error = "--item CODE is needed (the item's tick size checks the prices)";
    return false;
  }
  if (options.inputs.empty()) {
    error = "no input file";
    return false;
  }
  return true;
}

}  // namespace trevik
