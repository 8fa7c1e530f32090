/*
 * Exercises a message loop that hands each posted Message to the receiver registered for its
 * window id, along with the timer and clock that post into it. TickCounter records every message
 * and the thread it arrived on, and calls Quit when its count reaches a limit. RunBounded pumps
 * RunOnce with 50 ms waits at most 400 times, so a loop that never quits ends the test after about
 * 20 seconds instead of hanging it. Each test registers receivers before starting timers or
 * posting threads, and stops timers after the loop returns.
 */
#include "apps/host/real_time_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "apps/host/real_time_clock.h"
#include "apps/host/second_timer.h"

namespace trevik {
namespace {

using std::chrono::milliseconds;

// Counts what reaches the main window, on the loop's thread.
class TickCounter final : public MessageReceiver {
 public:
  explicit TickCounter(RealTimeLoop& loop, int quit_after) : loop_(loop), quit_after_(quit_after) {}
  void Receive(const Message& message) override {
    seen.push_back(message);
    thread_ids.push_back(std::this_thread::get_id());
    // Equality rather than at-least makes Quit fire once, on exactly the quit_after-th message;
    // the tests then expect no further deliveries.
    if (static_cast<int>(seen.size()) == quit_after_) {
      loop_.Quit();
    }
  }
  std::vector<Message> seen;
  std::vector<std::thread::id> thread_ids;

 private:
  RealTimeLoop& loop_;
  int quit_after_;
};

// Runs the loop until it quits, giving up after a bounded number of waits.
void RunBounded(RealTimeLoop& loop) {
  for (int i = 0; i < 400 && !loop.quit_requested(); ++i) {
    loop.RunOnce(milliseconds(50));
  }
}

TEST(RealTimeLoop, TimerTicksArriveOnTheLoopThread) {
  RealTimeLoop loop;
  TickCounter main_window(loop, 3);
  loop.SetReceiver(kMainWindow, &main_window);
  SecondTimer timer(loop, milliseconds(5));
  timer.Start();
  EXPECT_TRUE(timer.running());
  RunBounded(loop);
  timer.Stop();
  EXPECT_FALSE(timer.running());
  ASSERT_EQ(main_window.seen.size(), 3u);
  for (std::size_t i = 0; i < main_window.seen.size(); ++i) {
    EXPECT_EQ(main_window.seen[i].code, kMsgTrDone);
    EXPECT_EQ(main_window.seen[i].wparam, kEventTimer);
    EXPECT_EQ(main_window.seen[i].lparam, -1);
    // RunBounded runs the loop on the test's own thread, so each delivery must come on this
    // thread.
    EXPECT_EQ(main_window.thread_ids[i], std::this_thread::get_id());
  }
}

TEST(RealTimeLoop, MessagesFromOtherThreadsKeepTheirOrder) {
  RealTimeLoop loop;
  TickCounter main_window(loop, 200);
  loop.SetReceiver(kMainWindow, &main_window);
  std::thread poster([&loop] {
    for (int i = 0; i < 200; ++i) {
      loop.Post(Message{kMainWindow, kMsgTrDone, i, -1});
    }
  });
  RunBounded(loop);
  // The loop quits only on the 200th message, so by then the poster has posted everything and the
  // join does not wait.
  poster.join();
  ASSERT_EQ(main_window.seen.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(main_window.seen[static_cast<std::size_t>(i)].wparam, i);
  }
}

TEST(RealTimeLoop, QuitFromAnotherThreadEndsRun) {
  RealTimeLoop loop;
  std::thread quitter([&loop] {
    std::this_thread::sleep_for(milliseconds(20));
    loop.Quit();
  });
  loop.Run();  // returns because of the other thread's Quit
  quitter.join();
  EXPECT_TRUE(loop.quit_requested());
  // Once quit has been requested, RunOnce reports false.
  EXPECT_FALSE(loop.RunOnce(milliseconds(1)));
}

TEST(RealTimeClock, StartsAndStopsItsTimerAndQuitsTheLoop) {
  RealTimeLoop loop;
  TickCounter main_window(loop, 2);
  loop.SetReceiver(kMainWindow, &main_window);
  RealTimeClock clock(loop, milliseconds(5));
  clock.StartSecondTimer();
  clock.StartSecondTimer();  // a running timer keeps running
  RunBounded(loop);
  clock.StopSecondTimer();
  clock.StopSecondTimer();
  EXPECT_FALSE(clock.timer_running());
  EXPECT_EQ(main_window.seen.size(), 2u);
  // Only loose bounds are checked because Now and EpochSeconds read the current wall clock.
  const LocalTime now = clock.Now();
  EXPECT_GE(now.year, 2000);
  EXPECT_GT(clock.EpochSeconds(), 0);
  RealTimeLoop other;
  RealTimeClock quitting(other);
  quitting.Quit();
  EXPECT_TRUE(other.quit_requested());
}

}  // namespace
}  // namespace trevik
