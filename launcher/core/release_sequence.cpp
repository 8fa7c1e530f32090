/*
 * Keeps the highest release sequence the launcher has accepted, in one state file under a state
 * folder, so that a release list older than one seen before is refused. The file holds a single
 * line "release_sequence=N"; reading tolerates its absence (0, nothing accepted yet) but reports
 * any other content as damaged. AcceptReleaseSequence serialises concurrent launchers with flock
 * on a separate lock file, then reads, compares and rewrites the state only while holding it.
 */
#include "launcher/core/release_sequence.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/atomic_file.h"
#include "base/home_folder.h"

namespace trevik {
namespace {

constexpr std::string_view kSequenceKey = "release_sequence=";

std::string StatePath(const std::string& state_folder) {
  return state_folder + "/" + kLauncherStateFile;
}

// The acceptance itself, with the state locked.
bool AcceptLocked(const std::string& state_folder, std::uint64_t sequence,
                  std::string& error_text) {
  std::uint64_t accepted = 0;
  if (!ReadAcceptedReleaseSequence(state_folder, accepted, error_text)) {
    return false;
  }
  // A lower sequence is refused, so an older release list cannot roll the launcher back.
  if (sequence < accepted) {
    error_text = "the release list (sequence " + std::to_string(sequence) +
                 ") is older than the one accepted before (sequence " + std::to_string(accepted) +
                 ")";
    return false;
  }
  // An equal sequence is the same list seen again: accepted without rewriting the file.
  if (sequence == accepted) {
    return true;
  }
  return WriteFileAtomically(StatePath(state_folder),
                             std::string(kSequenceKey) + std::to_string(sequence) + "\n", {},
                             error_text);
}

}  // namespace

bool ParseReleaseSequence(std::string_view text, std::uint64_t& sequence) {
  // Digits only: signs, spaces and an empty text are refused before from_chars sees them.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A value beyond the uint64 range fails as out_of_range; 0 is refused because it stands for
  // nothing accepted.
  if (error != std::errc() || stop != end || value == 0) {
    return false;
  }
  sequence = value;
  return true;
}

bool ReadAcceptedReleaseSequence(const std::string& state_folder, std::uint64_t& sequence,
                                 std::string& error_text) {
  sequence = 0;
  if (state_folder.empty()) {
    error_text = "no folder to keep the accepted release in";
    return false;
  }
  const std::string path = StatePath(state_folder);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No state file yet means nothing has been accepted: success with 0.
    if (errno == ENOENT) {
      return true;
    }
    error_text = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // One read of at most 64 bytes; a longer file, or a failed read giving empty text, fails the
  // checks below as damaged.
  char buffer[64];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  std::string_view text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  // One trailing newline is allowed: "release_sequence=42\n" reads as 42.
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  if (!text.starts_with(kSequenceKey) ||
      !ParseReleaseSequence(text.substr(kSequenceKey.size()), sequence)) {
    sequence = 0;
    error_text = path + " is damaged; remove it to accept the server's release list again";
    return false;
  }
  return true;
}

bool AcceptReleaseSequence(const std::string& state_folder, std::uint64_t sequence,
                           std::string& error_text) {
  if (state_folder.empty()) {
    error_text = "no folder to keep the accepted release in";
    return false;
  }
  if (!CreateFolderPath(state_folder, error_text)) {
    return false;
  }
  // Two launchers started at once read and write the state one after the other, so a lower
  // sequence never overwrites a higher one.
  const std::string lock_path = StatePath(state_folder) + ".lock";
  // The lock is a separate file that this code never rewrites, so the state file itself can be
  // replaced while the lock is held.
  const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    // Built before close, so errno still comes from the failed open or flock.
    error_text = "cannot lock " + lock_path + ": " + std::strerror(errno);
    if (lock >= 0) {
      close(lock);
    }
    return false;
  }
  const bool accepted = AcceptLocked(state_folder, sequence, error_text);
  close(lock);  // releases the lock
  return accepted;
}

}  // namespace trevik
