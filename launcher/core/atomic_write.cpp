/*
 * Writes whole buffers to a file descriptor, and replaces a file by writing a temporary file
 * beside it, flushing it, renaming it over the target and then flushing the folder.
 * WriteFileAtomically uses WriteAll for the content.
 */
#include "launcher/core/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace trevik {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    // An error other than an interrupted call ends the write with false, and so does a zero
    // return, which would otherwise loop forever.
    if (written <= 0) {
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode,
                         std::string& error_text) {
  std::string temporary = path + ".part-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error_text = "cannot create " + temporary + ": " + std::strerror(errno);
    return false;
  }
  bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
  // The descriptor is closed even after an earlier failure, so it never stays open; a failed close
  // also makes the write fail.
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    error_text = "cannot write " + path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself is durable once the folder is flushed.
  const std::size_t slash = path.rfind('/');
  // Examples: "/a" gives "/", "x/a" gives "x", and a bare name gives ".".
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is not an error, because the file is already in place.
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
  return true;
}

}  // namespace trevik
