#pragma once

#include <string_view>

namespace trevik {

// Cuts the first line off `rest` and returns it without its "\n" and a "\r" before that (the
// last line needs no "\n"). Read a text with `while (!rest.empty()) { line = TakeLine(rest); }`.
inline std::string_view TakeLine(std::string_view& rest) {
  const std::size_t newline = rest.find('\n');
  std::string_view line = rest.substr(0, newline);
  rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace trevik
