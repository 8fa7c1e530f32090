#pragma once

#include <memory>
#include <string>

#include "ui/app/trevik_app.h"

namespace trevik {

// The window program's brokerage: a brokerage server listening on the default socket
// ($XDG_RUNTIME_DIR/trevik/simbroker.sock) when there is one, else the simulated brokerage
// inside the program at the installation's pace. Null with `error` set when neither opens.
std::unique_ptr<LiveLink> OpenProgramLink(const LinkParts& parts, std::string& error);

}  // namespace trevik
