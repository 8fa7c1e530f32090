/*
 * Tests the report's argument parsing: calendar-day checks, the day range with its defaults,
 * refusals and their messages, home and account values, help, and agreement with the help table.
 */
#include "apps/report/report_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {
namespace {

// Leap days follow the Gregorian rule (2024 and 2000 have one, 2023 and 1900 do not), and only
// exactly eight digits form a valid day.
TEST(ReportOptions, CalendarDays) {
  const struct {
    std::string_view text;
    bool valid;
  } cases[] = {
      {"20261216", true},  {"20240229", true},   {"20000229", true},  {"20230229", false},
      {"19000229", false}, {"20261301", false},  {"20261200", false}, {"20261131", false},
      {"2026121", false},  {"202612160", false}, {"2026121a", false}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsCalendarDay(c.text), c.valid) << c.text;
  }
}

// Options take "--name value" or "--name=value". A missing --from or --to leaves the range open
// with 00000000 or 99999999. --out is required, --day excludes --to, and --html takes no value.
// Refusals are matched by a part of the message.
TEST(ReportOptions, ArgumentsGiveTheRangeOrAClearError) {
  const struct {
    std::vector<std::string_view> args;
    bool ok;
    const char* first_day;
    const char* last_day;
    const char* error_part;  // for a refusal
  } cases[] = {
      {{"--out", "r"}, true, "00000000", "99999999", ""},
      {{"--out=r", "--day", "20261216"}, true, "20261216", "20261216", ""},
      {{"--from", "20261201", "--to=20261215", "--out", "r"}, true, "20261201", "20261215", ""},
      {{"--from", "20261201", "--out", "r"}, true, "20261201", "99999999", ""},
      {{"--to", "20261201", "--out", "r"}, true, "00000000", "20261201", ""},
      {{"--html", "--out", "r"}, true, "00000000", "99999999", ""},
      {{"--day", "20261216"}, false, "", "", "--out DIR is required"},
      {{"--out", "r", "--day", "20261232"}, false, "", "", "--day needs a date as YYYYMMDD"},
      {{"--out", "r", "--from", "2026-12-01"}, false, "", "", "--from needs a date"},
      {{"--out", "r", "--from", "20261216", "--to", "20261215"},
       false,
       "",
       "",
       "the range ends (20261215) before it starts (20261216)"},
      {{"--out", "r", "--day", "20261216", "--to", "20261217"},
       false,
       "",
       "",
       "--day cannot be combined"},
      {{"--out"}, false, "", "", "--out needs a value"},
      {{"--out", "r", "--home="}, false, "", "", "--home needs a value"},
      {{"--out", "r", "--days", "3"}, false, "", "", "unknown argument \"--days\""},
      {{"report", "--out", "r"}, false, "", "", "unknown argument \"report\""},
      {{"--out", "r", "--html=1"}, false, "", "", "unknown argument \"--html=1\""},
  };
  for (const auto& c : cases) {
    ReportOptions options;
    std::string error;
    const bool ok = ParseReportArguments(c.args, options, error);
    const std::string joined = testing::PrintToString(c.args);
    ASSERT_EQ(ok, c.ok) << joined << ": " << error;
    if (ok) {
      EXPECT_EQ(options.first_day, c.first_day) << joined;
      EXPECT_EQ(options.last_day, c.last_day) << joined;
      EXPECT_EQ(options.out, "r") << joined;
      // Only the case whose first argument is --html expects the flag.
      EXPECT_EQ(options.html, c.args.front() == "--html") << joined;
    } else {
      EXPECT_NE(error.find(c.error_part), std::string::npos) << joined << ": " << error;
    }
  }
}

// --help alone parses successfully even without --out, and it is parsed into the options already
// filled by the first call.
TEST(ReportOptions, HomeAccountAndHelp) {
  ReportOptions options;
  std::string error;
  const std::vector<std::string_view> args = {"--home", "/h", "--account=1234-56", "--out", "o"};
  ASSERT_TRUE(ParseReportArguments(args, options, error)) << error;
  EXPECT_EQ(options.home, "/h");
  EXPECT_EQ(options.account, "1234-56");
  EXPECT_FALSE(options.help);
  const std::vector<std::string_view> help = {"--help"};
  ASSERT_TRUE(ParseReportArguments(help, options, error));
  EXPECT_TRUE(options.help);
}

// Each help form is a name followed by an optional placeholder, which is replaced by a sample
// value. Only an "unknown" error fails the test, since a lone option can still be refused, for
// example for lacking --out.
TEST(ReportOptions, EveryOptionOfTheHelpTableIsKnownToTheParser) {
  const std::map<std::string, std::string_view> samples = {
      {"DIR", "/tmp/r"}, {"NUMBER", "5550-01"}, {"YYYYMMDD", "20261216"}};
  const ProgramHelp& help = ReportHelp();
  ASSERT_GE(help.options.size(), 8u);
  for (const OptionHelp& option : help.options) {
    const std::string form(option.form);
    const std::size_t space = form.find(' ');
    const std::string name = form.substr(0, space);
    std::vector<std::string_view> args = {name};
    if (space != std::string::npos) {
      ASSERT_EQ(samples.count(form.substr(space + 1)), 1u) << form;
      args.push_back(samples.at(form.substr(space + 1)));
    }
    ReportOptions options;
    std::string error;
    ParseReportArguments(args, options, error);
    EXPECT_EQ(error.find("unknown"), std::string::npos) << form << ": " << error;
  }
}

}  // namespace
}  // namespace trevik
