/*
 * Builds one time-stamped run-log line, taking the time from the engine clock or, when that clock
 * is shorter than 14 characters, from the local time.
 */
#include "engine/run_log_line.h"

#include <cstdio>

namespace trevik {

std::string RunLogLineText(std::string_view text, std::string_view engine_clock,
                           const LocalTime& local) {
  std::string line;
  line.reserve(text.size() + 9);
  // Characters 8-9, 10-11 and 12-13 of YYYYMMDDHHMMSS are the hour, minute and second.
  if (engine_clock.size() >= 14) {
    line.append(engine_clock.substr(8, 2))
        .append(":")
        .append(engine_clock.substr(10, 2))
        .append(":")
        .append(engine_clock.substr(12, 2));
  } else {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", local.hour, local.minute, local.second);
    line.append(stamp);
  }
  return line.append(" ").append(text);
}

}  // namespace trevik
