/*
 * Runs a thread that posts a timer message to a loop once per period. Start, Stop and the thread
 * share one mutex. The thread sleeps on the condition variable until its next deadline or until
 * Stop sets stopping_. The destructor stops and joins it.
 */
#include "apps/host/second_timer.h"

namespace trevik {

SecondTimer::SecondTimer(MessagePoster& loop, std::chrono::milliseconds period)
    : loop_(loop), period_(period) {}

SecondTimer::~SecondTimer() {
  Stop();
}

void SecondTimer::Start() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A joinable thread means the timer is running already.
  if (thread_.joinable()) {
    return;
  }
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void SecondTimer::Stop() {
  std::thread ending;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // The thread is moved out under the lock and joined after the lock is released, since the
    // thread needs the lock to see stopping_ and return.
    ending = std::move(thread_);
  }
  stop_asked_.notify_all();
  if (ending.joinable()) {
    ending.join();
  }
}

bool SecondTimer::running() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return thread_.joinable();
}

void SecondTimer::Run() {
  auto next = std::chrono::steady_clock::now() + period_;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_asked_.wait_until(lock, next, [this] { return stopping_; })) {
    // The lock is dropped while posting, so Start, Stop and running are not held up by the post.
    lock.unlock();
    loop_.Post(Message{kMainWindow, kMsgTrDone, kEventTimer, -1});
    lock.lock();
    // Deadlines advance by whole periods from the start, so a slow post does not shift later
    // ticks; with 1000 ms they fall at 1 s, 2 s, 3 s.
    next += period_;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) {
      next = now + period_;  // fell behind (a suspended machine): no burst of ticks
    }
  }
}

}  // namespace trevik
