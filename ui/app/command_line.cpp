#include "ui/app/command_line.h"

#include <system_error>

#include "base/formatting.h"
#include "base/start_program.h"

namespace trevik {
namespace {

bool PlainFileName(const std::string& name) {
  if (name.empty() || name.find_first_of("/\\") != std::string::npos ||
      name.find("..") != std::string::npos || name.find('\0') != std::string::npos) {
    return false;
  }
  return name.find_first_not_of('.') != std::string::npos;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  std::string handoff_text;
  bool have_text = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--home") {
      if (i + 1 >= arguments.size()) {
        result.action = CommandLine::Action::kBadOption;
        return result;
      }
      result.home_option = arguments[++i];
    } else if (argument == "--settings-changed") {
      result.action = CommandLine::Action::kSettingsChanged;
    } else if (argument.rfind("--", 0) == 0 || have_text) {
      result.action = CommandLine::Action::kBadOption;
      return result;
    } else {
      handoff_text = argument;
      have_text = true;
    }
  }
  if (result.action == CommandLine::Action::kSettingsChanged) {
    return result;
  }
  const std::vector<std::string> fields = SplitText(handoff_text, "|");
  const std::string first = fields.empty() ? std::string() : fields.front();
  if (first.empty() || first == "norun") {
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

void PerformHandoff(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path program = folder / name;
  const std::filesystem::path fresh = folder / (name + ".tmp");
  std::error_code error;
  if (std::filesystem::exists(program, error)) {
    std::filesystem::remove(program, error);
  }
  std::filesystem::rename(fresh, program, error);
  int exit_code = 0;
  StartProgram(program.string(), false, exit_code, {}, folder.string());
}

}  // namespace trevik
