/*
 * Looks up the engine's item slots for the request windows and carries texts to and from the
 * control: CP949 conversion both ways, blank trimming, digit checks and side codes. Lookups trim
 * blanks from both sides before comparing, and a conversion that fails falls back to the text as
 * given.
 */
#include "broker/control/link_context.h"

#include <functional>
#include <unordered_map>

#include "base/text_encoding.h"

namespace trevik {

// The engine's count is clamped into 0..kItemSlotCount so loops over slots stay inside the slots
// array; a count of -1 gives 0.
int LinkContext::slots_in_use() const {
  const std::int32_t count = engine->items_in_use();
  if (count < 0) {
    return 0;
  }
  return count > kItemSlotCount ? kItemSlotCount : static_cast<int>(count);
}

int LinkContext::FindSlot(std::string_view code) const {
  // Every slot in use is searched, not only the first; an empty or all-blank code matches nothing.
  const std::string_view wanted = TrimAnswerBlanks(code);
  if (wanted.empty()) {
    return -1;
  }
  for (int i = 0; i < slots_in_use(); ++i) {
    if (TrimAnswerBlanks(engine->slot(i).identity.item_code) == wanted) {
      return i;
    }
  }
  return -1;
}

int LinkContext::SlotOfRequestName(std::string_view request_name) const {
  const std::string_view name = TrimAnswerBlanks(request_name);
  // Only one or two decimal digits count, as BeginOrder writes them: " 7 " or "07" give 7, while
  // "123" or "a1" give -1, and 7 is still -1 unless more than seven slots are in use.
  if (name.empty() || name.size() > 2) {
    return -1;
  }
  int value = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') {
      return -1;
    }
    value = value * 10 + (c - '0');
  }
  return value < slots_in_use() ? value : -1;
}

namespace {

// With std::equal_to<>, this transparent hash lets the cache be searched with a string_view
// without building a std::string key.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

}  // namespace

const std::string& ControlText(std::string_view utf8) {
  // Each thread has its own cache, so it takes no lock, and entries are never removed; references
  // into an unordered_map survive rehashing, so a returned text stays valid while the thread
  // lives.
  thread_local std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> cache;
  const auto found = cache.find(utf8);
  if (found != cache.end()) {
    return found->second;
  }
  std::string converted;
  if (!Utf8ToCp949(utf8, converted)) {
    converted.assign(utf8);
  }
  return cache.emplace(std::string(utf8), std::move(converted)).first->second;
}

std::string ControlValue(std::string_view utf8) {
  // Any byte of 0x80 or above means conversion is needed; pure ASCII is copied without calling the
  // converter.
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      std::string converted;
      return Utf8ToCp949(utf8, converted) ? converted : std::string(utf8);
    }
  }
  return std::string(utf8);
}

std::string FromControl(std::string_view cp949) {
  std::string utf8;
  if (!Cp949ToUtf8(cp949, utf8)) {
    utf8.assign(cp949);
  }
  return utf8;
}

std::string_view TrimAnswerBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsExactDigits(std::string_view text, std::size_t count) {
  const std::string_view trimmed = TrimAnswerBlanks(text);
  if (trimmed.size() != count) {
    return false;
  }
  for (const char c : trimmed) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

std::int32_t AnswerSide(std::string_view text) {
  const std::string_view side = TrimAnswerBlanks(text);
  if (side == "1") {
    return kSideBuy;
  }
  if (side == "2") {
    return kSideSell;
  }
  return kSideNone;
}

std::int32_t NoticeSide(std::string_view text) {
  const std::string_view side = TrimAnswerBlanks(text);
  if (side == "2") {
    return kSideSell;
  }
  if (side == "1") {
    return kSideBuy;
  }
  return kSideNone;
}

}  // namespace trevik
