#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevik {

// The base names of the two programs, fixed at installation. Both lie in one folder.
inline constexpr std::string_view kLauncherBaseName = "trevik_launcher";
inline constexpr std::string_view kProgramBaseName = "trevik";

// The first field of a program's command line: the first argument up to its first "|".
// A start without arguments, or with an empty first field, counts as "norun".
std::string HandoffFirstField(int argc, const char* const* argv);

// The folder of the running executable (no trailing "/"); empty when it cannot be found.
std::string ExecutableFolder();

enum class HandoffAction {
  kNormalStart,      // "norun": carry on with the program
  kLauncherStarted,  // the new launcher was put in place and started; end at once
  kRefused,          // the field names something else, or the waiting file is not verified
  kFailed,           // the swap or the start of the launcher failed
};

struct HandoffResult {
  HandoffAction action = HandoffAction::kNormalStart;
  std::string message;  // why, for kRefused and kFailed
};

// The launcher hands over when it has downloaded its new version as
// "<folder>/<launcher>.tmp" and kept the release manifest it was checked against beside it
// ("release.txt", "release.txt.sig"): the program started with the launcher's base name as
// first field puts the waiting file in place with one rename (then flushes the folder),
// after checking it against the signed manifest (size, SHA-256 and version), and starts the
// launcher by its full path with `launcher_arguments` (the home folder option, when one was
// given).
//
// Only the launcher's own base name is accepted (nothing with "/" or ".." and no other
// name). The waiting file keeps its mode, which the launcher set when it wrote it.
HandoffResult RunLauncherHandoff(std::string_view first_field, const std::string& folder,
                                 std::string_view launcher_base_name,
                                 std::string_view public_key_hex,
                                 const std::vector<std::string>& launcher_arguments = {});

// For a program's start: runs the hand-off of `first_field` (the first field of the hand-off
// argument, which the program finds among its options) for the program's own folder with the
// release key built into the program. Returns -1 to carry on with a normal start, otherwise
// the exit code to end with (0 after the launcher was started); a refusal or failure is
// written to standard error after `program_name`. Defined in
// apps/common/launcher_handoff_entry.cpp, which the CMake function trevik_launcher_handoff()
// adds to a program.
int LauncherHandoffAtStart(std::string_view first_field, std::string_view program_name,
                           const std::string& home_option = {});

}  // namespace trevik
