/*
 * Turns byte counts and elapsed milliseconds into the progress record the update window shows, and
 * formats that record as the label's text. ComputeProgress fills every field. ProgressText reads
 * hours and minutes to choose one of three layouts: hours and minutes, minutes and seconds, or
 * seconds only.
 */
#include "launcher/core/download_progress.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace trevik {
namespace {

// Values above the int maximum become that maximum, so huge counts never wrap to negative numbers
// in the int fields.
int ClampToInt(std::uint64_t value) {
  return static_cast<int>(std::min<std::uint64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

DownloadProgress ComputeProgress(const std::string& name, std::uint64_t total,
                                 std::uint64_t received, std::uint32_t elapsed_ms) {
  DownloadProgress progress;
  progress.name = name;
  progress.total = total;
  progress.received = received;
  if (total > 0) {
    // received * 100 may not fit for files above 2^57 bytes; divide first then.
    const std::uint64_t scaled = received <= std::numeric_limits<std::uint64_t>::max() / 100
                                     ? received * 100 / total
                                     : received / (total / 100 == 0 ? 1 : total / 100);
    // A received count past the total is capped; for example, 150 of 100 bytes gives 150, shown as
    // 100 percent. With a total of zero the percent stays 0.
    progress.percent = ClampToInt(std::min<std::uint64_t>(scaled, 100));
  }
  // Only whole seconds count, so below 1000 ms the speed is 0 and no remaining time is computed.
  // Example: 5000 bytes after 2500 ms gives 2 s and a speed of 2500; with a total of 20000,
  // 15000/2500 = 6 s remain.
  const std::uint64_t elapsed_s = elapsed_ms / 1000;
  const std::uint64_t speed = elapsed_s == 0 ? 0 : received / elapsed_s;
  progress.speed = ClampToInt(speed);
  std::uint64_t remaining = 0;
  if (speed > 0 && total > received) {
    remaining = (total - received) / speed;
  }
  // Example: 3725 s left gives 1 hour and 2 minutes, with seconds left at 0.
  if (remaining >= 3600) {
    progress.hours = ClampToInt(remaining / 3600);
    progress.minutes = static_cast<int>(remaining % 3600 / 60);
  } else if (remaining >= 60) {
    progress.minutes = static_cast<int>(remaining / 60);
    progress.seconds = static_cast<int>(remaining % 60);
  } else {
    progress.seconds = static_cast<int>(remaining);
  }
  return progress;
}

std::string ProgressText(const DownloadProgress& progress) {
  const int speed_kb = progress.speed / 1024;
  const std::uint64_t received_kb = progress.received / 1024;
  const std::uint64_t total_kb = progress.total / 1024;
  char text[256];
  // The layout follows the largest nonzero unit; when nothing remains, the seconds layout shows 0.
  if (progress.hours > 0) {
    std::snprintf(text, sizeof text,
                  "속도 : %dKB/초 남은시간 : %d시간%d분 %" PRIu64 "/%" PRIu64 " KB", speed_kb,
                  progress.hours, progress.minutes, received_kb, total_kb);
  } else if (progress.minutes > 0) {
    std::snprintf(text, sizeof text,
                  "속도 : %dKB/초 남은시간 : %d분%d초 %" PRIu64 "/%" PRIu64 " KB", speed_kb,
                  progress.minutes, progress.seconds, received_kb, total_kb);
  } else {
    std::snprintf(text, sizeof text, "속도 : %dKB/초 남은시간 : %d초 %" PRIu64 "/%" PRIu64 " KB",
                  speed_kb, progress.seconds, received_kb, total_kb);
  }
  return text;
}

}  // namespace trevik
