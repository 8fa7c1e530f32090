#pragma once

#include <string>
#include <string_view>

#include "base/release_manifest.h"
#include "launcher/core/ftp_downloader.h"
#include "launcher/core/launcher_settings.h"

namespace trevik {

// A release manifest with the exact text and signature it was read from, so the accepted
// one can be kept beside the installation and checked again later.
struct SignedManifest {
  std::string text;
  std::string signature;
  ReleaseManifest manifest;
};

// The update window as the update check sees it.
class UpdateView : public ProgressReceiver {
 public:
  // Nothing was needed: bar at 100, the program's path and "최신버전 체크가 완료되었습니다.".
  virtual void ShowUpToDate(const std::string& program_path) = 0;
};

struct UpdateOutcome {
  bool start_program = false;  // false: the check failed or was broken off
  bool cancelled = false;      // the operator closed the window
  std::string program_path;    // full path of the trading program
  std::string argument;        // "norun", or the launcher's base name after a new launcher
  std::string error_text;      // why it failed, for the log
};

// The update check against a verified manifest: each of the two programs in the launcher's
// folder is current only when its size and SHA-256 are the manifest's. What differs is
// downloaded (the launcher as "<launcher>.tmp", the program in place), each file capped at
// its manifest size and accepted only with the manifest's digest and version, before
// anything is put in place. Once both programs match, the manifest and its signature are
// kept in the folder ("release.txt", "release.txt.sig"): the launcher's hand-off and the
// start of the installed program check against it.
class Updater {
 public:
  Updater(LauncherSettings settings, std::string folder, std::string public_key_hex,
          UpdateView* view);

  UpdateOutcome Run(const SignedManifest& release);

  FtpDownloader& downloader() { return downloader_; }

 private:
  bool FetchVerified(const ManifestFile& entry, const std::string& version,
                     const std::string& target, std::string& error_text);
  std::string RemotePath(const std::string& name) const;

  LauncherSettings settings_;
  std::string folder_;
  std::string public_key_hex_;
  UpdateView* view_;
  FtpDownloader downloader_;
};

// Reads and verifies the release manifest on the update server, over a connection of its
// own that is closed afterwards. A manifest older than the one accepted before (by its
// sequence, kept in "launcher.state" beside the installation in `folder`) is refused; a
// newer one is remembered there. The manifest must list both programs. The window, when
// given, keeps handling its events while the server is waited for, and closing it breaks
// the reading off.
bool FetchReleaseManifest(const LauncherSettings& settings, const std::string& folder,
                          std::string_view public_key_hex, SignedManifest& release,
                          std::string& error_text, ProgressReceiver* window = nullptr);

// The manifest accepted last, kept in the installation folder; false when there is none or
// it is not signed by the release key.
bool ReadInstalledManifest(const std::string& folder, std::string_view public_key_hex,
                           SignedManifest& release, std::string& error_text);

enum class InstalledProgram {
  kVerified,    // the trading program matches the manifest accepted last
  kUnverified,  // no manifest was ever accepted (a fresh installation): nothing to check
  kRefused,     // it differs from the manifest accepted last, or that manifest is damaged
};

// Checks the installed trading program before it is started without an update.
InstalledProgram CheckInstalledProgram(const std::string& folder, std::string_view public_key_hex,
                                       std::string& error_text);

// Removes temporary files left by a download that was cut short ("<name>.part-XXXXXX").
// Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Starts the trading program by its full path with the hand-off argument (after
// "--home DIR" when a home folder was chosen). Returns 0, or an errno code with the reason
// in error_text.
int StartTradingProgram(const UpdateOutcome& outcome, const std::string& folder,
                        const std::string& home_option, std::string& error_text);

}  // namespace trevik
