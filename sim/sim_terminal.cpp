#include "sim/sim_terminal.h"

#include <system_error>

#include "base/atomic_file.h"

namespace trevik {
namespace {

constexpr char kControlFileText[] =
    "trevik simulated terminal\n"
    "The simulated brokerage stands in for the terminal's control; this file marks it as "
    "installed.\n";

}  // namespace

std::filesystem::path SimControlFilePath(const std::filesystem::path& home) {
  return home / "sim" / "QXOpenApiW.ocx";
}

bool InstallSimTerminal(const std::filesystem::path& home, std::string& error) {
  const std::filesystem::path file = SimControlFilePath(home);
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(file, code);
  if (std::filesystem::is_regular_file(status)) {
    return true;
  }
  if (std::filesystem::exists(status)) {
    error = file.string() + " is not a file";
    return false;
  }
  if (!WriteFileAtomically(file, kControlFileText, {.make_folder = true}, error)) {
    return false;
  }
  return true;
}

}  // namespace trevik
