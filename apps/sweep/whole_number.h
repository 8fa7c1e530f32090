#pragma once

#include <charconv>
#include <string_view>

namespace trevik {

// The whole text is one decimal number of the type (no blank, no "+", nothing after it).
template <typename Number>
bool ReadWholeNumber(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return !text.empty() && failure == std::errc() && stop == end;
}

}  // namespace trevik
