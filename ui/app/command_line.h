#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace trevik {

// What the program was asked to do by its command line.
struct CommandLine {
  enum class Action {
    kRun,              // normal start ("norun", or nothing)
    kHandoff,          // swap in the launcher's new version, start it and end
    kRefused,          // a hand-off name that is not a plain file name
    kSettingsChanged,  // tell the running program that the stored settings changed
    kBadOption,
  };
  Action action = Action::kRun;
  std::string home_option;   // --home DIR
  std::string program_name;  // the hand-off's program
};

// Reads the arguments after the program name: the options "--home DIR" and
// "--settings-changed", then at most one hand-off text whose first field ("|"-separated) is
// "norun" or the name of a program lying beside this executable. An empty text counts as
// "norun". A name with a path separator, "..", or nothing else than dots is refused.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The hand-off: deletes `folder/name`, moves `folder/name.tmp` in its place and starts it
// without waiting. Failures are not reported; the program ends either way.
void PerformHandoff(const std::filesystem::path& folder, const std::string& name);

}  // namespace trevik
