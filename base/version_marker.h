#pragma once

#include <string>
#include <string_view>

namespace trevik {

// Every program carries its version in its own file, so the launcher compares versions
// without running a program. The marker is the text kVersionMarkerPrefix followed by the
// version text "%d,%d,%d,%d" (major, minor, build, revision, each 0 to 65535) and a byte that
// is neither a digit nor a comma. The build writes it (cmake/ReleaseParts.cmake).
inline constexpr std::string_view kVersionMarkerPrefix = "TREVIK_FILE_VERSION=";

// True for exactly four decimal numbers 0..65535 joined by ",", written as "%d" writes them
// (no sign, no blank, no leading zero).
bool IsVersionText(std::string_view text);

// The version text of the first valid marker in the file; empty when the file is missing,
// cannot be read or carries no valid marker. The file is only read, never run.
std::string ReadVersionText(const std::string& path);

// The same for bytes already in memory.
std::string FindVersionText(std::string_view bytes);

// Programs that take part in updates also carry the release key they were built with, so a
// publisher can check that what it signs will accept its signature: kReleaseKeyMarkerPrefix
// followed by the key's 64 hex digits, or by "none" for a build without a key.
inline constexpr std::string_view kReleaseKeyMarkerPrefix = "TREVIK_RELEASE_KEY=";
inline constexpr std::string_view kNoReleaseKeyText = "none";

enum class KeyMarker { kAbsent, kNoKey, kKey };

// The key marker in a program's bytes; `key_hex` gets the 64 digits for kKey.
KeyMarker FindReleaseKeyMarker(std::string_view bytes, std::string& key_hex);
KeyMarker ReadReleaseKeyMarker(const std::string& path, std::string& key_hex);

}  // namespace trevik
