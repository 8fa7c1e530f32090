/*
 * Chooses the window program's brokerage. It first tries a server on the default Unix socket by
 * connecting to it, and otherwise runs the simulated brokerage inside the program. The server form
 * reads its socket every 50 ms. The simulated market moves on every 200 ms, at the pace from the
 * launch values.
 */
#include "ui/app/program_link.h"

#include <cstdio>

#include "ui/app/remote_live_link.h"
#include "ui/app/sim_live_link.h"
#include "wire/address.h"

namespace trevik {

std::unique_ptr<LiveLink> OpenProgramLink(const LinkParts& parts, std::string& error) {
  const std::string socket = wire::DefaultServerSocket();
  // When the default socket path is empty, the probe is skipped and the simulation is used.
  if (!socket.empty() && ServerListens(socket)) {
    std::fprintf(stderr, "trevik: using the brokerage server at unix:%s\n", socket.c_str());
    RemoteLiveLink::Parts remote{parts.loop, parts.clock, parts.display, parts.home,
                                 {},         50,          parts.events,  {}};
    remote.address.path = socket;
    return RemoteLiveLink::Open(remote, error);
  }
  double pace = 1.0;
  // An empty pace text keeps 1.0, which is one simulated second per wall-clock second.
  if (!parts.sim_pace.empty() && !ReadSimPace(parts.sim_pace, pace)) {
    error =
        "the simulated market's pace (--sim-pace or sim_pace) is not a number above 0 and at "
        "most 3600: " +
        parts.sim_pace;
    return nullptr;
  }
  return SimLiveLink::Open(SimLiveLink::Parts{parts.loop,
                                              parts.clock,
                                              parts.display,
                                              parts.home,
                                              {},
                                              200,
                                              parts.events,
                                              parts.sim_faults,
                                              {},
                                              pace},
                           error);
}

}  // namespace trevik
