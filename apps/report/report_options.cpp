/*
 * Parses the report's command line into ReportOptions and holds the help data that describes it.
 * ParseReportArguments walks the arguments through an OptionReader, whose Value may use up the
 * next argument by advancing the shared index, so the loop's own increment skips it. Day values
 * are checked by IsCalendarDay, built on Digits and DaysInMonth. Once every argument is read, the
 * rules that involve several options are checked.
 */
#include "apps/report/report_options.h"

#include <optional>

namespace trevik {

namespace {

// Expects digits only; IsCalendarDay checks this before calling. "2024" gives 2024.
int Digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
  }
  return value;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) {
    return 29;
  }
  // Month must be 1 to 12 for this index; IsCalendarDay makes sure of that.
  return kDays[month - 1];
}

// The option's value: after "=" in the same argument, else the next argument.
struct OptionReader {
  std::span<const std::string_view> args;
  std::size_t index = 0;

  // Advancing index moves the caller's loop past the value it used up. Returns nullopt when the
  // option is the last argument.
  std::optional<std::string_view> Value(std::string_view inline_value, bool has_inline) {
    if (has_inline) {
      return inline_value;
    }
    if (index + 1 >= args.size()) {
      return std::nullopt;
    }
    ++index;
    return args[index];
  }
};

// On failure the day is left untouched and error names the option and the rejected text.
bool ReadDay(std::string_view option, std::string_view value, std::string& day,
             std::string& error) {
  if (!IsCalendarDay(value)) {
    error = std::string(option) + " needs a date as YYYYMMDD, not \"" + std::string(value) + "\"";
    return false;
  }
  day = value;
  return true;
}

constexpr std::string_view kReportUsage[] = {
    "[--home DIR] [--account NUMBER] [--day YYYYMMDD | --from YYYYMMDD --to YYYYMMDD] [--html] "
    "--out DIR"};

// Each entry is an option and its help text; ProgramHelp at kReportHelp holds them alongside the
// usage, description, exit codes and environment.
constexpr OptionHelp kReportOptions[] = {
    {"--home DIR",
     "The home folder whose trade store is read. Default: $TREVIK_HOME, else "
     "$XDG_DATA_HOME/trevik (~/.local/share/trevik)."},
    {"--account NUMBER", "The account; needed only when the home folder holds several."},
    {"--day YYYYMMDD", "Only the sets closed on this day."},
    {"--from YYYYMMDD", "Only the sets closed on this day or later."},
    {"--to YYYYMMDD", "Only the sets closed on this day or earlier."},
    {"--html",
     "Also write report.html: the whole report as one self-contained page (inline "
     "SVG, no script, nothing fetched)."},
    {"--out DIR",
     "The folder the report is written to (created when missing): summary.txt, "
     "summary.json, trades.csv, equity.png, equity.svg and, with --html, "
     "report.html."},
    {"--help", "Print this help and end."},
};

constexpr ProgramHelp kReportHelp = {
    "trevik-report",
    "figures, trade list and pictures of the closed sets of a trade store",
    kReportUsage,
    "Reads the closed sets of one account from the home folder's trade store (it never writes "
    "to it) and writes their figures, the list of sets and the closed-trade equity picture "
    "into a folder. Needs no display.\n\nMoney is in dollars; a set's profit is the profit "
    "stored with it, before fees.",
    kReportOptions,
    "0 when the report was written; 1 when the store could not be read or a file not written; "
    "2 for bad arguments.",
    "TREVIK_HOME chooses the home folder; XDG_DATA_HOME and XDG_CONFIG_HOME are used as usual.",
};

}  // namespace

const ProgramHelp& ReportHelp() {
  return kReportHelp;
}

bool IsCalendarDay(std::string_view text) {
  if (text.size() != 8) {
    return false;
  }
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  const int year = Digits(text.substr(0, 4));
  const int month = Digits(text.substr(4, 2));
  const int day = Digits(text.substr(6, 2));
  // The && order means DaysInMonth is only reached with a valid month. For example, "20230229"
  // fails because 29 exceeds 28, while "20240229" passes.
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool ParseReportArguments(std::span<const std::string_view> args, ReportOptions& options,
                          std::string& error) {
  // Starting from defaults means nothing from an earlier call carries over.
  options = ReportOptions{};
  bool has_day = false;
  bool has_bound = false;
  OptionReader reader{args};
  for (; reader.index < args.size(); ++reader.index) {
    const std::string_view arg = args[reader.index];
    const std::size_t equals = arg.find('=');
    // Only an argument starting with "--" can carry an inline value. "--day=20240105" splits into
    // the name "--day" and the value "20240105".
    const bool has_inline = arg.starts_with("--") && equals != std::string_view::npos;
    const std::string_view name = has_inline ? arg.substr(0, equals) : arg;
    const std::string_view inline_value = has_inline ? arg.substr(equals + 1) : std::string_view{};
    // Help ends parsing at once, so later arguments and the --out requirement are not checked.
    if (name == "--help" || name == "-h") {
      options.help = true;
      return true;
    }
    // The whole argument is compared, so "--html=yes" falls through to the unknown-argument error.
    if (arg == "--html") {
      options.html = true;
      continue;
    }
    const bool known = name == "--home" || name == "--account" || name == "--day" ||
                       name == "--from" || name == "--to" || name == "--out";
    if (!known) {
      error = "unknown argument \"" + std::string(arg) + "\"";
      return false;
    }
    const std::optional<std::string_view> value = reader.Value(inline_value, has_inline);
    // An empty value, as in "--out=", counts as missing.
    if (!value || value->empty()) {
      error = std::string(name) + " needs a value";
      return false;
    }
    if (name == "--home") {
      options.home = *value;
    } else if (name == "--account") {
      options.account = *value;
    } else if (name == "--out") {
      options.out = *value;
    } else if (name == "--day") {
      // --day sets both bounds to the same day. When an option repeats, its last value wins.
      has_day = true;
      if (!ReadDay(name, *value, options.first_day, error)) {
        return false;
      }
      options.last_day = options.first_day;
    } else {
      has_bound = true;
      std::string& day = name == "--from" ? options.first_day : options.last_day;
      if (!ReadDay(name, *value, day, error)) {
        return false;
      }
    }
  }
  // Checked after the loop, so the order of --day and --from/--to does not matter.
  if (has_day && has_bound) {
    error = "--day cannot be combined with --from or --to";
    return false;
  }
  // Plain string comparison is date order here because every bound is eight digits. For example,
  // --from 20240110 --to 20240105 is rejected.
  if (options.first_day > options.last_day) {
    error =
        "the range ends (" + options.last_day + ") before it starts (" + options.first_day + ")";
    return false;
  }
  if (options.out.empty()) {
    error = "--out DIR is required";
    return false;
  }
  return true;
}

}  // namespace trevik
