// The launcher hand-off as a program's main() calls it, with the release key this build
// was configured with.
#include <cstdio>

#include "base/launcher_handoff.h"
#include "trevik/release_public_key.h"

namespace trevik {

int LauncherHandoffAtStart(int argc, const char* const* argv) {
  const HandoffResult result = RunLauncherHandoff(HandoffFirstField(argc, argv), ExecutableFolder(),
                                                  kLauncherBaseName, kReleasePublicKeyHex);
  switch (result.action) {
    case HandoffAction::kNormalStart:
      return -1;
    case HandoffAction::kLauncherStarted:
      return 0;
    case HandoffAction::kRefused:
    case HandoffAction::kFailed:
      break;
  }
  std::fprintf(stderr, "%s: %s\n", argc > 0 && argv[0] != nullptr ? argv[0] : "trevik",
               result.message.c_str());
  return 1;
}

}  // namespace trevik
