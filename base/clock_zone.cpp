/*
 * Overwrites TZ with the program's zone, so the machine's own setting never applies, and makes the
 * C library reread it.
 */
#include "base/clock_zone.h"

#include <cstdlib>
#include <ctime>

namespace trevik {

void UseProgramClockZone() {
  ::setenv("TZ", kProgramClockZone, 1);
  ::tzset();
}

}  // namespace trevik
