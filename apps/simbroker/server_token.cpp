/*
 * Loads the token that TCP clients must give from its file, or makes a new random one when the
 * file is missing, and compares a given token with it. An existing file must be a regular file
 * with no group or other permission bits. A new file is created exclusively with mode 0600 and
 * synced before the token is used.
 */
#include "apps/simbroker/server_token.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "base/atomic_file.h"

namespace trevik {
namespace {

constexpr std::size_t kTokenBytes = 32;

std::string Trimmed(std::string text) {
  // The file is written with a trailing newline, and an edited file may carry CR or spaces;
  // stripping them lets the token compare equal.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

bool SameToken(std::string_view given, std::string_view expected) {
  // Different lengths already count as a difference. The loop runs over the longer text, padding
  // the shorter with NUL, so its time does not depend on where the first differing byte lies.
  unsigned char difference = given.size() == expected.size() ? 0 : 1;
  const std::size_t length = std::max(given.size(), expected.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char a = i < given.size() ? given[i] : '\0';
    const char b = i < expected.size() ? expected[i] : '\0';
    difference |= static_cast<unsigned char>(a ^ b);
  }
  // An empty expected token never matches, not even an empty given one.
  return difference == 0 && !expected.empty();
}

bool LoadOrMakeServerToken(const std::filesystem::path& file, std::string& token,
                           std::string& error) {
  // O_NOFOLLOW makes a symbolic link fail with an error other than ENOENT, which is refused below
  // instead of being replaced.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    struct stat status {};
    std::string text;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok && (status.st_mode & 077) != 0) {
      error = "the token file " + file.string() + " may be read by others: chmod 600 it";
      ::close(fd);
      return false;
    }
    char buffer[256];
    ssize_t n = 0;
    // Reading stops once 4096 or more bytes are in, so at most 4096 + 255 bytes are kept.
    while (ok && (n = ::read(fd, buffer, sizeof(buffer))) > 0 && text.size() < 4096) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    token = Trimmed(std::move(text));
    if (!ok || n < 0 || token.empty()) {
      error = "the token file " + file.string() + " cannot be read or is empty";
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    error = "the token file " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  std::array<unsigned char, kTokenBytes> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    error = "no random bytes for the token";
    return false;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  token.clear();
  // Each random byte becomes two lowercase hex characters, so the 32 bytes give a 64-character
  // token.
  for (const unsigned char byte : random) {
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 15]);
  }
  // O_EXCL fails if another process made the file since the open above, so an existing token is
  // never overwritten.
  const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    error = "the token file " + file.string() + " cannot be made: " + std::strerror(errno);
    return false;
  }
  // The token goes to disk with a newline, which Trimmed removes on the next load.
  const bool written = WriteAll(out, token + "\n") && ::fsync(out) == 0;
  ::close(out);
  if (!written) {
    error = "the token file " + file.string() + " cannot be written";
    return false;
  }
  return true;
}

}  // namespace trevik
