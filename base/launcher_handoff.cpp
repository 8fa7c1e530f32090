#include "base/launcher_handoff.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/release_signature.h"
#include "base/start_program.h"

namespace trevik {
namespace {

bool ReadSmallFile(const std::string& path, std::string& content) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  char buffer[4097];
  file.read(buffer, sizeof buffer);
  if (file.bad() || file.gcount() >= static_cast<std::streamsize>(sizeof buffer)) {
    return false;
  }
  content.assign(buffer, static_cast<std::size_t>(file.gcount()));
  return true;
}

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string HandoffFirstField(int argc, const char* const* argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    return "norun";
  }
  std::string_view argument = argv[1];
  const std::string_view field = argument.substr(0, argument.find('|'));
  return field.empty() ? std::string("norun") : std::string(field);
}

std::string ExecutableFolder() {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) {
    return {};
  }
  std::string path(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

HandoffResult RunLauncherHandoff(std::string_view first_field, const std::string& folder,
                                 std::string_view launcher_base_name,
                                 std::string_view public_key_hex) {
  if (first_field.empty() || first_field == "norun") {
    return {HandoffAction::kNormalStart, {}};
  }
  if (first_field.find('/') != std::string_view::npos ||
      first_field.find("..") != std::string_view::npos || first_field != launcher_base_name ||
      launcher_base_name.empty()) {
    return {HandoffAction::kRefused, "the command line names \"" + std::string(first_field) +
                                         "\", which is not the launcher"};
  }
  if (folder.empty()) {
    return {HandoffAction::kFailed, "the program's folder is unknown"};
  }
  const std::string launcher = folder + "/" + std::string(launcher_base_name);
  const std::string waiting = launcher + ".tmp";
  std::string digest_file;
  std::string signature_file;
  if (!ReadSmallFile(waiting + ".sha256", digest_file) ||
      !ReadSmallFile(waiting + ".sha256.sig", signature_file)) {
    return {HandoffAction::kRefused, "the new launcher " + waiting + " has no digest files"};
  }
  const ReleaseCheck check =
      CheckReleaseFile(waiting, digest_file, signature_file, launcher_base_name, public_key_hex);
  if (check != ReleaseCheck::kAccepted) {
    return {HandoffAction::kRefused,
            "the new launcher " + waiting + " is refused: " + ReleaseCheckText(check)};
  }
  if (std::rename(waiting.c_str(), launcher.c_str()) != 0) {
    return {HandoffAction::kFailed, "cannot put " + waiting + " in place: " + ErrorText(errno)};
  }
  std::remove((waiting + ".sha256").c_str());
  std::remove((waiting + ".sha256.sig").c_str());
  int exit_code = 0;
  const int result = StartProgram(launcher, false, exit_code, {}, folder);
  if (result != 0) {
    return {HandoffAction::kFailed, "cannot start " + launcher + ": " + ErrorText(result)};
  }
  return {HandoffAction::kLauncherStarted, {}};
}

}  // namespace trevik
