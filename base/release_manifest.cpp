/*
 * Reads, writes and checks the signed release manifest. VerifyReleaseManifest checks the Ed25519
 * signature over the exact text before parsing it, so the parser only ever sees signed bytes.
 * ParseReleaseManifest accepts only sequence, version and file lines with words split at single
 * spaces, and leaves the manifest empty whenever it fails. MatchManifestFile compares an installed
 * file with its entry, first by size and then by SHA-256, while DescribeFile builds an entry from
 * a file for ReleaseManifestText to write in the line format the parser reads.
 */
#include "base/release_manifest.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

#include "base/release_signature.h"
#include "base/text_lines.h"
#include "base/version_marker.h"

namespace trevik {
namespace {

// A seventeenth file line fails the parse.
constexpr std::size_t kMaxFiles = 16;

// Plain decimal digits only, with no sign and no leading zero apart from "0" itself, so each
// number has one spelling: "007" fails and "0" reads 0. from_chars then refuses values beyond 64
// bits.
bool ReadCount(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos ||
      (text.size() > 1 && text.front() == '0')) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// Lower case only, matching the hex Sha256OfFile gives, so MatchManifestFile can compare plain
// strings.
bool IsDigestText(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Splits "a b c" at single blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  }
  return words;
}

}  // namespace

const ManifestFile* ReleaseManifest::Find(std::string_view name) const {
  for (const ManifestFile& file : files) {
    if (file.name == name) {
      return &file;
    }
  }
  return nullptr;
}

bool IsManifestFileName(std::string_view name) {
  // The allowed characters leave out "/", and ".." is refused anywhere, so the name stays one
  // entry in the installation folder.
  if (name.empty() || name.size() > 128 || name == "." ||
      name.find("..") != std::string_view::npos) {
    return false;
  }
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

bool ParseReleaseManifest(std::string_view text, ReleaseManifest& manifest,
                          std::string& error_text) {
  // Cleared first so a failed parse hands back an empty manifest, as fail does again.
  manifest = ReleaseManifest{};
  bool have_sequence = false;
  bool have_version = false;
  int line_number = 0;
  std::string_view rest = text;
  const auto fail = [&](const std::string& why) {
    error_text = "release manifest line " + std::to_string(line_number) + ": " + why;
    manifest = ReleaseManifest{};
    return false;
  };
  while (!rest.empty()) {
    const std::string_view line = TakeLine(rest);
    ++line_number;
    // Blank lines are skipped but still counted, so reported line numbers match the text.
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string_view> words = Words(line);
    // The line is not empty, so words[0] exists. Keyword and word count must both match: "sequence
    // 1 2" falls through to the refusal.
    if (words[0] == "sequence" && words.size() == 2) {
      if (have_sequence || !ReadCount(words[1], manifest.sequence) || manifest.sequence == 0) {
        return fail("one sequence of 1 or more");
      }
      have_sequence = true;
    } else if (words[0] == "version" && words.size() == 2) {
      if (have_version || !IsVersionText(words[1])) {
        return fail("one version text a,b,c,d");
      }
      manifest.version = std::string(words[1]);
      have_version = true;
    } else if (words[0] == "file" && words.size() == 4) {
      ManifestFile file;
      file.name = std::string(words[1]);
      // A name already in the list is refused, so Find returns at most one entry per name.
      if (!IsManifestFileName(file.name) || manifest.Find(file.name) != nullptr) {
        return fail("a file name once, without \"/\" or \"..\"");
      }
      if (!ReadCount(words[2], file.size) || !IsDigestText(words[3])) {
        return fail("a file's size and 64 lower-case hex digits of its SHA-256");
      }
      // Checked after the line is otherwise valid, so a seventeenth good line reports too many
      // files.
      if (manifest.files.size() == kMaxFiles) {
        return fail("too many files");
      }
      file.sha256 = std::string(words[3]);
      manifest.files.push_back(std::move(file));
    } else {
      return fail("not a sequence, version or file line");
    }
  }
  // Empty text, or text of blank lines alone, ends here.
  if (!have_sequence || !have_version || manifest.files.empty()) {
    error_text = "the release manifest does not give its sequence, version and files";
    manifest = ReleaseManifest{};
    return false;
  }
  return true;
}

std::string ReleaseManifestText(const ReleaseManifest& manifest) {
  std::string text =
      "sequence " + std::to_string(manifest.sequence) + "\nversion " + manifest.version + "\n";
  for (const ManifestFile& file : manifest.files) {
    text += "file " + file.name + " " + std::to_string(file.size) + " " + file.sha256 + "\n";
  }
  return text;
}

bool VerifyReleaseManifest(std::string_view text, std::string_view signature_file,
                           std::string_view public_key_hex, ReleaseManifest& manifest,
                           std::string& error_text) {
  manifest = ReleaseManifest{};
  // An empty or malformed key text fails parsing, so no manifest is accepted without a key.
  ReleasePublicKey key{};
  if (!ParseReleasePublicKey(public_key_hex, key)) {
    error_text = "no release key is built in";
    return false;
  }
  if (!SignatureMatches(text, signature_file, key)) {
    error_text = "the release manifest is not signed by the release key";
    return false;
  }
  // Parsed only once the signature matches.
  return ParseReleaseManifest(text, manifest, error_text);
}

ManifestMatch MatchManifestFile(const std::string& path, const ManifestFile& entry) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    // Only ENOENT counts as missing; any other stat failure reads as unreadable.
    return errno == ENOENT ? ManifestMatch::kMissing : ManifestMatch::kUnreadable;
  }
  // Directories and other non-regular files cannot match.
  if (!S_ISREG(status.st_mode)) {
    return ManifestMatch::kUnreadable;
  }
  // Size first, so a file of another size is never hashed.
  if (static_cast<std::uint64_t>(status.st_size) != entry.size) {
    return ManifestMatch::kSizeDiffers;
  }
  std::string digest;
  if (!Sha256OfFile(path, digest)) {
    return ManifestMatch::kUnreadable;
  }
  return digest == entry.sha256 ? ManifestMatch::kMatches : ManifestMatch::kDigestDiffers;
}

const char* ManifestMatchText(ManifestMatch match) {
  switch (match) {
    case ManifestMatch::kMatches:
      return "matches the release manifest";
    case ManifestMatch::kMissing:
      return "is missing";
    case ManifestMatch::kUnreadable:
      return "cannot be read";
    case ManifestMatch::kSizeDiffers:
      return "differs in size from the release manifest";
    case ManifestMatch::kDigestDiffers:
      return "differs in contents from the release manifest";
  }
  // Reached only for a value outside the enum.
  return "";
}

bool DescribeFile(const std::string& path, std::string_view name, ManifestFile& entry,
                  std::string& error_text) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      !Sha256OfFile(path, entry.sha256)) {
    error_text = "cannot read " + path;
    return false;
  }
  entry.name = std::string(name);
  entry.size = static_cast<std::uint64_t>(status.st_size);
  return true;
}

}  // namespace trevik
