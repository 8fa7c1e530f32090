#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sim/tick.h"

namespace trevik {

// A tick file: one trade a line, `time,price[,volume[,bid,ask]]`, time as YYYYMMDDHHMMSS of
// the local clock, bid and ask the best quotes when the trade was made. The first line may be a
// header (a first field that does not start with a digit); blank lines are ignored; a line may end
// in "\r\n". The volume defaults to 1.
//
// Refused, with the line number (counted from 1) in the error: a time that is not a real
// 14-digit date and time, a time earlier than the line before, a price that is not a number
// above 0 or not a whole number of ticks, a volume that is not a whole number of at least 0,
// a bid or ask that is not a price on the grid or a bid above the ask,
// a wrong number of fields. An empty file (no trade) is refused too.
bool ParseTickText(std::string_view text, double tick_size, std::vector<SimTick>& ticks,
                   std::string& error);

bool ReadTickFile(const std::filesystem::path& file, double tick_size, std::vector<SimTick>& ticks,
                  std::string& error);

}  // namespace trevik
