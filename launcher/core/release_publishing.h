#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/release_manifest.h"

namespace trevik {

// The publisher's side of verified updates. The secret key never leaves the publisher's
// machine; the public key goes into the build (TREVIK_RELEASE_PUBLIC_KEY).

// A new Ed25519 key pair as hex texts (secret 128 digits, public 64 digits).
bool GenerateReleaseKeyPair(std::string& secret_hex, std::string& public_hex);

// The public key (64 hex digits) belonging to a secret key.
bool PublicKeyOfSecret(const std::string& secret_hex, std::string& public_hex);

// The signature file text (128 hex digits and a line end) of a message.
bool SignReleaseText(const std::string& message, const std::string& secret_hex,
                     std::string& signature_file);

// Signs the manifest and writes release.txt.sig, then release.txt, into the folder.
bool WriteSignedManifest(const std::string& folder, const ReleaseManifest& manifest,
                         const std::string& secret_hex, std::string& error_text);

// The sequence for the next manifest written into the folder: above the one of the manifest
// already there (when there is one), and at least `now_seconds` (seconds since 1970, so
// manifests published from different folders keep growing too).
std::uint64_t NextReleaseSequence(const std::string& folder, std::uint64_t now_seconds);

struct ReleaseProgram {
  std::string name;  // the name it is published and installed under
  std::string path;  // the built file
};

// Publishes a release into `out_folder`. Everything is checked before anything is written:
// each program carries a version marker, all the same version; each carries the release key
// marker of the key that signs (a program built without it, or with another key, would
// refuse its own updates); the sequence is above the one already published; and a version
// already published there is never published again with other contents. Then the programs
// are copied in (mode 0755) and the signed manifest is written last, so a folder is never
// left with a manifest that names files not yet there. Upload in the same order: the
// programs first, then release.txt.sig and release.txt.
bool PublishRelease(const std::string& out_folder, const std::vector<ReleaseProgram>& programs,
                    std::uint64_t sequence, const std::string& secret_hex,
                    ReleaseManifest& published, std::string& error_text);

}  // namespace trevik
