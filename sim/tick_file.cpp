#include "sim/tick_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "base/text_lines.h"
#include "base/whole_file.h"
#include "sim/civil_time.h"
#include "sim/products.h"

namespace trevik {
namespace {

bool ParsePrice(std::string_view text, double& value) {
  if (text.empty() || text.front() == '+' || text.front() == '-') {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  return error == std::errc{} && ptr == end && std::isfinite(value);
}

bool ParseVolume(std::string_view text, std::int32_t& value) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && ptr == end && value >= 0;
}

// A price of the line in whole ticks; false with what is wrong in `what`.
bool TicksOf(std::string_view text, double tick_size, std::string_view name, std::int32_t& ticks,
             std::string& what) {
  double price = 0.0;
  if (!ParsePrice(text, price) || !(price > 0.0)) {
    what = std::string(name) + " is not a number above 0";
    return false;
  }
  const double in_ticks = price / tick_size;
  const double whole = std::round(in_ticks);
  if (std::fabs(in_ticks - whole) > 1e-6 * std::max(1.0, whole) ||
      whole > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    char size_text[32];
    std::snprintf(size_text, sizeof size_text, "%g", tick_size);
    what = std::string(name) + " is off the tick grid of " + size_text;
    return false;
  }
  ticks = static_cast<std::int32_t>(whole);
  return true;
}

std::string LineError(std::size_t line, std::string_view what) {
  return "line " + std::to_string(line) + ": " + std::string(what);
}

}  // namespace

bool ParseTickText(std::string_view text, double tick_size, std::vector<SimTick>& ticks,
                   std::string& error) {
  ticks.clear();
  error.clear();
  if (!(tick_size > 0.0)) {
    error = "the item has no tick size";
    return false;
  }
  std::size_t line_number = 0;
  bool first_content = true;
  while (!text.empty()) {
    const std::string_view line = TrimBlanks(TakeLine(text));
    ++line_number;
    if (line.empty()) {
      continue;
    }
    const bool header = first_content && (line.front() < '0' || line.front() > '9');
    first_content = false;
    if (header) {
      continue;
    }
    std::string_view fields[5];
    std::size_t count = 0;
    std::string_view rest = line;
    for (;;) {
      const std::size_t comma = rest.find(',');
      if (count == 5) {
        count = 6;
        break;
      }
      fields[count++] = TrimBlanks(rest.substr(0, comma));
      if (comma == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(comma + 1);
    }
    if (count < 2 || count == 4 || count > 5) {
      error = LineError(line_number, "expected time,price[,volume[,bid,ask]]");
      ticks.clear();
      return false;
    }
    SimTick tick{};
    if (!CivilSecondsOf(fields[0], tick.time)) {
      error = LineError(line_number, "time is not YYYYMMDDHHMMSS");
      ticks.clear();
      return false;
    }
    if (!ticks.empty() && tick.time < ticks.back().time) {
      error = LineError(line_number, "time is earlier than the line before");
      ticks.clear();
      return false;
    }
    std::string what;
    if (!TicksOf(fields[1], tick_size, "price", tick.price, what) ||
        (count == 5 && (!TicksOf(fields[3], tick_size, "bid", tick.bid, what) ||
                        !TicksOf(fields[4], tick_size, "ask", tick.ask, what)))) {
      error = LineError(line_number, what);
      ticks.clear();
      return false;
    }
    if (tick.bid > tick.ask) {
      error = LineError(line_number, "bid is above ask");
      ticks.clear();
      return false;
    }
    tick.volume = 1;
    if (count >= 3 && !ParseVolume(fields[2], tick.volume)) {
      error = LineError(line_number, "volume is not a whole number");
      ticks.clear();
      return false;
    }
    ticks.push_back(tick);
  }
  if (ticks.empty()) {
    error = "the tick file holds no trade";
    return false;
  }
  return true;
}

bool ReadTickFile(const std::filesystem::path& file, double tick_size, std::vector<SimTick>& ticks,
                  std::string& error) {
  std::string contents;
  if (!ReadWholeFile(file, contents)) {
    error = "cannot read the tick file " + file.string();
    return false;
  }
  if (!ParseTickText(contents, tick_size, ticks, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

}  // namespace trevik
