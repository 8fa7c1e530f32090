#pragma once

#include <string>
#include <string_view>

#include "engine/ports.h"

namespace trevik {

// One run-log line as the list and the day's file show it: the engine clock's HH:MM:SS when
// the clock (YYYYMMDDHHMMSS) is set, otherwise the local time; one blank, then the text.
std::string RunLogLineText(std::string_view text, std::string_view engine_clock,
                           const LocalTime& local);

}  // namespace trevik
