/*
 * Places the day's trading window on the calendar as fixed-width digit texts and tests a clock
 * against it. Every text is zero-padded digits of the same width, so plain string comparison
 * orders them in time and the bound tests need no parsing. Only NearEndIndicator converts to
 * seconds. It keeps parsed values in a WindowEndMemo, so repeated calls parse again only when the
 * end text or the clock's minute changes.
 */
#include "engine/trading_window.h"

#include <cstring>

#include "engine/clock_text.h"

namespace trevik {
namespace {

void CopyText(std::string_view text, char* out, std::size_t size) {
  // Copies at most size - 1 characters and always terminates, so size must be at least 1.
  const std::size_t count = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), count);
  out[count] = '\0';
}

}  // namespace

bool ComputeTradingWindow(std::string_view clock, std::string_view business_date,
                          std::string_view start_hhmm, std::string_view end_hhmm,
                          TradingWindow& window) {
  window = TradingWindow{};
  if (clock.size() < 8 || !IsDigits(clock.substr(0, 8), 8) || !IsDigits(start_hhmm, 4) ||
      !IsDigits(end_hhmm, 4)) {
    return false;
  }
  const std::string_view clock_date = clock.substr(0, 8);
  std::string_view business = business_date;
  if (!IsDigits(business, 8) || clock_date < business) {
    business = clock_date;
  }
  char window_date[9];
  // Example: business date D with clock date D+1 puts the window on D+1, while equal dates keep it
  // on D.
  if (clock_date > business) {
    ShiftDate(business, 1, window_date);
  } else {
    CopyText(business, window_date, sizeof window_date);
  }
  // The next business date is always the business date plus one, whichever day the window lands
  // on.
  ShiftDate(business, 1, window.next_business_date);
  char end_date[9];
  // Example: start 2300 and end 0600 put the end on the next day, and equal settings give a window
  // of a full day.
  if (end_hhmm <= start_hhmm) {
    ShiftDate(window_date, 1, end_date);
  } else {
    CopyText(window_date, end_date, sizeof end_date);
  }
  std::memcpy(window.start, window_date, 8);
  std::memcpy(window.start + 8, start_hhmm.data(), 4);
  window.start[12] = '\0';
  std::memcpy(window.end, end_date, 8);
  std::memcpy(window.end + 8, end_hhmm.data(), 4);
  window.end[12] = '\0';
  return true;
}

bool WindowBoundSet(std::string_view bound) {
  return bound.size() > 4;
}

bool ClockBeforeWindowStart(std::string_view clock, std::string_view start) {
  return clock.substr(0, 12) < start.substr(0, 12);
}

bool ClockAfterWindowEnd(std::string_view clock, std::string_view end) {
  // At the end minute itself the clock already counts as after.
  return clock.substr(0, 12) >= end.substr(0, 12);
}

std::int32_t NearEndIndicator(std::string_view clock, std::string_view window_end) {
  // A fresh memo is made on each call, so both the end and the clock are parsed every time.
  WindowEndMemo memo;
  return NearEndIndicator(clock, window_end, memo);
}

std::int32_t NearEndIndicator(std::string_view clock, std::string_view window_end,
                              WindowEndMemo& memo) {
  const std::string_view end_text = window_end.substr(0, 12);
  if (end_text != std::string_view(memo.text)) {
    std::int64_t epoch = 0;
    memo.readable = ParseLocalText(end_text, epoch);
    memo.epoch_seconds = epoch;
    CopyText(end_text, memo.text, sizeof memo.text);
  }
  std::int64_t now = 0;
  if (clock.size() > 14) {
    clock = clock.substr(0, 14);
  }
  if (IsDigits(clock, 14)) {
    const std::string_view minute = clock.substr(0, 12);
    if (minute != std::string_view(memo.clock_minute)) {
      std::int64_t epoch = 0;
      memo.clock_minute_readable = ParseLocalText(minute, epoch);
      memo.clock_minute_epoch = epoch;
      CopyText(minute, memo.clock_minute, sizeof memo.clock_minute);
    }
    if (!memo.clock_minute_readable) {
      return 0;
    }
    // Example: clock seconds of 45 add 45 to the cached minute's epoch.
    now = memo.clock_minute_epoch + (clock[12] - '0') * 10 + (clock[13] - '0');
  } else if (!ParseLocalText(clock, now)) {
    return 0;
  }
  if (!memo.readable) {
    return 0;
  }
  const std::int64_t end = memo.epoch_seconds;
  // Example: with the end at 10:00, 09:40:00 gives 0, 09:40:01 through 09:50:00 give 1, and
  // 09:50:01 or later, including past the end, gives 2.
  if (now <= end - 1200) {
    return 0;
  }
  if (now <= end - 600) {
    return 1;
  }
  return 2;
}

}  // namespace trevik
