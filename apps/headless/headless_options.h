#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/program_help.h"
#include "sim/sim_faults.h"

namespace trevik {

// What the headless program was asked to do.
struct HeadlessOptions {
  std::string home;     // "": TREVIK_HOME, else the user's data folder
  std::string account;  // "": the most recent stored account, else the demo account
  std::string item;     // "": the stored current item
  std::vector<std::pair<std::string, std::int32_t>> settings;  // --set key=value, in order
  std::string ticks;      // a tick file to replay; "": the generated market
  std::string live_from;  // YYYYMMDDHHMMSS; ticks before it only make history
  std::uint64_t seed = 1;
  std::string actions;                // a file of operator actions
  bool realtime = false;              // pace by the wall clock
  std::string until;                  // YYYYMMDDHHMMSS of the simulated clock; "": none
  std::int64_t duration_seconds = 0;  // 0: none given
  bool start_trading = false;
  bool full_indicator_recompute = false;  // --no-fast-path
  // --adopt-brokerage-position: a book the brokerage's answers do not explain is replaced by
  // the brokerage's position instead of stopping the start-up.
  bool adopt_brokerage_position = false;
  std::string summary_json;   // where the end summary goes as JSON
  std::string alert_webhook;  // --alert-webhook URL: wins over trevik.conf and the environment
  std::vector<SimFaultSwitch> faults;     // --fault, in order
  SimRandomFaults random_faults;          // --faults random:SEED:COUNT
  std::vector<std::string> sim_settings;  // --sim KEY=VALUE, in order
  bool help = false;                      // --help: print the usage and end
  // --broker unix:PATH|tcp:HOST:PORT: paper trading against a brokerage server instead of the
  // in-process brokerage; --broker-token FILE: the server's token for TCP.
  std::string broker;
  std::string broker_token_file;
};

// The seconds a run on the generated market lasts when neither --until nor --duration is given.
inline constexpr std::int64_t kDefaultGeneratedSeconds = 3600;

// Reads the command line. False with `error` set (one line, without the program's name) when
// an option is unknown, lacks its value or has a value that is not what it needs. Only the
// form is checked here: whether a key, item, account or file is good is checked later, before
// anything is written.
bool ParseHeadlessOptions(int argc, const char* const* argv, HeadlessOptions& options,
                          std::string& error);

// The command line as data: the --help text and the manual page are written from it.
const ProgramHelp& HeadlessHelp();

}  // namespace trevik
