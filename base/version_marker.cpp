#include "base/version_marker.h"

#include <fstream>
#include <vector>

namespace trevik {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::size_t kLongestVersionText = 4 * 5 + 3;

}  // namespace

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
    while (end < bytes.size() && end - start <= kLongestVersionText &&
           (IsDigit(bytes[end]) || bytes[end] == ',')) {
      ++end;
    }
    const std::string_view text = bytes.substr(start, end - start);
    if (end < bytes.size() && IsVersionText(text)) {
      return std::string(text);
    }
    position = start;
  }
  return {};
}

std::string ReadVersionText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return {};
  }
  std::string bytes;
  std::vector<char> block(65536);
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    bytes.append(block.data(), static_cast<std::size_t>(file.gcount()));
  }
  if (file.bad()) {
    return {};
  }
  return FindVersionText(bytes);
}

}  // namespace trevik
