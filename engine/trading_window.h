#pragma once

#include <cstdint>
#include <string_view>

namespace trevik {

// The day's trading window as YYYYMMDDHHMM texts, and the next business date YYYYMMDD.
struct TradingWindow {
  char start[13];
  char end[13];
  char next_business_date[9];
};

// Places the window on the calendar from the clock (YYYYMMDDHHMMSS), the business date of
// the quote answer and the start and end settings (HHMM). A business date that is not 8
// digits is replaced by the clock's date; so is a business date later than the clock's date.
// The window date is the business date, or the day after it when the clock's date is later;
// an end not greater than the start as text lies on the following day. False (and `window`
// cleared) when the clock or a setting is malformed.
bool ComputeTradingWindow(std::string_view clock, std::string_view business_date,
                          std::string_view start_hhmm, std::string_view end_hhmm,
                          TradingWindow& window);

// The window start counts as set when it is longer than 4 characters.
bool WindowBoundSet(std::string_view bound);
// The clock is before the start when its first 12 characters are smaller.
bool ClockBeforeWindowStart(std::string_view clock, std::string_view start);
// The clock is after the end as soon as its first 12 characters reach the end's.
bool ClockAfterWindowEnd(std::string_view clock, std::string_view end);

// Times read before: the window end changes once a day, the clock's minute once a minute.
// Within a minute a clock's seconds only add to the minute's time.
struct WindowEndMemo {
  char text[13] = {};
  bool readable = false;
  std::int64_t epoch_seconds = 0;
  char clock_minute[13] = {};
  bool clock_minute_readable = false;
  std::int64_t clock_minute_epoch = 0;
};

// 0 while the clock is at or before end − 20 minutes, 1 until end − 10 minutes (inclusive),
// 2 after that; 0 when the clock or the end cannot be read.
std::int32_t NearEndIndicator(std::string_view clock, std::string_view window_end);
// The same, reading the end again only when its text changed since the last call.
std::int32_t NearEndIndicator(std::string_view clock, std::string_view window_end,
                              WindowEndMemo& memo);

}  // namespace trevik
