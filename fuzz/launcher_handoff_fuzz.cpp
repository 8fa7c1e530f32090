// The hand-off text the launcher passes as a program's first argument: any text gives a
// first field, and a field that is not the launcher's own base name is refused before any
// file is touched or any program started (the folder here holds nothing to start).
#include <string>

#include "base/launcher_handoff.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  const std::string argument(fuzz::InputText(data, size));
  const char* argv[] = {"trevik", argument.c_str(), nullptr};
  const std::string field = HandoffFirstField(2, argv);
  fuzz::Require(!field.empty(), "the first field is never empty");
  fuzz::Require(field.find('|') == std::string::npos, "the first field ends at the first |");
  const HandoffResult result = RunLauncherHandoff(field, "/nonexistent-trevik-fuzz",
                                                  "trevik-launcher", std::string(64, '0'));
  fuzz::Require(result.action != HandoffAction::kLauncherStarted,
                "nothing is started from nothing");
  return 0;
}
