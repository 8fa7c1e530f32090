#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/core/ftp_downloader.h"
#include "launcher/core/launcher_settings.h"

namespace trevik {

// The latest published versions. The base names are the installation's own; only the
// version texts come from the server.
struct UpdateInfo {
  std::string launcher_version;
  std::string program_version;
  std::uint64_t sequence = 0;  // grows with each publication (see release_sequence.h)
};

// The signed release list "release.txt" in the remote folder: a line "sequence <number>"
// and one line "<base name> <version>" for each of the two programs (other lines are
// ignored). False unless the sequence and both programs are listed once, with a sequence
// of 1 or more and valid version texts.
bool ParseReleaseList(std::string_view text, UpdateInfo& info);
std::string ReleaseListText(const UpdateInfo& info);

inline constexpr const char* kReleaseListName = "release.txt";

// The update window as the update check sees it.
class UpdateView : public ProgressReceiver {
 public:
  // Nothing was needed: bar at 100, the program's path and "최신버전 체크가 완료되었습니다.".
  virtual void ShowUpToDate(const std::string& program_path) = 0;
};

struct UpdateOutcome {
  bool start_program = false;  // false: a download failed; the operator was told
  std::string program_path;    // full path of the trading program
  std::string argument;        // "norun", or the launcher's base name after a new launcher
  std::string error_text;      // why it failed, for the log
};

// The update check: compares the versions in the launcher's folder with the published ones,
// downloads what differs (the launcher as "<launcher>.tmp" with its digest files beside it,
// the program in place), each checked against its signed digest and its version marker
// before anything is put in place.
class Updater {
 public:
  Updater(LauncherSettings settings, std::string folder, std::string public_key_hex,
          UpdateView* view);

  // Steps of the check once the published versions are known. Nothing is current only when
  // both version texts equal the published ones exactly; only then no connection is made.
  UpdateOutcome Run(const UpdateInfo& info);

  FtpDownloader& downloader() { return downloader_; }

 private:
  bool FetchVerified(const std::string& name, const std::string& target, const std::string& version,
                     bool keep_digest_files, std::string& error_text);
  std::string RemotePath(const std::string& name) const;

  LauncherSettings settings_;
  std::string folder_;
  std::string public_key_hex_;
  UpdateView* view_;
  FtpDownloader downloader_;
};

// Reads the published versions from the signed release list on the update server, over a
// connection of its own that is closed afterwards. A list older than the one accepted
// before (by its sequence) is refused; a newer one is remembered in the home folder.
bool FetchUpdateInfo(const LauncherSettings& settings, std::string_view public_key_hex,
                     UpdateInfo& info, std::string& error_text);

// Starts the trading program by its full path with the hand-off argument. Returns 0, or an
// errno code with the reason in error_text.
int StartTradingProgram(const UpdateOutcome& outcome, const std::string& folder,
                        std::string& error_text);

}  // namespace trevik
