/*
 * Brings the launcher and the trading program in the installation folder in line with a signed
 * release manifest, and checks the installed program against the manifest kept there.
 * FetchReleaseManifest reads the server's manifest on a connection of its own, verifies it and
 * checks its sequence. Updater::Run then compares both files, downloads what differs through its
 * FtpDownloader with FetchVerified, and keeps the manifest and its signature in the folder last.
 * ReadInstalledManifest and CheckInstalledProgram read that kept copy back when the program starts
 * without an update, and StartTradingProgram launches it.
 */
#include "launcher/core/updater.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "base/launcher_handoff.h"
#include "base/start_program.h"
#include "base/version_marker.h"
#include "base/whole_file.h"
#include "launcher/core/launcher_messages.h"
#include "launcher/core/release_sequence.h"

namespace trevik {
namespace {

// Upper bounds in bytes given to ReadSmallFile for the manifest text and its signature.
constexpr std::size_t kManifestLimit = 16 * 1024;
constexpr std::size_t kSignatureLimit = 1024;

std::string RemotePathIn(std::string folder, const std::string& name) {
  // A folder without a trailing separator gets "/": "up" and "a" give "up/a", "up/" also gives
  // "up/a", and an empty folder gives "/a".
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) {
    folder += '/';
  }
  return folder + name;
}

// Both programs must be in a manifest the launcher acts on.
bool ListsBothPrograms(const ReleaseManifest& manifest, std::string& error_text) {
  for (const std::string_view name : {kLauncherBaseName, kProgramBaseName}) {
    if (manifest.Find(name) == nullptr) {
      error_text = "the release manifest does not list " + std::string(name);
      return false;
    }
  }
  return true;
}

bool KeepManifest(const std::string& folder, const SignedManifest& release,
                  std::string& error_text) {
  // The signature is written before the text, and each file is replaced atomically. The second
  // write is skipped when the first one fails.
  return WriteFileAtomically(folder + "/" + kManifestSignatureName, release.signature,
                             {.mode = 0644}, error_text) &&
         WriteFileAtomically(folder + "/" + kManifestName, release.text, {.mode = 0644},
                             error_text);
}

bool IsTemporaryName(std::string_view name) {
  const std::size_t at = name.rfind(".part-");
  // Accepts only "<base>.part-" followed by exactly six ASCII letters or digits, where base is not
  // empty. For example, "launcher.state.part-a1B2c3" matches, while "launcher.state.part-a1B2c"
  // (five characters) does not.
  if (at == std::string_view::npos || at == 0 || name.size() != at + 6 + 6) {
    return false;
  }
  for (const char c : name.substr(at + 6)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      return false;
    }
  }
  // Only leftovers of the manifest files and of the state file count, so any other file that
  // happens to look similar is kept.
  return IsManifestFileName(name.substr(0, at)) || name.substr(0, at) == kLauncherStateFile;
}

}  // namespace

Updater::Updater(LauncherSettings settings, std::string folder, std::string public_key_hex,
                 UpdateView* view)
    : settings_(std::move(settings)),
      folder_(std::move(folder)),
      public_key_hex_(std::move(public_key_hex)),
      view_(view) {}

std::string Updater::RemotePath(const std::string& name) const {
  return RemotePathIn(settings_.remote_folder, name);
}

bool FetchReleaseManifest(const LauncherSettings& settings, const std::string& folder,
                          std::string_view public_key_hex, SignedManifest& release,
                          std::string& error_text, ProgressReceiver* window) {
  // Cleared first, so a failure never leaves a previous manifest in the caller's hands.
  release = SignedManifest{};
  FtpDownloader downloader;
  SignedManifest read;
  if (!downloader.Connect(settings.server, window) ||
      !downloader.ReadSmallFile(RemotePathIn(settings.remote_folder, kManifestName), read.text,
                                kManifestLimit) ||
      !downloader.ReadSmallFile(RemotePathIn(settings.remote_folder, kManifestSignatureName),
                                read.signature, kSignatureLimit)) {
    error_text = "cannot read the release manifest: " + downloader.last_error();
    return false;
  }
  // The sequence is checked and remembered only after the signature holds and both programs are
  // listed, so an unsigned or incomplete manifest never raises the stored sequence. Once
  // remembered, it stays there even if the download fails later.
  if (!VerifyReleaseManifest(read.text, read.signature, public_key_hex, read.manifest,
                             error_text) ||
      !ListsBothPrograms(read.manifest, error_text) ||
      !AcceptReleaseSequence(folder, read.manifest.sequence, error_text)) {
    return false;
  }
  release = std::move(read);
  return true;
}

bool ReadInstalledManifest(const std::string& folder, std::string_view public_key_hex,
                           SignedManifest& release, std::string& error_text) {
  release = SignedManifest{};
  SignedManifest read;
  if (!ReadWholeFile(folder + "/" + kManifestName, read.text) ||
      !ReadWholeFile(folder + "/" + kManifestSignatureName, read.signature)) {
    error_text = "no release manifest was accepted in " + folder;
    return false;
  }
  if (!VerifyReleaseManifest(read.text, read.signature, public_key_hex, read.manifest,
                             error_text) ||
      !ListsBothPrograms(read.manifest, error_text)) {
    return false;
  }
  release = std::move(read);
  return true;
}

