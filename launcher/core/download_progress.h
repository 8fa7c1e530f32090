#pragma once

#include <cstdint>
#include <string>

namespace trevik {

// The progress of one download, as the update window shows it after every block.
struct DownloadProgress {
  std::string name;  // local file being written
  std::uint64_t total = 0;
  std::uint64_t received = 0;
  int hours = 0;  // remaining time
  int minutes = 0;
  int seconds = 0;
  int speed = 0;    // average bytes per second since the start
  int percent = 0;  // 0 to 100
};

// The progress record after `received` of `total` bytes, `elapsed_ms` milliseconds after the
// start (the difference of two 32-bit tick counts). Integer arithmetic throughout: speed in
// whole bytes per second over whole elapsed seconds, remaining R whole seconds, hours R/3600,
// minutes R%3600/60 and seconds R%60 (seconds left out while hours are shown).
DownloadProgress ComputeProgress(const std::string& name, std::uint64_t total,
                                 std::uint64_t received, std::uint32_t elapsed_ms);

// Label 1002's text: speed and sizes in KB (divided by 1024, truncated).
std::string ProgressText(const DownloadProgress& progress);

}  // namespace trevik
