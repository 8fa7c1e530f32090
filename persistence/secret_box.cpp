/*
 * Seals short secrets with libsodium's secretbox under a 32-byte key kept in a file, and opens
 * them again. LoadKey runs lazily on the first Protect, Open or KeyUsable. It reads the key file,
 * creates the file only when it does not exist, and caches success in key_loaded_. Protect puts a
 * random nonce before the ciphertext, base64-encodes the result and adds the "tvs1:" prefix. Open
 * reverses those steps and gives an empty string on any failure.
 */
#include "persistence/secret_box.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/home_folder.h"

namespace trevik {

namespace {

constexpr std::string_view kStoredPrefix = "tvs1:";
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacSize = crypto_secretbox_MACBYTES;
constexpr int kBase64Variant = sodium_base64_VARIANT_ORIGINAL;

static_assert(kKeySize == 32, "the key buffer holds a secretbox key");

// The function-local static runs sodium_init once. A negative result makes every LoadKey fail.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Only kMissing leads to creating a key. kRefused covers every other failure, and LoadKey never
// repairs or replaces it.
enum class KeyFileState { kLoaded, kMissing, kRefused };

// Reads exactly `size` bytes; false on a short file or an error.
bool ReadExactly(int fd, unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  // After the expected bytes, one more read must hit end of file, so a file that grew after fstat
  // is refused too.
  unsigned char extra = 0;
  return ::read(fd, &extra, 1) == 0;
}

bool WriteExactly(int fd, const unsigned char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, buffer + done, size - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

KeyFileState ReadKey(const std::filesystem::path& key_file, unsigned char* key) {
  // O_NOFOLLOW makes open fail on a symbolic link. That error is not ENOENT, so a link ends as
  // kRefused.
  const int fd = ::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT ? KeyFileState::kMissing : KeyFileState::kRefused;
  }
  struct stat info {};
  // The checks use fstat on the open descriptor, so they describe the very file that is then read.
  const bool acceptable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                          info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 &&
                          info.st_size == static_cast<off_t>(kKeySize);
  const bool read_ok = acceptable && ReadExactly(fd, key, kKeySize);
  ::close(fd);
  if (!read_ok) {
    // A refused key is wiped so that no partly read bytes stay in the buffer.
    sodium_memzero(key, kKeySize);
    return KeyFileState::kRefused;
  }
  return KeyFileState::kLoaded;
}

// Writes a fresh key beside the final name and links it into place, so the key file is never
// seen half written and an existing one is never replaced.
bool CreateKey(const std::filesystem::path& key_file) {
  std::string error_text;
  if (!CreateFolderPath(key_file.parent_path().string(), error_text)) {
    return false;
  }
  // mkstemp replaces the six X characters with a unique suffix and creates the file exclusively.
  std::string temp_name = key_file.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp_name.data());
  if (fd < 0) {
    return false;
  }
  unsigned char key[kKeySize];
  crypto_secretbox_keygen(key);
  const bool written =
      ::fchmod(fd, 0600) == 0 && WriteExactly(fd, key, kKeySize) && ::fsync(fd) == 0;
  sodium_memzero(key, kKeySize);
  ::close(fd);
  bool linked = false;
  if (written) {
    // EEXIST means another process linked a key first. That counts as success, and LoadKey then
    // reads whichever key is in place. The temporary name is unlinked in every case.
    linked = ::link(temp_name.c_str(), key_file.c_str()) == 0 || errno == EEXIST;
  }
  ::unlink(temp_name.c_str());
  return linked;
}

}  // namespace

// Example: XDG_CONFIG_HOME=/x/cfg gives /x/cfg/trevik/secret.key. A relative value such as cfg is
// ignored and HOME is used instead.
std::filesystem::path SecretBox::DefaultKeyFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path folder;
  if (config != nullptr && std::filesystem::path(config).is_absolute()) {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
      return {};
    }
    folder = std::filesystem::path(home) / ".config";
  }
  return folder / "trevik" / "secret.key";
}

SecretBox::SecretBox(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

SecretBox::~SecretBox() {
  sodium_memzero(key_.data(), key_.size());
}

bool SecretBox::LoadKey() {
  if (key_loaded_) {
    return true;
  }
  // An empty key_file_ always fails here. key_loaded_ stays false, so each later call tries again.
  if (key_file_.empty() || !SodiumReady()) {
    return false;
  }
  KeyFileState state = ReadKey(key_file_, key_.data());
  if (state == KeyFileState::kMissing && CreateKey(key_file_)) {
    // A newly created key is read back through the same checks rather than taken as written.
    state = ReadKey(key_file_, key_.data());
  }
  key_loaded_ = state == KeyFileState::kLoaded;
  return key_loaded_;
}

bool SecretBox::Protect(std::string_view clear, std::string& stored) {
  stored.clear();
  if (clear.empty()) {
    return true;
  }
  if (!LoadKey()) {
    return false;
  }
  // The layout is the nonce followed by crypto_secretbox_easy's output, MAC then ciphertext.
  // Example: a 5-byte password gives 24+16+5 = 45 sealed bytes, 60 base64 characters and a
  // 65-character stored text.
  std::vector<unsigned char> sealed(kNonceSize + kMacSize + clear.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, kNonceSize);
  if (crypto_secretbox_easy(sealed.data() + kNonceSize,
                            reinterpret_cast<const unsigned char*>(clear.data()), clear.size(),
                            nonce, key_.data()) != 0) {
    return false;
  }
  std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), kBase64Variant), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(), kBase64Variant);
  // The encoded length includes a terminating zero; cutting at it leaves only the base64
  // characters.
  encoded.resize(encoded.find('\0'));
  stored.reserve(kStoredPrefix.size() + encoded.size());
  stored.append(kStoredPrefix);
  stored.append(encoded);
  return true;
}

std::string SecretBox::Open(std::string_view stored) {
  // The text must be longer than the prefix, so an empty value, the bare prefix or an unprefixed
  // clear text all give empty.
  if (stored.size() <= kStoredPrefix.size() ||
      stored.substr(0, kStoredPrefix.size()) != kStoredPrefix) {
    return {};
  }
  if (!LoadKey()) {
    return {};
  }
  const std::string_view encoded = stored.substr(kStoredPrefix.size());
  // Decoded data is never longer than its base64 text, so a buffer of encoded.size() bytes is
  // enough.
  std::vector<unsigned char> sealed(encoded.size());
  std::size_t sealed_size = 0;
  if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr,
                        &sealed_size, nullptr, kBase64Variant) != 0 ||
      sealed_size < kNonceSize + kMacSize) {
    return {};
  }
  // Example: 45 sealed bytes leave 5 clear bytes.
  const std::size_t clear_size = sealed_size - kNonceSize - kMacSize;
  std::string clear(clear_size, '\0');
  // The MAC is checked before anything is returned. A wrong key or altered text fails and gives
  // empty.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                 sealed.data() + kNonceSize, sealed_size - kNonceSize,
                                 sealed.data(), key_.data()) != 0) {
    return {};
  }
  return clear;
}

}  // namespace trevik
