/*
 * Performs the launcher's self-replacement on behalf of the program when the program is started
 * with the launcher's name as first field. The field is checked against the fixed launcher name,
 * the signed release manifest beside the executable is verified, and the waiting file's size,
 * digest and version are checked against its entry. Only then is the waiting file renamed over the
 * launcher and the new launcher started. Each outcome comes back as an action with a message for
 * refusals and failures.
 */
#include "base/launcher_handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/release_manifest.h"
#include "base/start_program.h"
#include "base/version_marker.h"
#include "base/whole_file.h"

namespace trevik {
namespace {

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string HandoffFirstField(int argc, const char* const* argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    return "norun";
  }
  std::string_view argument = argv[1];
  // "trevik_launcher|x" gives "trevik_launcher"; "|x" gives an empty field and so "norun".
  const std::string_view field = argument.substr(0, argument.find('|'));
  return field.empty() ? std::string("norun") : std::string(field);
}

std::string ExecutableFolder() {
  std::vector<char> buffer(PATH_MAX);
  // One byte is kept free because readlink does not add a terminating null.
  const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) {
    return {};
  }
  std::string path(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  // An executable right in the root folder gives "/".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

HandoffResult RunLauncherHandoff(std::string_view first_field, const std::string& folder,
                                 std::string_view launcher_base_name,
                                 std::string_view public_key_hex,
                                 const std::vector<std::string>& launcher_arguments) {
  if (first_field.empty() || first_field == "norun") {
    return {HandoffAction::kNormalStart, {}};
  }
  // Any field other than exactly the launcher's base name is refused before the folder is touched.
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
  std::string manifest_text;
  std::string signature_file;
  ReleaseManifest manifest;
  std::string error_text;
  // Both the manifest and its signature must be readable before anything is checked.
  if (!ReadWholeFile(folder + "/" + kManifestName, manifest_text) ||
      !ReadWholeFile(folder + "/" + kManifestSignatureName, signature_file)) {
    return {HandoffAction::kRefused,
            "the new launcher " + waiting + " has no release manifest beside it"};
  }
  if (!VerifyReleaseManifest(manifest_text, signature_file, public_key_hex, manifest, error_text)) {
    return {HandoffAction::kRefused, "the new launcher " + waiting + " is refused: " + error_text};
  }
  const ManifestFile* entry = manifest.Find(launcher_base_name);
  // A manifest without an entry for the launcher counts as a missing file.
  const ManifestMatch match =
      entry == nullptr ? ManifestMatch::kMissing : MatchManifestFile(waiting, *entry);
  // The waiting file must also carry the manifest's version, so a verified manifest of another
  // release is not accepted.
  if (match != ManifestMatch::kMatches || ReadVersionText(waiting) != manifest.version) {
    return {HandoffAction::kRefused, "the new launcher " + waiting + " is refused: " +
                                         (match != ManifestMatch::kMatches
                                              ? std::string(ManifestMatchText(match))
                                              : "it does not carry version " + manifest.version)};
  }
  // The rename stays within one folder, so the launcher is replaced in one step, never left half
  // written.
  if (std::rename(waiting.c_str(), launcher.c_str()) != 0) {
    return {HandoffAction::kFailed, "cannot put " + waiting + " in place: " + ErrorText(errno)};
  }
  SyncFolderOf(launcher);
  int exit_code = 0;
  const int result = StartProgram(launcher, false, exit_code, launcher_arguments, folder);
  if (result != 0) {
    // A nonzero result is shown as a system error code.
    return {HandoffAction::kFailed, "cannot start " + launcher + ": " + ErrorText(result)};
  }
  return {HandoffAction::kLauncherStarted, {}};
}

}  // namespace trevik
