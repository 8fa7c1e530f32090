#pragma once

// How far a sweep is: runs done of all, failures, and the time left at the pace so far. A bar
// for a terminal, a line for a log. Pure texts.

#include <cstddef>
#include <string>

namespace trevik {

struct SweepProgress {
  std::size_t done = 0;
  std::size_t total = 0;
  std::size_t failed = 0;
  double elapsed_seconds = 0.0;
};

// Seconds left at the average pace so far; negative before the first run ends.
double SecondsLeft(const SweepProgress& progress);

// "1:05" or "1:02:03"; "--:--" for a negative time.
std::string ClockText(double seconds);

// "[#########...........]  12/36 runs  1 failed  ETA 0:42" (width characters of bar).
std::string ProgressBar(const SweepProgress& progress, std::size_t width);

// "12/36 runs done, 1 failed, elapsed 0:21, ETA 0:42".
std::string ProgressLine(const SweepProgress& progress);

}  // namespace trevik
