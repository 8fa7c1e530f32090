/*
 * Builds the engine's default strategy settings from the setting catalogue and converts a few
 * values between their stored and in-memory forms. The constructor runs ApplyDefaults over the
 * catalogue's three key groups. It collects the four trading-window keys into a local array and
 * turns them into "HHMM" texts, then derives the fee ratio from the fee defaults already written.
 * The free helpers format and parse those window texts, compute the fee ratio, and copy an
 * administrator password under a character limit.
 */
#include "persistence/strategy_settings.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "base/leading_number.h"
#include "persistence/settings_catalogue.h"

namespace trevik {
namespace {

// Writes each key's catalogue default into its holder. Forced-on keys get their default here like
// plain integers. Window parts go to window[0..3] in the order start hour, start minute, end hour,
// end minute, which is the order the constructor reads them in.
template <std::size_t N>
void ApplyDefaults(std::span<const SettingKey, N> keys, StrategySettings& settings,
                   std::int32_t (&window)[4]) {
  for (const SettingKey& key : keys) {
    switch (key.holder) {
      case SettingHolder::kInteger:
      case SettingHolder::kForcedOn:
        settings.*key.member = key.default_value;
        break;
      case SettingHolder::kWindowStartHour:
        window[0] = key.default_value;
        break;
      case SettingHolder::kWindowStartMinute:
        window[1] = key.default_value;
        break;
      case SettingHolder::kWindowEndHour:
        window[2] = key.default_value;
        break;
      case SettingHolder::kWindowEndMinute:
        window[3] = key.default_value;
        break;
      case SettingHolder::kPrice:
        // The price key's default is an integer, so it is widened to double here.
        settings.manual_losscut = static_cast<double>(key.default_value);
        break;
    }
  }
}

std::int32_t LeadingIntegerOf(const char* first, std::size_t count) {
  // strnlen bounds the view to count bytes, so a field without a terminator is never read past
  // count.
  return LeadingInteger(std::string_view(first, strnlen(first, count)));
}

}  // namespace

StrategySettings::StrategySettings() {
  std::int32_t window[4] = {};
  // The defaults must be in place before the lines below, which read the window parts and
  // fee_sale/fee_org.
  ApplyDefaults(IndicatorGroupKeys(), *this, window);
  ApplyDefaults(StrategyGroupKeys(), *this, window);
  ApplyDefaults(UnsavedKeys(), *this, window);
  FormatWindowText(window[0], window[1], timer1_start_time);
  FormatWindowText(window[2], window[3], timer1_end_time);
  // Example: fee_sale 250 and fee_org 500 give 0.5.
  fee_ratio = FeeRatio(fee_sale, fee_org);
  // This switch has no key, so no catalogue default reaches it; it starts on.
  base_fourth_line_use = 1;
  loaded = false;
}

double FeeRatio(std::int32_t fee_sale, std::int32_t fee_org) {
  if (fee_org <= 0) {
    // Example: fee_org 0 gives 1.0 instead of dividing by zero.
    return 1.0;
  }
  return static_cast<double>(fee_sale) / static_cast<double>(fee_org);
}

void FormatWindowText(std::int32_t hour, std::int32_t minute, char (&out)[5]) {
  // Out-of-range values can make the text longer than four characters; keep the first four.
  std::array<char, 32> buffer{};
  // Example: hour 9 and minute 5 give "0905". Hour 123 and minute 5 give "12305", which is cut to
  // "1230".
  std::snprintf(buffer.data(), buffer.size(), "%02d%02d", hour, minute);
  std::memcpy(out, buffer.data(), 4);
  out[4] = '\0';
}

std::int32_t WindowTextHour(const char (&text)[5]) {
  return LeadingIntegerOf(text, 2);
}

std::int32_t WindowTextMinute(const char (&text)[5]) {
  // With fewer than two characters, text + 2 would point past the terminator, so the minute reads
  // as 0.
  if (strnlen(text, 4) < 2) {
    return 0;
  }
  return LeadingIntegerOf(text + 2, 2);
}

std::size_t SetAdminPasswordText(StrategySettings& settings, std::string_view text) {
  const auto is_continuation = [&text](std::size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U;
  };
  std::size_t kept_bytes = 0;
  // The loop stops at the character limit or at the end of the text. Each pass advances kept_bytes
  // past one lead byte and its continuation bytes.
  for (std::size_t characters = 0; characters < kAdminPasswordMaxChars && kept_bytes < text.size();
       ++characters) {
    std::size_t next = kept_bytes + 1;
    while (next < text.size() && is_continuation(next)) {
      ++next;
    }
    // If the character would end at or beyond the capacity, no byte would be left for the
    // terminator.
    if (next >= kAdminPasswordCapacity) {
      break;  // a malformed overlong character: drop it whole rather than overrun
    }
    kept_bytes = next;
  }
  if (kept_bytes > 0) {
    std::memcpy(settings.admin_password, text.data(), kept_bytes);
  }
  settings.admin_password[kept_bytes] = '\0';
  return kept_bytes;
}

}  // namespace trevik