InstalledProgram CheckInstalledProgram(const std::string& folder, std::string_view public_key_hex,
                                       std::string& error_text) {
  struct stat status {};
  // The result is kUnverified only when both files are absent. A lone manifest or a lone signature
  // falls through and is refused by ReadInstalledManifest.
  if (stat((folder + "/" + kManifestName).c_str(), &status) != 0 &&
      stat((folder + "/" + kManifestSignatureName).c_str(), &status) != 0) {
    return InstalledProgram::kUnverified;
  }
  SignedManifest accepted;
  if (!ReadInstalledManifest(folder, public_key_hex, accepted, error_text)) {
    return InstalledProgram::kRefused;
  }
  const std::string path = folder + "/" + std::string(kProgramBaseName);
  // Find cannot return null here, because ReadInstalledManifest already required both programs to
  // be listed.
  const ManifestMatch match = MatchManifestFile(path, *accepted.manifest.Find(kProgramBaseName));
  if (match != ManifestMatch::kMatches) {
    error_text = path + " " + ManifestMatchText(match) + " accepted last (version " +
                 accepted.manifest.version + ")";
    return InstalledProgram::kRefused;
  }
  return InstalledProgram::kVerified;
}

int RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    return 0;
  }
  int removed = 0;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    struct stat status {};
    const std::string path = folder + "/" + name;
    // lstat together with S_ISREG leaves alone symbolic links and folders that carry such a name.
    // A folder that cannot be opened yields 0.
    if (IsTemporaryName(name) && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  closedir(directory);
  return removed;
}

bool Updater::FetchVerified(const ManifestFile& entry, const std::string& version,
                            const std::string& target, std::string& error_text) {
  std::string refusal;
  // Run by the downloader on the finished temporary file. Its size and digest must match the
  // entry, and its embedded version must match the manifest's. A refusal is kept so that the error
  // names it rather than a transfer failure.
  const auto accept = [&](const std::string& temporary) {
    const ManifestMatch match = MatchManifestFile(temporary, entry);
    if (match != ManifestMatch::kMatches) {
      refusal = entry.name + " " + ManifestMatchText(match);
      return false;
    }
    const std::string found = ReadVersionText(temporary);
    if (found != version) {
      refusal = entry.name + " carries version \"" + found + "\", not the published " + version;
      return false;
    }
    return true;
  };
  // entry.size is passed as the cap for the download.
  if (!downloader_.Download(RemotePath(entry.name), target, accept, entry.size)) {
    error_text = refusal.empty() ? "cannot download " + entry.name + ": " + downloader_.last_error()
                                 : refusal;
    return false;
  }
  return true;
}

UpdateOutcome Updater::Run(const SignedManifest& release) {
  UpdateOutcome outcome;
  const std::string launcher_name(kLauncherBaseName);
  const std::string program_name(kProgramBaseName);
  const std::string launcher_path = folder_ + "/" + launcher_name;
  outcome.program_path = folder_ + "/" + program_name;
  // "norun" is passed on unless a new launcher was fetched.
  outcome.argument = "norun";
  // Leftovers of an earlier run that was cut short are cleared before anything is compared or
  // downloaded.
  RemoveStaleTemporaryFiles(folder_);

  const ReleaseManifest& manifest = release.manifest;
  std::string error_text;
  bool ok = ListsBothPrograms(manifest, error_text);
  if (ok) {
    const ManifestFile& launcher_entry = *manifest.Find(launcher_name);
    const ManifestFile& program_entry = *manifest.Find(program_name);
    const bool launcher_current =
        MatchManifestFile(launcher_path, launcher_entry) == ManifestMatch::kMatches;
    const bool program_current =
        MatchManifestFile(outcome.program_path, program_entry) == ManifestMatch::kMatches;
    // When both files are current, no server connection is opened. The manifest is still kept, so
    // the kept copy is the one just verified.
    if (launcher_current && program_current) {
      downloader_.Disconnect();
      if (!KeepManifest(folder_, release, error_text)) {
        outcome.error_text = error_text;
        return outcome;
      }
      if (view_ != nullptr) {
        view_->ShowUpToDate(outcome.program_path);
      }
      outcome.start_program = true;
      return outcome;
    }
    ok = downloader_.Connect(settings_.server, view_);
    if (!ok) {
      error_text = "cannot connect to the update server: " + downloader_.last_error();
    }
    if (ok && !launcher_current) {
      // The running launcher's file is left as it is. The new launcher waits beside it as
      // "<launcher>.tmp", and its base name becomes the program's argument.
      ok = FetchVerified(launcher_entry, manifest.version, launcher_path + ".tmp", error_text);
      if (ok) {
        outcome.argument = launcher_name;
      }
    }
    if (ok && !program_current) {
      ok = FetchVerified(program_entry, manifest.version, outcome.program_path, error_text);
    }
    // The hand-off checks the waiting launcher against the kept manifest.
    ok = ok && KeepManifest(folder_, release, error_text);
  }
  // Read before Disconnect, so a cancel from the window is reported even when the failure came
  // from the download.
  outcome.cancelled = downloader_.cancelled();
  downloader_.Disconnect();
  if (!ok) {
    outcome.error_text = error_text;
    return outcome;
  }
  outcome.start_program = true;
  return outcome;
}

int StartTradingProgram(const UpdateOutcome& outcome, const std::string& folder,
                        const std::string& home_option, std::string& error_text) {
  std::vector<std::string> arguments;
  if (!home_option.empty()) {
    arguments = {"--home", home_option};
  }
  // The hand-off argument goes last: with a home folder the program gets "--home", the folder,
  // then for example "norun".
  arguments.push_back(outcome.argument);
  int exit_code = 0;
  const int result = StartProgram(outcome.program_path, false, exit_code, arguments, folder);
  if (result != 0) {
    // A nonzero result is an errno code, turned into its text for the message.
    error_text =
        outcome.program_path + ": " + std::error_code(result, std::generic_category()).message();
  }
  return result;
}

}  // namespace trevik
