#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

// A release is described by one signed manifest, "release.txt" beside its programs:
//
//   sequence <number>                  grows with every publication
//   version <a,b,c,d>                  the release's version, carried by every program in it
//   file <name> <size> <sha256 hex>    one line per published program
//
// signed as a whole ("release.txt.sig": 128 hex digits of the Ed25519 signature). The
// signature binds the contents: a program is accepted only when its size and SHA-256 are the
// manifest's and it carries the manifest's version, so neither an older build with the same
// version nor any other file can be passed off as the release.
inline constexpr const char* kManifestName = "release.txt";
inline constexpr const char* kManifestSignatureName = "release.txt.sig";

struct ManifestFile {
  std::string name;  // a base name: letters, digits, ".", "_" and "-", never ".." or "/"
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

struct ReleaseManifest {
  std::uint64_t sequence = 0;
  std::string version;
  std::vector<ManifestFile> files;

  const ManifestFile* Find(std::string_view name) const;
};

// Reads a manifest. False with the reason unless it has one sequence of 1 or more, one
// version text, and at least one file line, each well formed and each name once. Unknown
// lines are refused too: what is signed is exactly what is read.
bool ParseReleaseManifest(std::string_view text, ReleaseManifest& manifest,
                          std::string& error_text);

std::string ReleaseManifestText(const ReleaseManifest& manifest);

// A file name a manifest may carry (it becomes a path in the installation folder).
bool IsManifestFileName(std::string_view name);

// Reads the signed manifest: the signature must be the release key's and the text a
// manifest. False with the reason otherwise (no key built in included).
bool VerifyReleaseManifest(std::string_view text, std::string_view signature_file,
                           std::string_view public_key_hex, ReleaseManifest& manifest,
                           std::string& error_text);

enum class ManifestMatch {
  kMatches,
  kMissing,        // no such file
  kUnreadable,     // cannot be read
  kSizeDiffers,    // another size than the manifest's
  kDigestDiffers,  // same size, other contents
};

// Compares a local file with its manifest line (size first, then SHA-256).
ManifestMatch MatchManifestFile(const std::string& path, const ManifestFile& entry);
const char* ManifestMatchText(ManifestMatch match);

// The manifest line of a local file as it is now.
bool DescribeFile(const std::string& path, std::string_view name, ManifestFile& entry,
                  std::string& error_text);

}  // namespace trevik
