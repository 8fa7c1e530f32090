#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/login_values.h"
#include "engine/messages.h"
#include "engine/ports.h"
#include "ui/common/panel_set.h"

namespace trevik {

class EngineCommands;
class TradingEngine;

// How the brokerage side is put together for a live run: the request port the engine posts
// to (the request thread), the engine commands, and the brokerage login once the operator
// confirmed the login dialog. Set up once the engine exists.
class LiveLink {
 public:
  virtual ~LiveLink() = default;
  virtual RequestPort& requests() = 0;
  // Called once the engine exists; `loop` is the message layer of the window.
  virtual void Attach(TradingEngine& engine, MessagePoster& loop) = 0;
  virtual EngineCommands& commands() = 0;
  // The brokerage control's log-in with the values the login dialog left.
  virtual void LogIn(const LoginValues& login) = 0;
};

class QtClock;
class QtMessageLoop;

// What the brokerage side is built from: the window's message layer, the engine's clock
// (the link may give it the market's time), the display for message boxes, the home folder.
struct LinkParts {
  QtMessageLoop& loop;
  QtClock& clock;
  DisplayPort& display;
  std::filesystem::path home;
  TradeEventPort* events = nullptr;  // the alerts: a lost or regained connection, ...
  std::string sim_faults;            // the installation's faults of the simulated brokerage
  std::string sim_pace;  // the simulated market's pace: --sim-pace, else the installation's
};

struct AppWiring {
  // Made after the message layer exists, before the engine; nullptr with `error` set when
  // the brokerage side cannot be opened.
  std::function<std::unique_ptr<LiveLink>(const LinkParts& parts, std::string& error)> link;
  PanelFactory panels;
  // The launcher's hand-off for the first field of the hand-off argument: checks and puts the
  // waiting launcher in place and starts it; returns the exit code. Empty: every hand-off is
  // refused.
  std::function<int(const std::string& first_field, const std::string& home_option)> handoff;
};

// The trading program: start-up in order (folders, store, engine, instance count, main
// window with its login), the run, and the teardown. Returns the process exit code.
int RunTrevik(int argc, char** argv, const AppWiring& wiring);

}  // namespace trevik
