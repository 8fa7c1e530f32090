#pragma once

#include <array>
#include <string>
#include <string_view>

namespace trevik {

// Releases are signed with Ed25519: a signature file holds the 128 hex digits of the
// signature of a whole text (the release manifest, base/release_manifest.h) and an optional
// line end, checked against the release key built into the installed programs.

using ReleasePublicKey = std::array<unsigned char, 32>;

// Reads 64 hex digits. False for anything else (an empty text included: no key, nothing
// is accepted).
bool ParseReleasePublicKey(std::string_view hex, ReleasePublicKey& key);

std::string HexText(const unsigned char* bytes, std::size_t size);
bool ParseHex(std::string_view hex, unsigned char* bytes, std::size_t size);

// The SHA-256 of a file in lower-case hex; false when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex);

// True when the signature file holds a valid Ed25519 signature of the message by the key.
bool SignatureMatches(std::string_view message, std::string_view signature_file,
                      const ReleasePublicKey& key);

}  // namespace trevik
