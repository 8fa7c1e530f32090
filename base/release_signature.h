#pragma once

#include <array>
#include <string>
#include <string_view>

namespace trevik {

// A published program is accompanied by two small files beside it:
// - the digest file NAME.sha256: "<64 lower-case hex digits of the SHA-256>  NAME\n";
// - the signature file NAME.sha256.sig: 128 hex digits of the Ed25519 signature of the whole
//   digest file, and an optional line end.
// A program is accepted only when the signature matches the release key built into the
// installed programs, the digest file names the expected program, and the file's digest
// matches. The release list (release.txt) is signed the same way.

using ReleasePublicKey = std::array<unsigned char, 32>;

// Reads 64 hex digits. False for anything else (an empty text included: no key, nothing
// is accepted).
bool ParseReleasePublicKey(std::string_view hex, ReleasePublicKey& key);

std::string HexText(const unsigned char* bytes, std::size_t size);
bool ParseHex(std::string_view hex, unsigned char* bytes, std::size_t size);

// The SHA-256 of a file in lower-case hex; false when it cannot be read.
bool Sha256OfFile(const std::string& path, std::string& hex);

// "<hex>  <name>\n".
std::string DigestFileText(std::string_view digest_hex, std::string_view name);

// Splits a digest file; false unless it is exactly one line of the form above.
bool ParseDigestFile(std::string_view text, std::string& digest_hex, std::string& name);

// True when the signature file holds a valid Ed25519 signature of the message by the key.
bool SignatureMatches(std::string_view message, std::string_view signature_file,
                      const ReleasePublicKey& key);

enum class ReleaseCheck {
  kAccepted,
  kNoKey,           // no valid release key is built in
  kBadSignature,    // the digest file is not signed by the release key
  kBadDigestFile,   // the digest file is not one well-formed line
  kWrongName,       // the digest file is for another program
  kUnreadable,      // the program file cannot be read
  kDigestMismatch,  // the program file is not the one published
};

// Checks a downloaded or waiting program file against its digest and signature files.
ReleaseCheck CheckReleaseFile(const std::string& path, std::string_view digest_file,
                              std::string_view signature_file, std::string_view expected_name,
                              std::string_view public_key_hex);

const char* ReleaseCheckText(ReleaseCheck check);

}  // namespace trevik
