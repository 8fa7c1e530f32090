#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/messages.h"

namespace trevik {

// The periodic timer of the engine: a thread that posts event 1 to the main window of a loop
// once per period. It only posts; the clock text is formatted by the engine on its own
// thread when it handles the event.
class SecondTimer {
 public:
  explicit SecondTimer(MessagePoster& loop,
                       std::chrono::milliseconds period = std::chrono::milliseconds(1000));
  ~SecondTimer();
  SecondTimer(const SecondTimer&) = delete;
  SecondTimer& operator=(const SecondTimer&) = delete;

  // Starts the period; a running timer keeps running.
  void Start();
  // Ends the period that was begun and waits for the thread, which wakes at once.
  void Stop();
  bool running() const;

 private:
  void Run();

  MessagePoster& loop_;
  const std::chrono::milliseconds period_;
  mutable std::mutex mutex_;
  std::condition_variable stop_asked_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace trevik
