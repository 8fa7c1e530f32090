#include "launcher/core/updater.h"

#include <system_error>
#include <utility>

#include "base/launcher_handoff.h"
#include "base/release_signature.h"
#include "base/start_program.h"
#include "base/text_lines.h"
#include "base/version_marker.h"
#include "launcher/core/atomic_write.h"
#include "launcher/core/launcher_messages.h"
#include "launcher/core/release_sequence.h"

namespace trevik {
namespace {

constexpr std::size_t kSmallFileLimit = 4096;
constexpr std::string_view kSequenceName = "sequence";

std::string RemotePathIn(std::string folder, const std::string& name) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) {
    folder += '/';
  }
  return folder + name;
}

}  // namespace

bool ParseReleaseList(std::string_view text, UpdateInfo& info) {
  info = UpdateInfo{};
  int launcher_lines = 0;
  int program_lines = 0;
  int sequence_lines = 0;
  bool sequence_valid = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::string_view line = TakeLine(rest);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
      continue;
    }
    const std::string_view name = line.substr(0, blank);
    const std::string_view version = line.substr(blank + 1);
    if (name == kLauncherBaseName) {
      ++launcher_lines;
      info.launcher_version = std::string(version);
    } else if (name == kProgramBaseName) {
      ++program_lines;
      info.program_version = std::string(version);
    } else if (name == kSequenceName) {
      ++sequence_lines;
      sequence_valid = ParseReleaseSequence(version, info.sequence);
    }
  }
  return launcher_lines == 1 && program_lines == 1 && sequence_lines == 1 && sequence_valid &&
         IsVersionText(info.launcher_version) && IsVersionText(info.program_version);
}

std::string ReleaseListText(const UpdateInfo& info) {
  return std::string(kSequenceName) + " " + std::to_string(info.sequence) + "\n" +
         std::string(kLauncherBaseName) + " " + info.launcher_version + "\n" +
         std::string(kProgramBaseName) + " " + info.program_version + "\n";
}

Updater::Updater(LauncherSettings settings, std::string folder, std::string public_key_hex,
                 UpdateView* view)
    : settings_(std::move(settings)),
      folder_(std::move(folder)),
      public_key_hex_(std::move(public_key_hex)),
      view_(view) {}

std::string Updater::RemotePath(const std::string& name) const {
  return RemotePathIn(settings_.remote_folder, name);
}

bool FetchUpdateInfo(const LauncherSettings& settings, std::string_view public_key_hex,
                     UpdateInfo& info, std::string& error_text) {
  info = UpdateInfo{};
  FtpDownloader downloader;
  std::string list;
  std::string signature;
  if (!downloader.Connect(settings.server, nullptr) ||
      !downloader.ReadSmallFile(RemotePathIn(settings.remote_folder, kReleaseListName), list,
                                kSmallFileLimit) ||
      !downloader.ReadSmallFile(
          RemotePathIn(settings.remote_folder, std::string(kReleaseListName) + ".sig"), signature,
          kSmallFileLimit)) {
    error_text = "cannot read the release list: " + downloader.last_error();
    return false;
  }
  ReleasePublicKey key{};
  if (!ParseReleasePublicKey(public_key_hex, key)) {
    error_text = "no release key is built in";
    return false;
  }
  if (!SignatureMatches(list, signature, key)) {
    error_text = "the release list is not signed by the release key";
    return false;
  }
  if (!ParseReleaseList(list, info)) {
    error_text = "the release list does not give its sequence and both versions";
    return false;
  }
  if (!AcceptReleaseSequence(settings.home_folder, info.sequence, error_text)) {
    info = UpdateInfo{};
    return false;
  }
  return true;
}

bool Updater::FetchVerified(const std::string& name, const std::string& target,
                            const std::string& version, bool keep_digest_files,
                            std::string& error_text) {
  std::string digest_file;
  std::string signature_file;
  if (!downloader_.ReadSmallFile(RemotePath(name + ".sha256"), digest_file, kSmallFileLimit) ||
      !downloader_.ReadSmallFile(RemotePath(name + ".sha256.sig"), signature_file,
                                 kSmallFileLimit)) {
    error_text = "cannot read the digest of " + name + ": " + downloader_.last_error();
    return false;
  }
  std::string refusal;
  const auto accept = [&](const std::string& temporary) {
    const ReleaseCheck check =
        CheckReleaseFile(temporary, digest_file, signature_file, name, public_key_hex_);
    if (check != ReleaseCheck::kAccepted) {
      refusal = name + ": " + ReleaseCheckText(check);
      return false;
    }
    const std::string found = ReadVersionText(temporary);
    if (found != version) {
      refusal = name + " carries version \"" + found + "\", not the published " + version;
      return false;
    }
    return true;
  };
  if (!downloader_.Download(RemotePath(name), target, accept)) {
    error_text =
        refusal.empty() ? "cannot download " + name + ": " + downloader_.last_error() : refusal;
    return false;
  }
  if (keep_digest_files) {
    return WriteFileAtomically(target + ".sha256", digest_file, 0644, error_text) &&
           WriteFileAtomically(target + ".sha256.sig", signature_file, 0644, error_text);
  }
  return true;
}

UpdateOutcome Updater::Run(const UpdateInfo& info) {
  UpdateOutcome outcome;
  const std::string launcher_name(kLauncherBaseName);
  const std::string program_name(kProgramBaseName);
  const std::string launcher_path = folder_ + "/" + launcher_name;
  outcome.program_path = folder_ + "/" + program_name;
  outcome.argument = "norun";

  std::string error_text;
  bool ok = IsVersionText(info.launcher_version) && IsVersionText(info.program_version);
  if (!ok) {
    error_text = "the published versions are not version texts";
  } else {
    const bool launcher_current = ReadVersionText(launcher_path) == info.launcher_version;
    const bool program_current = ReadVersionText(outcome.program_path) == info.program_version;
    if (launcher_current && program_current) {
      downloader_.Disconnect();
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
      ok = FetchVerified(launcher_name, launcher_path + ".tmp", info.launcher_version, true,
                         error_text);
      if (ok) {
        outcome.argument = launcher_name;
      }
    }
    if (ok && !program_current) {
      ok = FetchVerified(program_name, outcome.program_path, info.program_version, false,
                         error_text);
      // Read again: a program that still differs is not put up for another download.
      if (ok && ReadVersionText(outcome.program_path) != info.program_version) {
        error_text = program_name + " still differs from the published version";
        ok = false;
      }
    }
  }
  downloader_.Disconnect();
  if (!ok) {
    outcome.error_text = error_text;
    if (view_ != nullptr) {
      view_->ShowMessage(kDownloadFailedMessage);
    }
    return outcome;
  }
  outcome.start_program = true;
  return outcome;
}

int StartTradingProgram(const UpdateOutcome& outcome, const std::string& folder,
                        std::string& error_text) {
  int exit_code = 0;
  const int result =
      StartProgram(outcome.program_path, false, exit_code, {outcome.argument}, folder);
  if (result != 0) {
    error_text =
        outcome.program_path + ": " + std::error_code(result, std::generic_category()).message();
  }
  return result;
}

}  // namespace trevik
