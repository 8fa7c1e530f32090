/*
 * Turns the program's arguments into one CommandLine action in a single pass: options are taken
 * wherever they stand, one plain argument at most is kept as the hand-off text, and only after the
 * loop is the action chosen from that text's first field and the --settings-changed flag. Every
 * error returns a fresh result holding only kBadOption, so values read before it are dropped.
 */
#include "ui/app/command_line.h"

namespace trevik {
namespace {

// True for a name with no slash, backslash, "..", or NUL and at least one character besides dots:
// "a.exe" passes, "." and "" fail.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find("..") != std::string::npos || name.find('\0') != std::string::npos) {
    return false;
  }
  return name.find_first_not_of('.') != std::string::npos;
}

CommandLine Bad() {
  CommandLine line;
  line.action = CommandLine::Action::kBadOption;
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  std::string handoff_text;
  bool have_text = false;
  bool have_home = false;
  bool settings_changed = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--home") {
      if (have_home || i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        return Bad();
      }
      result.home_option = arguments[++i];
      have_home = true;
    } else if (argument == "--sim-pace") {
      if (!result.sim_pace.empty() || i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        return Bad();
      }
      result.sim_pace = arguments[++i];
    } else if (argument == "--settings-changed") {
      settings_changed = true;
    } else if (argument.rfind("--", 0) == 0 || have_text) {
      return Bad();
    } else {
      handoff_text = argument;
      have_text = true;
    }
  }
  // The first field is the text up to the first "|", as the hand-off reads it ("|x" is empty).
  const std::string first = handoff_text.substr(0, handoff_text.find('|'));
  const bool normal_start = first.empty() || first == "norun";
  // --settings-changed only goes with a normal start: "prog|x" together with it is a bad option.
  if (settings_changed) {
    if (!normal_start) {
      return Bad();
    }
    result.action = CommandLine::Action::kSettingsChanged;
    return result;
  }
  if (normal_start) {
    return result;
  }
  if (!PlainFileName(first)) {
    result.action = CommandLine::Action::kRefused;
    return result;
  }
  result.action = CommandLine::Action::kHandoff;
  result.program_name = first;
  return result;
}

}  // namespace trevik
