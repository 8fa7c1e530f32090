// The launcher hand-off as a program's main() calls it, with the release key this build
// was configured with.
#include <cstdio>

#include "base/launcher_handoff.h"
#include "trevik/release_public_key.h"

namespace trevik {

int LauncherHandoffAtStart(std::string_view first_field, std::string_view program_name,
                           const std::string& home_option) {
  std::vector<std::string> launcher_arguments;
  if (!home_option.empty()) {
    launcher_arguments = {"--home", home_option};
  }
  const HandoffResult result = RunLauncherHandoff(
      first_field, ExecutableFolder(), kLauncherBaseName, kReleasePublicKeyHex, launcher_arguments);
  switch (result.action) {
    case HandoffAction::kNormalStart:
      return -1;
    case HandoffAction::kLauncherStarted:
      return 0;
    case HandoffAction::kRefused:
    case HandoffAction::kFailed:
      break;
  }
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program_name.size()), program_name.data(),
               result.message.c_str());
  return 1;
}

}  // namespace trevik
