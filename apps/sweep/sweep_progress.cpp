/*
 * Turns a SweepProgress into a time-left estimate and progress text. SecondsLeft extends the
 * average time per finished run over the runs still to go, ClockText formats seconds, and
 * ProgressBar and ProgressLine combine the two.
 */
#include "apps/sweep/sweep_progress.h"

#include <cmath>
#include <cstdio>

namespace trevik {

double SecondsLeft(const SweepProgress& progress) {
  // Returns -1, shown as '--:--', before any run is done or when done exceeds total. Example: 12
  // of 36 done in 21 s gives 21 / 12 * 24 = 42 s.
  if (progress.done == 0 || progress.total < progress.done) {
    return -1.0;
  }
  return progress.elapsed_seconds / static_cast<double>(progress.done) *
         static_cast<double>(progress.total - progress.done);
}

std::string ClockText(double seconds) {
  if (seconds < 0) {
    return "--:--";
  }
  // Rounds to whole seconds first: 3722.6 s becomes 3723 and shows as '1:02:03'. Under an hour the
  // minutes are not padded, so 65 s shows as '1:05'.
  const long long whole = std::llround(seconds);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string ProgressBar(const SweepProgress& progress, std::size_t width) {
  // With a total of 0 the bar is drawn full.
  const std::size_t filled = progress.total == 0 ? width : progress.done * width / progress.total;
  std::string bar = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]  ";
  bar += std::to_string(progress.done) + "/" + std::to_string(progress.total) + " runs  " +
         std::to_string(progress.failed) + " failed  ETA " + ClockText(SecondsLeft(progress));
  return bar;
}

std::string ProgressLine(const SweepProgress& progress) {
  return std::to_string(progress.done) + "/" + std::to_string(progress.total) + " runs done, " +
         std::to_string(progress.failed) + " failed, elapsed " +
         ClockText(progress.elapsed_seconds) + ", ETA " + ClockText(SecondsLeft(progress));
}

}  // namespace trevik
