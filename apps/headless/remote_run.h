#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/headless/headless_options.h"
#include "apps/headless/operator_actions.h"
#include "engine/login_values.h"

namespace trevik {

class AlertCenter;
class CTradeDataBase;
class ConsoleDisplay;
class DisplayPort;

// A paper-trading run against a brokerage server, as checked by the plan of the run.
struct ServerRunPlan {
  std::filesystem::path home;
  LoginValues login{};
  std::string item_code;
  std::vector<OperatorAction> actions;
  std::int64_t until = 0;  // civil seconds; 0: none
  // Writes the chosen item and the --set values into the store.
  std::function<bool(CTradeDataBase&, std::string&)> store_choices;
};

// Connects to the server given by --broker, trades in real time as its market clock runs, and
// ends as the in-process run does (a signal, --until, --duration in market seconds, the end of
// the trading window); the summary carries no brokerage figures (they are the server's).
int RunHeadlessOverServer(const HeadlessOptions& options, const ServerRunPlan& plan,
                          AlertCenter& alerts, ConsoleDisplay& console, DisplayPort& display);

// Whether a signal asked the run to end.
bool HeadlessStopRequested();

}  // namespace trevik
