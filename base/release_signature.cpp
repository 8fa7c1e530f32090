/*
 * Hex conversion, file SHA-256 and Ed25519 signature checks, built on libsodium. Each call that
 * uses libsodium first makes sure sodium_init succeeded. Hex output is always lower case; hex
 * input accepts either case.
 */
#include "base/release_signature.h"

#include <sodium.h>

#include <fstream>
#include <vector>

namespace trevik {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// -1 marks a character that is not a hex digit, which ParseHex refuses.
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
  // sodium_init gives 1 when already done and -1 on failure, so repeated calls pass.
  return sodium_init() >= 0;
}

// Strips at most one "\n" and then one "\r", so a signature ending in "\r\n" or "\n" passes; any
// other surrounding character fails ParseHex.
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
    // High nibble first: byte 0xa3 gives "a3".
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0f];
  }
  return text;
}

bool ParseHex(std::string_view hex, unsigned char* bytes, std::size_t size) {
  // Exactly two digits per byte: a 32-byte key needs 64.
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
  // Cleared first so a failure leaves it empty.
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
  // End of file sets failbit, not badbit, so only bad() means a read error; the last short block
  // was counted through gcount.
  if (file.bad()) {
    return false;
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  hex = HexText(digest, sizeof digest);
  return true;
}

bool SignatureMatches(std::string_view message, std::string_view signature_file,
                      const ReleasePublicKey& key) {
  if (!SodiumReady()) {
    return false;
  }
  unsigned char signature[crypto_sign_BYTES];
  // crypto_sign_BYTES is 64, so 128 hex digits.
  if (!ParseHex(WithoutLineEnd(signature_file), signature, sizeof signature)) {
    return false;
  }
  // 0 only when the signature is the key's over exactly these message bytes.
  return crypto_sign_verify_detached(signature,
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

}  // namespace trevik
