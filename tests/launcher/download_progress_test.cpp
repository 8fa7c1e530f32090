/*
 * Tests ComputeProgress, which turns a total size, the bytes received and the elapsed milliseconds
 * into speed, percent and remaining time, and ProgressText, which renders those fields as the
 * download label in kilobytes.
 */
#include "launcher/core/download_progress.h"

#include <gtest/gtest.h>

namespace trevik {
namespace {

TEST(DownloadProgressTest, RemainingTimeInWholeHoursMinutesAndSeconds) {
  // Speed counts whole elapsed seconds: 999 ms gives speed 0 and no remaining time. The wrapped
  // case subtracts in 32 bits, 0x700 - 0xFFFFFF00 giving 0x800, or 2048 ms, so 100 bytes over 2
  // seconds is 50 B/s and 200 bytes left take 4 s. Once hours are shown, seconds stay at 0.
  const struct {
    const char* what;
    std::uint64_t total;
    std::uint64_t received;
    std::uint32_t elapsed_ms;
    int speed, percent, hours, minutes, seconds;
  } cases[] = {
      // 1,000 B/s with 5,400,000 B left: 5,400 s.
      {"5400 s", 5'410'000, 10'000, 10'000, 1000, 0, 1, 30, 0},
      // 2 B/s with 119 B left: 59.5 s, shown as 59 s.
      {"59.5 s", 121, 2, 1'000, 2, 1, 0, 0, 59},
      {"61 s", 71, 10, 10'000, 1, 14, 0, 1, 1},
      {"3599 s", 3'609, 10, 10'000, 1, 0, 0, 59, 59},
      {"3661 s: seconds left out", 3'671, 10, 10'000, 1, 0, 1, 1, 0},
      {"no time passed yet", 1'000, 500, 999, 0, 50, 0, 0, 0},
      {"zero-byte file", 0, 0, 0, 0, 0, 0, 0, 0},
      {"finished", 4096, 4096, 2'000, 2048, 100, 0, 0, 0},
      // The tick counter wrapped between the start and now: the difference still counts.
      {"wrapped ticks", 300, 100, 0x00000700u - 0xFFFFFF00u, 50, 33, 0, 0, 4},
  };
  for (const auto& c : cases) {
    const DownloadProgress p = ComputeProgress("/x", c.total, c.received, c.elapsed_ms);
    EXPECT_EQ(p.speed, c.speed) << c.what;
    EXPECT_EQ(p.percent, c.percent) << c.what;
    EXPECT_EQ(p.hours, c.hours) << c.what;
    EXPECT_EQ(p.minutes, c.minutes) << c.what;
    EXPECT_EQ(p.seconds, c.seconds) << c.what;
    EXPECT_EQ(p.total, c.total) << c.what;
    EXPECT_EQ(p.received, c.received) << c.what;
  }
}

TEST(DownloadProgressTest, PercentOfLargeFilesDoesNotOverflow) {
  // A quarter of 2^62 times 100 exceeds 64 bits, so a plain received * 100 / total would not give
  // 25 here.
  const std::uint64_t total = 1ULL << 62;
  EXPECT_EQ(ComputeProgress("/x", total, total / 4, 1000).percent, 25);
  EXPECT_EQ(ComputeProgress("/x", total, total, 1000).percent, 100);
}

TEST(DownloadProgressTest, LabelTextByLargestUnit) {
  DownloadProgress p;
  EXPECT_EQ(ProgressText(p), "속도 : 0KB/초 남은시간 : 0초 0/0 KB");
  // Sizes are shown in whole KB: 2048 KB plus 1023 bytes shows as 2048, and 6 GiB plus 1023 bytes
  // as 6291456. With hours the label shows hours and minutes, with minutes it shows minutes and
  // seconds, otherwise seconds alone.
  p.speed = 2048 * 1024 + 1023;
  p.received = 5ULL * 1024 * 1024 * 1024;  // above 32 bits in KB·1024
  p.total = 6ULL * 1024 * 1024 * 1024 + 1023;
  p.hours = 1;
  p.minutes = 30;
  EXPECT_EQ(ProgressText(p), "속도 : 2048KB/초 남은시간 : 1시간30분 5242880/6291456 KB");
  p.hours = 0;
  p.minutes = 1;
  p.seconds = 1;
  EXPECT_EQ(ProgressText(p), "속도 : 2048KB/초 남은시간 : 1분1초 5242880/6291456 KB");
  p.minutes = 0;
  p.seconds = 59;
  EXPECT_EQ(ProgressText(p), "속도 : 2048KB/초 남은시간 : 59초 5242880/6291456 KB");
}

}  // namespace
}  // namespace trevik
