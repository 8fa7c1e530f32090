// The headless program's option table is what its parser knows, and what the program prints
// for --help and --man.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "apps/headless/headless_options.h"
#include "headless/program_runner.h"

namespace trevik {
namespace {

// A value of the right form for each placeholder of the table.
const std::map<std::string, std::string> kSampleValues = {
    {"DIR", "/tmp/trevik-home"},
    {"NUMBER", "0000000001"},
    {"CODE", "NQZ20"},
    {"KEY=VALUE", "day_loss_limit=1000"},
    {"SETTING=VALUE", "spread_ticks=2"},
    {"FILE", "ticks.csv"},
    {"YYYYMMDDHHMMSS", "20201201090000"},
    {"N", "7"},
    {"SECONDS", "60"},
    {"URL", "http://127.0.0.1:9/hook"},
    {"KIND[=VALUE][@YYYYMMDDHHMMSS]", "late-answer=20@20201201090000"},
    {"random:SEED:COUNT", "random:7:300"},
    {"unix:PATH|tcp:HOST:PORT", "unix:/tmp/simbroker.sock"},
};

TEST(HeadlessOptionTable, EveryOptionOfTheTableIsKnownToTheParser) {
  const ProgramHelp& help = HeadlessHelp();
  // A lower bound on the table's size keeps the loop from passing while checking nothing.
  ASSERT_GE(help.options.size(), 14u);
  for (const OptionHelp& option : help.options) {
    const std::string form(option.form);
    // The name is the form up to its first blank, and anything after the blank is the placeholder,
    // so "--ticks FILE" becomes the argument pair "--ticks" and "ticks.csv".
    const std::string name = form.substr(0, form.find(' '));
    std::vector<std::string> args = {"trevik-headless", name};
    // A form without a blank is a flag, so only its name is passed.
    if (const std::size_t space = form.find(' '); space != std::string::npos) {
      const std::string placeholder = form.substr(space + 1);
      // Every placeholder in the table needs a sample value here, so a new placeholder makes this
      // assertion fail until one is added.
      ASSERT_EQ(kSampleValues.count(placeholder), 1u) << form;
      args.push_back(kSampleValues.at(placeholder));
    }
    // The pointers point into the strings of args, which must outlive the parse call.
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
      argv.push_back(arg.c_str());
    }
    HeadlessOptions options;
    std::string error;
    // The result is ignored on purpose. A lone option may still be refused for other reasons, such
    // as --broker without --realtime, so only an error that says "unknown" counts as a failure
    // here.
    ParseHeadlessOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    EXPECT_EQ(error.find("unknown"), std::string::npos) << form << ": " << error;
  }
  // This is the control case: a name missing from the table must yield "unknown", or the loop's
  // check would also pass for a parser that never reports it.
  const char* unknown[] = {"trevik-headless", "--bogus"};
  HeadlessOptions options;
  std::string error;
  EXPECT_FALSE(ParseHeadlessOptions(2, unknown, options, error));
  EXPECT_NE(error.find("unknown"), std::string::npos);
}

// Each case gives the arguments that follow the program name and whether the parser should accept
// them.
TEST(HeadlessOptionTable, ABrokerageServerIsForPaperTradingOnly) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    bool good;
  };
  const std::vector<Case> cases = {
      {"paper trading", {"--broker", "unix:/tmp/s.sock", "--realtime"}, true},
      {"tcp with a token",
       {"--broker", "tcp:127.0.0.1:7317", "--broker-token", "t", "--realtime"},
       true},
      {"simulated time", {"--broker", "unix:/tmp/s.sock"}, false},
      {"a tick file", {"--broker", "unix:/tmp/s.sock", "--realtime", "--ticks", "t.csv"}, false},
      {"a seed", {"--broker", "unix:/tmp/s.sock", "--realtime", "--seed", "3"}, false},
      {"a fault", {"--broker", "unix:/tmp/s.sock", "--realtime", "--fault", "reject"}, false},
      {"a campaign",
       {"--broker", "unix:/tmp/s.sock", "--realtime", "--faults", "random:1:2"},
       false},
      {"a brokerage setting",
       {"--broker", "unix:/tmp/s.sock", "--realtime", "--sim", "spread_ticks=2"},
       false},
      {"not an address", {"--broker", "127.0.0.1:7317", "--realtime"}, false},
      {"a token without a server", {"--broker-token", "t", "--realtime"}, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"trevik-headless"};
    // The program name becomes argv[0], because the parser is given the whole argument vector.
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    HeadlessOptions options;
    std::string error;
    EXPECT_EQ(ParseHeadlessOptions(static_cast<int>(argv.size()), argv.data(), options, error),
              c.good)
        << c.name << ": " << error;
  }
}

#ifdef TREVIK_HEADLESS_PROGRAM
TEST(HeadlessOptionTable, TheProgramPrintsItsHelpAndManualPageFromTheTable) {
  // The process id in the folder's name keeps concurrent test processes apart, and the folder is
  // removed after the cases.
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("trevik_help_" + std::to_string(::getpid()));
  // Each expected text is rendered from the same table, so the program's output has to match it
  // byte for byte.
  const struct {
    const char* args;
    std::string expected;
  } cases[] = {
      {"--help", HelpText(HeadlessHelp())},
      {"--home /nowhere --man", ManPage(HeadlessHelp())},
  };
  for (const auto& c : cases) {
    const testing_support::ProgramRun run =
        testing_support::RunProgram(TREVIK_HEADLESS_PROGRAM, c.args, config);
    // Printing help or the manual page must still exit with status 0.
    EXPECT_EQ(run.exit_code, 0) << c.args;
    EXPECT_EQ(run.output, c.expected) << c.args;
  }
  std::filesystem::remove_all(config);
}
#endif

}  // namespace
}  // namespace trevik
