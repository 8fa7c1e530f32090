#pragma once

// The command line of trevik-report.

#include <span>
#include <string>
#include <string_view>

#include "base/program_help.h"

namespace trevik {

// The command line as data: the --help text, the usage line of an error and the manual page
// are written from it.
const ProgramHelp& ReportHelp();

struct ReportOptions {
  std::string home;     // empty: the default home folder
  std::string account;  // empty: the only account with a trade store in the home folder
  // Exit days selected, inclusive, as YYYYMMDD; the defaults select every stored set.
  std::string first_day = "00000000";
  std::string last_day = "99999999";
  std::string out;    // folder the report files are written to
  bool html = false;  // also write the report as one page, report.html
  bool help = false;
};

// A real calendar date written as eight digits YYYYMMDD.
bool IsCalendarDay(std::string_view text);

// Reads the arguments that follow the program name. --html takes no value; each other option
// takes its value as the next
// argument or after "=". --day D selects one exit day; --from and --to bound a range (either
// may be left out). False with a one-line reason in error when an argument is unknown, a value
// is missing or malformed, a day is not a calendar date, --day is combined with --from/--to,
// the range ends before it starts, or --out is missing.
bool ParseReportArguments(std::span<const std::string_view> args, ReportOptions& options,
                          std::string& error);

}  // namespace trevik
