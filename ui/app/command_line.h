#pragma once

#include <string>
#include <vector>

namespace trevik {

// What the program was asked to do by its command line.
struct CommandLine {
  enum class Action {
    kRun,              // normal start ("norun", or nothing)
    kHandoff,          // the launcher's hand-off: put its new version in place, start it, end
    kRefused,          // a hand-off name that is not a plain file name
    kSettingsChanged,  // tell the running program that the stored settings changed
    kBadOption,
  };
  Action action = Action::kRun;
  std::string home_option;   // --home DIR
  std::string program_name;  // the hand-off's program (the first field)
  std::string sim_pace;      // --sim-pace X, as given ("" when not given)
};

// Reads the arguments after the program name. Options may come in any order around the one
// hand-off text:
//   --home DIR          the home folder (once)
//   --settings-changed  tell the running program of this user that the stored settings changed
//   --sim-pace X        the simulated market runs at X times the wall clock (once; its value
//                       is checked where it is used)
// The hand-off text is at most one argument that does not start with "--"; its first field
// ("|"-separated) is "norun" or a program name. No text, or an empty first field, counts as
// "norun". A name with a path separator, "..", or nothing but dots is refused; which name is
// accepted, and the check of the waiting file, belong to the hand-off itself. An unknown
// option, a second text, a missing or repeated value of --home or --sim-pace, or --settings-changed
// with a program name is a bad option.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace trevik
