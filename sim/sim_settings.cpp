/*
 * Turns `key = value` settings into fields of SimOptions. Three sources meet in ApplySimSetting: a
 * single pair, a command-line "KEY=VALUE" text and the lines of sim.conf. Each key has its own
 * reader: a whole or real number checked against a closed range, an on/off switch, a few fixed
 * words, or a password. The text forms split at the first '=' and hand both sides over untrimmed,
 * and ApplySimSetting trims them. Settings apply in the order given, so a later line for the same
 * key overwrites an earlier one.
 */
#include "sim/sim_settings.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <system_error>

#include "base/text_lines.h"
#include "base/whole_file.h"
#include "sim/products.h"

namespace trevik {
namespace {

// Takes only a whole decimal number with nothing before or after it. The range check runs on the
// 64-bit number before the narrowing, so `value` is written only with a number in [low, high].
// Example: "101" against 0..100 fails and leaves `value` as it was.
bool ReadWhole(std::string_view text, std::int64_t low, std::int64_t high, std::int32_t& value) {
  std::int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc{} || ptr != end || number < low || number > high) {
    return false;
  }
  value = static_cast<std::int32_t>(number);
  return true;
}

// Fixed notation only, so "1e3" stops at the 'e' and fails; from_chars also reads "inf" and "nan",
// which isfinite turns away.
bool ReadReal(std::string_view text, double low, double high, double& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  return !text.empty() && error == std::errc{} && ptr == end && std::isfinite(value) &&
         value >= low && value <= high;
}

// Matched case for case, so "On" fails.
bool ReadSwitch(std::string_view text, bool& value) {
  if (text == "on" || text == "true" || text == "yes" || text == "1") {
    value = true;
    return true;
  }
  if (text == "off" || text == "false" || text == "no" || text == "0") {
    value = false;
    return true;
  }
  return false;
}

bool KnownRoot(std::string_view root) {
  for (const SimProduct* product : AllSimProducts()) {
    if (product->root == root) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool ApplySimSetting(std::string_view key, std::string_view value, SimOptions& options,
                     std::string& error) {
  key = TrimBlanks(key);
  value = TrimBlanks(value);
  // Called only after a reader has failed, as the right side of `||`. It quotes the value back,
  // which is why the password branch below builds its own message.
  const auto bad = [&](std::string_view wanted) {
    error = std::string(key) + ": '" + std::string(value) + "' is not " + std::string(wanted);
    return false;
  };
  if (key == "spread_ticks") {
    return ReadWhole(value, 0, 100, options.spread_ticks) || bad("a whole number 0 to 100");
  }
  if (key == "slippage_ticks") {
    return ReadWhole(value, 0, 100, options.slippage_ticks) || bad("a whole number 0 to 100");
  }
  if (key == "fill_at_touch") {
    return ReadSwitch(value, options.fill_at_touch) || bad("on or off");
  }
  if (key == "quote_book_feed") {
    return ReadSwitch(value, options.quote_book_feed) || bad("on or off");
  }
  // Each form clears what the others set, so only one rule is in effect: "volume" ties fills to
  // each trade's volume, "off" fills whole, a number caps contracts per trade.
  if (key == "partial_fills") {
    if (value == "volume" || value == "off") {
      options.fills_follow_volume = value == "volume";
      options.partial_fill_max = 0;
      return true;
    }
    std::int32_t cap = 0;
    if (!ReadWhole(value, 1, 100000, cap)) {
      return bad("volume, off or a whole number 1 to 100000");
    }
    options.fills_follow_volume = false;
    options.partial_fill_max = cap;
    return true;
  }
  if (key == "market_hours") {
    if (value != "exchange" && value != "always") {
      return bad("exchange or always");
    }
    options.market_hours = value == "exchange";
    return true;
  }
  // Example: "fee.ES = 2.5" stores 2.5 under "ES". The fee reaches the map only after the root and
  // the amount have both passed.
  if (key.substr(0, 4) == "fee.") {
    const std::string_view root = key.substr(4);
    if (!KnownRoot(root)) {
      error = std::string(key) + ": " + std::string(root) + " is not a product root";
      return false;
    }
    double fee = 0.0;
    if (!ReadReal(value, 0.0, 1000.0, fee)) {
      return bad("a fee 0 to 1000");
    }
    options.fees[std::string(root)] = fee;
    return true;
  }
  if (key == "account_password") {
    // A password: never repeated in a message.
    const bool plain =
        !value.empty() && value.size() <= 32 &&
        std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7f; });
    if (!plain) {
      error = "account_password: 1 to 32 printable characters without blanks";
      return false;
    }
    options.account_password = std::string(value);
    return true;
  }
  if (key == "deposit") {
    return ReadReal(value, 0.0, 1e15, options.deposit_won) || bad("an amount of won");
  }
  if (key == "won_per_usd") {
    return (ReadReal(value, 1e-6, 1e6, options.won_per_usd)) || bad("a rate above 0");
  }
  if (key == "won_per_hkd") {
    return (ReadReal(value, 1e-6, 1e6, options.won_per_hkd)) || bad("a rate above 0");
  }
  error = "unknown setting " + std::string(key);
  return false;
}

namespace {

bool ApplySimSettingLine(std::string_view text, SimOptions& options, std::string& error) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    error = "expected KEY=VALUE";
    return false;
  }
  // Only the first '=' splits, so a value may itself hold '='; unlike the command-line form, this
  // path accepts account_password.
  return ApplySimSetting(text.substr(0, equals), text.substr(equals + 1), options, error);
}

}  // namespace

bool ApplySimSettingText(std::string_view text, SimOptions& options, std::string& error) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    error = "expected KEY=VALUE, got '" + std::string(text) + "'";
    return false;
  }
  // The key is trimmed before the check, so " account_password =x" is refused too, and the value
  // never reaches `error`.
  if (TrimBlanks(text.substr(0, equals)) == "account_password") {
    // Every user of the machine sees a command line.
    error = "account_password is set only in sim.conf";
    return false;
  }
  return ApplySimSetting(text.substr(0, equals), text.substr(equals + 1), options, error);
}

std::filesystem::path SimConfPath(const std::filesystem::path& home) {
  return home / "sim" / "sim.conf";
}

bool ReadSimConf(const std::filesystem::path& home, SimOptions& options, std::string& error) {
  const std::filesystem::path file = SimConfPath(home);
  std::error_code exists_error;
  // No sim.conf is not an error; the options keep what they held.
  if (!std::filesystem::exists(file, exists_error)) {
    return true;
  }
  std::string contents;
  if (!ReadWholeFile(file, contents)) {
    error = "cannot read " + file.string();
    return false;
  }
  std::string_view text = contents;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::string_view line = TrimBlanks(TakeLine(text));
    ++number;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    // Reading stops at the first bad line, and the settings of the lines before it stay applied.
    std::string why;
    if (!ApplySimSettingLine(line, options, why)) {
      error = file.string() + " line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace trevik
