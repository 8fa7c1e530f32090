/*
 * Text helpers for the simulated brokerage: UTF-8 to CP949 conversion (cached for field names and
 * feed names), fixed-decimal and whole-number writing, and plain-decimal reading. The numbers go
 * through to_chars and from_chars, so the locale never affects them.
 */
#include "sim/brokerage/sim_texts.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <system_error>

#include "base/text_encoding.h"
#include "sim/products.h"

namespace trevik {

std::string Cp949(std::string_view utf8) {
  std::string text;
  Utf8ToCp949(utf8, text);
  return text;
}

const std::string& Cp949Name(std::string_view utf8) {
  // Map nodes never move, so each cached name's reference stays valid for the thread's life.
  // less<> lets a string_view be looked up without building a string.
  thread_local std::map<std::string, std::string, std::less<>> names;
  const auto found = names.find(utf8);
  if (found != names.end()) {
    return found->second;
  }
  return names.emplace(std::string(utf8), Cp949(utf8)).first->second;
}

const SimFeedNames& SimFeeds() {
  static const SimFeedNames names{Cp949("해외선물시세"), Cp949("해외선물호가")};
  return names;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return error == std::errc{} ? std::string(text, end) : std::string("0");
}

std::string Whole(std::int64_t value) {
  return std::to_string(value);
}

bool ParseDecimal(std::string_view text, double& value) {
  text = TrimBlanks(text);
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  // The whole trimmed text must be consumed, and infinities are refused. " 1.5 " parses; "1.5x"
  // fails because ptr stops before end.
  return error == std::errc{} && ptr == end && std::isfinite(value);
}

}  // namespace trevik
