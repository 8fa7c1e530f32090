/*
 * Scans a program's bytes for two embedded markers. After kVersionMarkerPrefix it looks for a
 * version text of four comma-separated numbers; after kReleaseKeyMarkerPrefix it looks for
 * kNoReleaseKeyText or 64 hex digits. Each search tries each occurrence of its prefix in turn and
 * takes the first that qualifies. ReadVersionText and ReadReleaseKeyMarker load the whole file
 * first, giving an empty text or kAbsent when it cannot be read.
 */
#include "base/version_marker.h"

#include <fstream>
#include <vector>

namespace trevik {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Four fields of up to five digits plus three commas.
constexpr std::size_t kLongestVersionText = 4 * 5 + 3;

}  // namespace

// '1,0,12,345' passes; '1,02,3,4' and '1,2,3' do not.
bool IsVersionText(std::string_view text) {
  int fields = 0;
  std::size_t position = 0;
  while (true) {
    const std::size_t end = text.find(',', position);
    const std::string_view field = text.substr(
        position, end == std::string_view::npos ? std::string_view::npos : end - position);
    if (field.empty() || field.size() > 5 || (field.size() > 1 && field.front() == '0')) {
      return false;
    }
    long value = 0;
    for (char c : field) {
      if (!IsDigit(c)) {
        return false;
      }
      value = value * 10 + (c - '0');
    }
    if (value > 65535) {
      return false;
    }
    ++fields;
    if (end == std::string_view::npos) {
      break;
    }
    position = end + 1;
  }
  return fields == 4;
}

std::string FindVersionText(std::string_view bytes) {
  std::size_t position = 0;
  while ((position = bytes.find(kVersionMarkerPrefix, position)) != std::string_view::npos) {
    const std::size_t start = position + kVersionMarkerPrefix.size();
    std::size_t end = start;
    // The scan may take one byte past 23, so a longer run fails IsVersionText rather than being
    // cut to a valid start.
    while (end < bytes.size() && end - start <= kLongestVersionText &&
           (IsDigit(bytes[end]) || bytes[end] == ',')) {
      ++end;
    }
    const std::string_view text = bytes.substr(start, end - start);
    // Some byte must follow the run, so a text cut off by the end of the data is not taken.
    if (end < bytes.size() && IsVersionText(text)) {
      return std::string(text);
    }
    position = start;
  }
  return {};
}

namespace {

// End of file sets failbit on the last read, so only badbit counts as failure; the partial last
// block is still appended.
bool ReadWholeProgram(const std::string& path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return false;
  }
  std::vector<char> block(65536);
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    bytes.append(block.data(), static_cast<std::size_t>(file.gcount()));
  }
  return !file.bad();
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string ReadVersionText(const std::string& path) {
  std::string bytes;
  return ReadWholeProgram(path, bytes) ? FindVersionText(bytes) : std::string();
}

KeyMarker FindReleaseKeyMarker(std::string_view bytes, std::string& key_hex) {
  key_hex.clear();
  std::size_t position = 0;
  while ((position = bytes.find(kReleaseKeyMarkerPrefix, position)) != std::string_view::npos) {
    const std::string_view rest = bytes.substr(position + kReleaseKeyMarkerPrefix.size());
    // The no-key text counts only when the next byte is neither a hex digit nor a lowercase
    // letter, so it is not the start of a longer word.
    if (rest.size() > kNoReleaseKeyText.size() && rest.starts_with(kNoReleaseKeyText) &&
        !IsHexDigit(rest[kNoReleaseKeyText.size()]) &&
        !(rest[kNoReleaseKeyText.size()] >= 'a' && rest[kNoReleaseKeyText.size()] <= 'z')) {
      return KeyMarker::kNoKey;
    }
    std::size_t digits = 0;
    // Counting may reach 65, so only a run of exactly 64 hex digits followed by another byte
    // yields a key.
    while (digits < rest.size() && digits <= 64 && IsHexDigit(rest[digits])) {
      ++digits;
    }
    if (digits == 64 && rest.size() > 64) {
      key_hex = std::string(rest.substr(0, 64));
      return KeyMarker::kKey;
    }
    position += kReleaseKeyMarkerPrefix.size();
  }
  return KeyMarker::kAbsent;
}

KeyMarker ReadReleaseKeyMarker(const std::string& path, std::string& key_hex) {
  key_hex.clear();
  std::string bytes;
  return ReadWholeProgram(path, bytes) ? FindReleaseKeyMarker(bytes, key_hex) : KeyMarker::kAbsent;
}

}  // namespace trevik
