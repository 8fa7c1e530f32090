/*
 * Checks the simulated live market link at a set pace. One test opens a SimLiveLink with a pace of
 * 60 and an injected elapsed-milliseconds source, then pumps it, and expects the brokerage's clock
 * text and the program's QtClock to move on by pace times the elapsed wall time. The other checks
 * the range ReadSimPace accepts and that Open turns down a pace of zero. Each test builds its own
 * message loop, clock, display and temporary home folder, and the link must be opened before any
 * Pump.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/home_folder.h"
#include "engine/time_zone_guard.h"
#include "persistence/settings_catalogue.h"
#include "ui/app/command_line.h"
#include "ui/app/qt_clock.h"
#include "ui/app/qt_message_loop.h"
#include "ui/app/sim_live_link.h"
#include "ui/main_window/window_display.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

// The catalogue's default for `key`, or -1 when the catalogue has no such key.
std::int32_t DefaultOf(const char* key) {
  const SettingKey* setting = FindSettingKey(key);
  return setting != nullptr ? setting->default_value : -1;
}

// A new live market starts inside the default trading window; at a pace of 60 each wall-clock
// second moves the market and the program's clock on by a minute.
TEST(SimPaceTest, TheProgramsClockFollowsAPacedMarketThatStartsInsideTheTradingWindow) {
  // Pins the time zone for the test so the local-time clock text is the same on any machine.
  TimeZoneGuard zone("Asia/Seoul");
  TempFolder home;
  QtMessageLoop loop;
  QtClock clock(loop, [] {});
  WindowDisplay display(loop);
  // The link reads wall time only through this lambda, so the test moves time by assigning
  // elapsed_ms before each Pump.
  std::int64_t elapsed_ms = 0;
  std::string error;
  SimLiveLink::Parts parts{
      loop, clock,   display, home.path(), [&elapsed_ms] { return elapsed_ms; },
      0,    nullptr, {},      {},          60.0};
  std::unique_ptr<SimLiveLink> link = SimLiveLink::Open(parts, error);
  ASSERT_NE(link, nullptr) << error;

  const std::string start = link->brokerage().ClockText();
  const std::int32_t window_start =
      DefaultOf("timer1_start_time_h") * 100 + DefaultOf("timer1_start_time_m");
  const std::int32_t window_end =
      DefaultOf("timer1_end_time_h") * 100 + DefaultOf("timer1_end_time_m");
  // Characters 8 to 11 of the fourteen-digit clock text are hours and minutes, giving HHMM in the
  // same hour * 100 + minute form as the window bounds.
  const std::int32_t start_hhmm = std::stoi(start.substr(8, 4));
  // The default window (08:11 to 05:25) runs over midnight.
  ASSERT_GT(window_start, window_end);
  // Because the window wraps midnight, a time is inside when it is at or after the start or before
  // the end.
  EXPECT_TRUE(start_hhmm >= window_start || start_hhmm < window_end) << start;
  EXPECT_EQ(start, "20201201081500");

  const std::int64_t epoch = clock.EpochSeconds();
  // At pace 60, 1000 ms of wall time is 60 market seconds (08:15:00 to 08:16:00); 2500 ms in total
  // is 150 seconds, giving 08:17:30.
  elapsed_ms = 1000;
  link->Pump();
  EXPECT_EQ(clock.EpochSeconds(), epoch + 60);
  EXPECT_EQ(link->brokerage().ClockText(), "20201201081600");
  elapsed_ms = 2500;
  link->Pump();
  EXPECT_EQ(clock.EpochSeconds(), epoch + 150);
  EXPECT_EQ(link->brokerage().ClockText(), "20201201081730");
  // The market traded in the minutes that passed.
  EXPECT_GT(link->brokerage().LastPrice(link->brokerage().MainItem()), 0.0);
}

TEST(SimPaceTest, APaceIsANumberAboveZeroAndAtMostAnHourASecond) {
  struct Case {
    const char* text;
    bool ok;
    double pace;
  };
  // 0 and negatives fail, 3600 passes and 3601 fails, and text that is empty, has no digits or has
  // trailing characters such as 60x fails.
  const Case cases[] = {{"1", true, 1.0},       {"60", true, 60.0}, {"0.5", true, 0.5},
                        {"3600", true, 3600.0}, {"0", false, 0},    {"-2", false, 0},
                        {"3601", false, 0},     {"fast", false, 0}, {"", false, 0},
                        {"60x", false, 0}};
  for (const Case& c : cases) {
    double pace = 0.0;
    EXPECT_EQ(ReadSimPace(c.text, pace), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(pace, c.pace) << c.text;
    }
  }
  TempFolder home;
  QtMessageLoop loop;
  QtClock clock(loop, [] {});
  WindowDisplay display(loop);
  std::string error;
  // The same parts as above but with a pace of 0.0, which Open must refuse with a null link and an
  // error mentioning the pace.
  SimLiveLink::Parts parts{loop, clock,   display, home.path(), [] { return 0; },
                           0,    nullptr, {},      {},          0.0};
  EXPECT_EQ(SimLiveLink::Open(parts, error), nullptr);
  EXPECT_NE(error.find("pace"), std::string::npos) << error;
}

}  // namespace
}  // namespace trevik::window_test
