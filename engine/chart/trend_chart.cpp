/*
 * Keeps the trend candle series in step with live prices, history rows, ticks and the clock. A
 * live price shapes candle 0, and history rows fill the series from index 0 upward. Each tick
 * mirrors candle 0 into the newest array element, then either rolls the series or refreshes the
 * newest indicators. Minute charts roll in two steps: CheckMinuteCandleRoll, run by the timer,
 * zeroes history_count and trend_tick_count, and the next ApplyTrendTick sees tick count 1 with no
 * history, rolls and returns a first-page minute request. Tick charts roll when trend_tick_count
 * reaches in_tick_t (at least 1). The indicator cache in ChartState is refilled only by a
 * recompute with incremental indicators on, and is invalidated by the other recomputes and by the
 * minute roll.
 */
#include "engine/chart/trend_chart.h"

#include <cstdio>

#include "engine/chart/indicators.h"
#include "engine/chart/line_direction.h"

namespace trevik {
namespace {

// Reads exactly `count` leading characters as a decimal number. A text shorter than `count`, or
// any non-digit among those characters, fails, and `value` may then hold a partial number.
bool ReadDigits(std::string_view text, std::size_t count, std::int64_t& value) {
  if (text.size() < count) {
    return false;
  }
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Years are counted from March, so January and February belong to the previous year and the leap
  // day falls at the end of the year.
  year -= month <= 2 ? 1 : 0;
  // Rounds down for negative years, so years before 0 land in the right 400-year era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // The day of the year counted from March 1; the 153/5 step spreads the 30- and 31-day months.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Example for 1970-01-01: year 1969, era 4, year_of_era 369, day_of_year 306, day_of_era 135080;
  // 4 × 146097 + 135080 = 719468, so the result is 0.
  return era * 146097 + day_of_era - 719468;
}

// Minutes since 1970 of a date YYYYMMDD and an hour and minute, taken as a plain calendar time.
bool CalendarMinutes(std::string_view date, std::int64_t hour, std::int64_t minute,
                     std::int64_t& minutes) {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  // Any day up to 31 is accepted in every month, and DaysFromCivil counts past the month's end:
  // February 31 of a non-leap year gives the same minutes as March 3. Hour and minute cannot be
  // negative here, because callers read them with ReadDigits.
  if (date.size() < 8 || !ReadDigits(date.substr(0, 4), 4, year) ||
      !ReadDigits(date.substr(4), 2, month) || !ReadDigits(date.substr(6), 2, day) || month < 1 ||
      month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) {
    return false;
  }
  minutes = (DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute;
  return true;
}

// Hour and minute from the first four digits of a time text (separators are skipped).
bool HourAndMinute(const char* time, std::int64_t& hour, std::int64_t& minute) {
  char digits[4];
  std::size_t found = 0;
  // Stops after four digits and skips colons, so "09:30:00" and "0930" both give 09 and 30; any
  // other character fails.
  for (const char* c = time; *c != '\0' && found < 4; ++c) {
    if (*c >= '0' && *c <= '9') {
      digits[found++] = *c;
    } else if (*c != ':') {
      return false;
    }
  }
  if (found < 4) {
    return false;
  }
  const std::string_view text(digits, 4);
  return ReadDigits(text, 2, hour) && ReadDigits(text.substr(2), 2, minute);
}

void CopyText(char* target, std::size_t size, const char* text) {
  // A null text becomes an empty string; snprintf cuts the text to size - 1 characters and adds
  // the terminating zero.
  std::snprintf(target, size, "%s", text == nullptr ? "" : text);
}

bool NeedsNewestIndicators(const Candle& newest, bool close_changed) {
  // A sign_line or reference value of exactly 0.0 is taken as not computed yet.
  return close_changed || newest.sign_line == 0.0 || newest.reference_value[kSignLineIndex] == 0.0;
}

}  // namespace

void ApplyPriceToFormingCandle(CandleSeries& trend, double price, const char* date,
                               const char* time) {
  Candle& candle = trend.candles[0];
  // An open of 0.0 marks an empty forming candle: the first price opens it and stamps it with the
  // trade's date and time.
  if (candle.open == 0.0) {
    CopyText(candle.date, sizeof(candle.date), date);
    CopyText(candle.time, sizeof(candle.time), time);
    candle.open = candle.high = candle.low = candle.close = price;
  } else {
    candle.close = price;
    if (price > candle.high) {
      candle.high = price;
    }
    if (price < candle.low) {
      candle.low = price;
    }
  }
  candle.direction = CandleDirection(candle.open, candle.close);
}

bool AppendHistoryCandle(ChartState& state, const char* date, const char* time, double open,
                         double high, double low, double close, std::int64_t volume) {
  // A negative count or a full series rejects the row, so the index always stays inside candles.
  if (state.history_count < 0 || state.history_count >= kSeriesLength) {
    return false;
  }
  Candle& candle = state.trend.candles[state.history_count];
  CopyText(candle.date, sizeof(candle.date), date);
  CopyText(candle.time, sizeof(candle.time), time);
  candle.open = open;
  candle.high = high;
  candle.low = low;
  candle.close = close;
  candle.volume = volume;
  candle.direction = CandleDirection(open, close);
  ++state.history_count;
  return true;
}

void RecomputeTrendIndicators(ChartState& state, const ChartSettings& settings) {
  if (settings.incremental_indicators) {
    // Passing the cache lets the full computation leave behind the step states that
    // UpdateNewestIndicators needs later.
    RecomputeIndicators(state.trend, settings.trend, &state.trend_cache);
    return;
  }
  RecomputeIndicators(state.trend, settings.trend, nullptr);
  InvalidateIndicatorCache(state.trend_cache);  // it no longer follows the arrays
}

TrendTickResult ApplyTrendTick(ChartState& state, const ChartSettings& settings) {
  TrendTickResult result{};
  CandleSeries& trend = state.trend;
  // The close before mirroring, so a tick that leaves candle 0's close unchanged can skip the
  // indicator update.
  const double previous_close = trend.closes[kNewestElement];
  trend.MirrorCandle(0);
  const bool close_changed = trend.closes[kNewestElement] != previous_close;

  if (state.is_minute_chart) {
    if (state.trend_chart_state == TrendChartState::kNotLoaded) {
      return result;
    }
    // The tick is counted in every loaded state, not only when the chart is ready, so the roll
    // below also happens while the chart waits.
    ++state.trend_tick_count;
    // This is the state that CheckMinuteCandleRoll leaves behind. The roll asks for the first page
    // of minute history and sets refresh_pending, with history_count_before_page at 0.
    if (state.trend_tick_count == 1 && state.history_count == 0) {
      // The candle is over: roll it and ask for the newest candles again.
      trend.Roll();
      InvalidateIndicatorCache(state.trend_cache);
      state.refresh_pending = true;
      state.history_count_before_page = 0;
      result.rolled = true;
      result.request = ChartRequest{kMinuteHistoryWindow, kFirstPage};
      return result;
    }
    // A chart that is loaded but not ready has its tick counted, but no indicators change.
    if (state.trend_chart_state != TrendChartState::kReady) {
      return result;
    }
  } else {
    if (state.trend_chart_state != TrendChartState::kReady) {
      return result;
    }
    ++state.trend_tick_count;
    // A period below 1 is taken as 1, so every tick rolls. For example, in_tick_t 5 rolls on the
    // fifth tick and then restarts the count at 0.
    const std::int32_t period = state.in_tick_t < 1 ? 1 : state.in_tick_t;
    if (state.trend_tick_count == period) {
      trend.Roll();
      RecomputeTrendIndicators(state, settings);
      UpdateCandleDirections(trend, 1);
      state.trend_tick_count = 0;
      result.rolled = true;
      result.indicators_updated = true;
      result.refresh_display = true;
      return result;
    }
  }

  // Without history there is no series to compute on. Otherwise the update runs only when the
  // close moved or candle 0 still lacks its values.
  if (state.history_count > 0 && NeedsNewestIndicators(trend.candles[0], close_changed)) {
    if (settings.incremental_indicators) {
      UpdateNewestIndicators(trend, settings.trend, state.trend_cache);
    } else {
      RecomputeTrendIndicators(state, settings);
    }
    UpdateCandleDirections(trend, 0);
    result.indicators_updated = true;
  }
  return result;
}

bool MinuteCandleEnded(const Candle& candle, std::int32_t minutes, std::string_view clock) {
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t start = 0;
  if (!HourAndMinute(candle.time, hour, minute) ||
      !CalendarMinutes(std::string_view(candle.date), hour, minute, start)) {
    return false;
  }
  std::int64_t clock_hour = 0;
  std::int64_t clock_minute = 0;
  std::int64_t clock_second = 0;
  std::int64_t now = 0;
  // The clock must be at least 14 characters, YYYYMMDDHHMMSS; its seconds are added separately
  // below.
  if (clock.size() < 14 || !ReadDigits(clock.substr(8), 2, clock_hour) ||
      !ReadDigits(clock.substr(10), 2, clock_minute) ||
      !ReadDigits(clock.substr(12), 2, clock_second) ||
      !CalendarMinutes(clock.substr(0, 8), clock_hour, clock_minute, now)) {
    return false;
  }
  // Example: a 09:30 candle of 5 minutes ends at 09:35:00. A clock of 09:35:01 is later, so the
  // candle has ended; a clock of 09:35:00 is not later.
  const std::int64_t end_seconds = (start + minutes) * 60;
  return end_seconds < now * 60 + clock_second;
}

bool CheckMinuteCandleRoll(ChartState& state, std::string_view clock) {
  if (!state.is_minute_chart || state.trend_chart_state != TrendChartState::kReady ||
      clock.size() < 14 || clock.substr(12, 2) != "01") {
    return false;
  }
  const std::int32_t period = state.in_tick_t < 1 ? 1 : state.in_tick_t;
  if (!MinuteCandleEnded(state.trend.candles[0], period, clock)) {
    return false;
  }
  // Zeroing both counters makes the next ApplyTrendTick see tick count 1 with no history, and that
  // tick rolls the candle.
  state.history_count = 0;
  state.trend_tick_count = 0;
  return true;
}

}  // namespace trevik
