#pragma once

#include <cstdint>
#include <string>

#include "launcher/core/updater.h"

namespace trevik {

// The publisher's side of verified updates. The secret key never leaves the publisher's
// machine; the public key goes into the build (TREVIK_RELEASE_PUBLIC_KEY).

// A new Ed25519 key pair as hex texts (secret 128 digits, public 64 digits).
bool GenerateReleaseKeyPair(std::string& secret_hex, std::string& public_hex);

// The signature file text (128 hex digits and a line end) of a message.
bool SignReleaseText(const std::string& message, const std::string& secret_hex,
                     std::string& signature_file);

// Writes NAME.sha256 and NAME.sha256.sig beside the program file <folder>/NAME.
bool PublishProgram(const std::string& folder, const std::string& name,
                    const std::string& secret_hex, std::string& error_text);

// The sequence for the next release list written into the folder: above the one of the list
// already there (when there is one), and at least `now_seconds` (seconds since 1970, so
// lists published from different folders keep growing too).
std::uint64_t NextReleaseSequence(const std::string& folder, std::uint64_t now_seconds);

// Writes release.txt and release.txt.sig into the folder. The sequence must be above the
// one of a list already in the folder.
bool PublishReleaseList(const std::string& folder, const UpdateInfo& info,
                        const std::string& secret_hex, std::string& error_text);

// The whole release in the folder, which holds the two programs: their digest and signature
// files and the signed release list. The versions and the sequence are checked before
// anything is written.
bool PublishRelease(const std::string& folder, const UpdateInfo& info,
                    const std::string& secret_hex, std::string& error_text);

}  // namespace trevik
