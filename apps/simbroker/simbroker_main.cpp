// trevik-simbroker: the simulated brokerage as a server of its own. One brokerage per account
// under the home folder, all on one market clock; trevik programs connect over a Unix socket
// (or a loopback TCP port with a token) and trade as over the in-process brokerage.

#include <csignal>
#include <cstdio>
#include <string>

#include "apps/simbroker/server_token.h"
#include "apps/simbroker/simbroker_options.h"
#include "apps/simbroker/simbroker_server.h"
#include "base/clock_zone.h"
#include "base/core_dumps.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int /*signal*/) {
  g_stop = 1;
}

void Say(const std::string& line) {
  std::fprintf(stderr, "trevik-simbroker: %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace trevik;
  UseProgramClockZone();
  // Account passwords pass through this process.
  KeepMemoryOutOfCoreDumps();
  if (PrintRequestedHelp(argc, argv, SimbrokerHelp())) {
    return kSimbrokerExitNormal;
  }
  SimbrokerOptions options;
  std::string error;
  if (!ParseSimbrokerOptions(argc, argv, options, error)) {
    Say(error + " (see --help)");
    return kSimbrokerExitRefused;
  }
  SimbrokerSetup setup;
  setup.home = options.home;
  setup.tick_file = options.ticks;
  setup.seed = options.seed;
  setup.pace = options.pace;
  setup.log = Say;
  std::string listen = options.listen.empty() ? DefaultSimbrokerSocket() : options.listen;
  if (listen.empty()) {
    Say("XDG_RUNTIME_DIR is not set: give --listen unix:PATH");
    return kSimbrokerExitRefused;
  }
  if (options.listen.empty()) {
    listen = "unix:" + listen;
  }
  if (!wire::ParseServerAddress(listen, setup.listen, error)) {
    Say("--listen: " + error);
    return kSimbrokerExitRefused;
  }
  if (setup.listen.kind == wire::ServerAddress::Kind::kTcp &&
      !wire::IsLoopbackHost(setup.listen.host)) {
    Say("--listen: " + setup.listen.host +
        " is not a loopback address: TCP is served only on 127.x.x.x");
    return kSimbrokerExitRefused;
  }
  std::error_code code;
  std::filesystem::create_directories(setup.home, code);
  if (setup.listen.kind == wire::ServerAddress::Kind::kTcp &&
      !LoadOrMakeServerToken(setup.home / "simbroker.token", setup.token, error)) {
    Say(error);
    return kSimbrokerExitRefused;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::unique_ptr<SimbrokerServer> server = SimbrokerServer::Open(setup, error);
  if (server == nullptr) {
    Say("cannot start: " + error);
    return kSimbrokerExitError;
  }
  const bool saved = server->Run(g_stop);
  server.reset();
  Say(saved ? "ended" : "ended: a brokerage's state could not be written");
  return saved ? kSimbrokerExitNormal : kSimbrokerExitError;
}
