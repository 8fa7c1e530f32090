#pragma once

namespace trevik {

// The zone of the program's clock: the brokerage's times, the trading window, the run log and
// the stored sets are all civil times of this zone, which keeps no daylight saving time.
inline constexpr const char* kProgramClockZone = "Asia/Seoul";

// Makes the process's local time the program's clock zone, whatever zone the machine is set
// to, so that every conversion between civil times and seconds is one to one (a machine in New
// York has an hour each spring that does not exist and one each autumn that comes twice).
// Called first thing in every program that keeps the clock.
void UseProgramClockZone();

}  // namespace trevik
