/*
 * Replaces files so a reader, or a look after a crash, finds either the old contents or the new
 * ones. The data goes to a uniquely named temporary file beside the target, is optionally flushed,
 * then is renamed over the target. After that the folder is flushed so the rename lasts. WriteAll
 * and SyncFolderOf are its two helpers, also usable alone.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace trevik {
namespace {

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

}  // namespace

// EINTR retries the same write. A zero-byte write counts as failure so the loop cannot spin
// forever.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool SyncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         const AtomicWrite& how, std::string& error_text) {
  if (how.make_folder && file.has_parent_path()) {
    std::error_code folder_error;
    std::filesystem::create_directories(file.parent_path(), folder_error);
    if (folder_error) {
      error_text = "cannot create " + file.parent_path().string() + ": " + folder_error.message();
      return false;
    }
  }
  // mkostemp replaces the XXXXXX with a unique suffix, so two writers of one file never share a
  // temporary file.
  std::string temporary = file.string() + ".part-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error_text = "cannot create " + temporary + ": " + ErrorText(errno);
    return false;
  }
  // The mode is set before any data is written. The errno of the first failing step is kept.
  bool ok = ::fchmod(fd, static_cast<mode_t>(how.mode)) == 0 && WriteAll(fd, contents) &&
            (!how.flush || ::fsync(fd) == 0);
  int error = ok ? 0 : errno;
  // A close error is reported only when nothing failed before it, so the first cause wins.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), file.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // The temporary file is removed on any failure, including a failed rename, which leaves the
    // old file as it was.
    error_text = "cannot write " + file.string() + ": " + ErrorText(error);
    ::unlink(temporary.c_str());
    return false;
  }
  // The folder is flushed only after the rename, so when this fails the new file is already in
  // place although false is returned.
  if (how.flush && !SyncFolderOf(file)) {
    error_text = "cannot flush the folder of " + file.string() + ": " + ErrorText(errno);
    return false;
  }
  return true;
}

}  // namespace trevik
