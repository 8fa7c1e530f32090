#pragma once

#include <cstdint>
#include <string_view>

#include "sim/tick.h"

namespace trevik {

// The quick reading of a tick line in its plain form, the form the program and the importer
// write: `time,price[,volume[,bid,ask]]` with no blanks, the time 14 digits, prices digits with
// an optional fraction of digits, the volume digits. It takes a line only when every value is
// exact (each price a whole number of ticks, the bid not above the ask); it then gives what the
// full reading of the line gives. Any other line is left to the full reading, which reads it
// or says why not.
//
// The day of the last time read is kept, so that the lines of one day cost only their clock.
class PlainTickLine {
 public:
  explicit PlainTickLine(double tick_size);

  // True with the tick when the line is plain and exact; false (the tick untouched) leaves
  // the line to the full reading.
  bool Read(std::string_view line, SimTick& tick);

 private:
  bool ReadTime(const char* at, std::int64_t& seconds);
  bool TicksOf(std::uint64_t mantissa, int places, std::int32_t& ticks) const;

  bool usable_ = false;           // the tick size is a short decimal
  std::uint64_t tick_units_ = 0;  // the tick size in units of its last decimal
  int tick_places_ = 0;
  std::uint64_t day_key_ = 0;  // the 8 date digits of the kept day, as read
  std::int64_t day_seconds_ = 0;
  bool has_day_ = false;
};

}  // namespace trevik
