#include "base/release_signature.h"

#include <sodium.h>

#include <fstream>
#include <vector>

namespace trevik {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool SodiumReady() {
  return sodium_init() >= 0;
}

std::string_view WithoutLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.back() == '\r') {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string HexText(const unsigned char* bytes, std::size_t size) {
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0f];
  }
  return text;
}

bool ParseHex(std::string_view hex, unsigned char* bytes, std::size_t size) {
  if (hex.size() != size * 2) {
    return false;
  }
  for (std::size_t i = 0; i < size; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return true;
}

bool ParseReleasePublicKey(std::string_view hex, ReleasePublicKey& key) {
  return ParseHex(hex, key.data(), key.size());
}

bool Sha256OfFile(const std::string& path, std::string& hex) {
  hex.clear();
  if (!SodiumReady()) {
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> block(65536);
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    const std::streamsize count = file.gcount();
    if (count > 0) {
      crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                static_cast<unsigned long long>(count));
    }
  }
  if (file.bad()) {
    return false;
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  hex = HexText(digest, sizeof digest);
  return true;
}

std::string DigestFileText(std::string_view digest_hex, std::string_view name) {
  return std::string(digest_hex) + "  " + std::string(name) + "\n";
}

bool ParseDigestFile(std::string_view text, std::string& digest_hex, std::string& name) {
  digest_hex.clear();
  name.clear();
  if (text.empty() || text.back() != '\n') {
    return false;
  }
  text.remove_suffix(1);
  if (text.size() < 67 || text.substr(64, 2) != "  " || text.find('\n') != std::string_view::npos) {
    return false;
  }
  unsigned char digest[32];
  if (!ParseHex(text.substr(0, 64), digest, sizeof digest)) {
    return false;
  }
  digest_hex = HexText(digest, sizeof digest);
  name = std::string(text.substr(66));
  return true;
}

bool SignatureMatches(std::string_view message, std::string_view signature_file,
                      const ReleasePublicKey& key) {
  if (!SodiumReady()) {
    return false;
  }
  unsigned char signature[crypto_sign_BYTES];
  if (!ParseHex(WithoutLineEnd(signature_file), signature, sizeof signature)) {
    return false;
  }
  return crypto_sign_verify_detached(signature,
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

ReleaseCheck CheckReleaseFile(const std::string& path, std::string_view digest_file,
                              std::string_view signature_file, std::string_view expected_name,
                              std::string_view public_key_hex) {
  ReleasePublicKey key{};
  if (!ParseReleasePublicKey(public_key_hex, key)) {
    return ReleaseCheck::kNoKey;
  }
  if (!SignatureMatches(digest_file, signature_file, key)) {
    return ReleaseCheck::kBadSignature;
  }
  std::string published_digest;
  std::string name;
  if (!ParseDigestFile(digest_file, published_digest, name)) {
    return ReleaseCheck::kBadDigestFile;
  }
  if (name != expected_name) {
    return ReleaseCheck::kWrongName;
  }
  std::string digest;
  if (!Sha256OfFile(path, digest)) {
    return ReleaseCheck::kUnreadable;
  }
  return digest == published_digest ? ReleaseCheck::kAccepted : ReleaseCheck::kDigestMismatch;
}

const char* ReleaseCheckText(ReleaseCheck check) {
  switch (check) {
    case ReleaseCheck::kAccepted:
      return "accepted";
    case ReleaseCheck::kNoKey:
      return "no release key is built in";
    case ReleaseCheck::kBadSignature:
      return "the digest file is not signed by the release key";
    case ReleaseCheck::kBadDigestFile:
      return "the digest file is malformed";
    case ReleaseCheck::kWrongName:
      return "the digest file is for another program";
    case ReleaseCheck::kUnreadable:
      return "the program file cannot be read";
    case ReleaseCheck::kDigestMismatch:
      return "the program file does not match its published digest";
  }
  return "unknown";
}

}  // namespace trevik
