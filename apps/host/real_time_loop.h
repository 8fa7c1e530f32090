#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "engine/messages.h"

namespace trevik {

// The message loop of the engine's thread in real time. Any thread may post; messages are
// handled one at a time, in posting order, on the thread that runs the loop.
class RealTimeLoop final : public MessagePoster {
 public:
  static constexpr std::int32_t kMaxTarget = 32;

  // Receivers are set before the loop runs.
  void SetReceiver(std::int32_t target, MessageReceiver* receiver);

  // From any thread.
  void Post(const Message& message) override;
  // On the loop's thread only: handles the message before returning.
  void Send(const Message& message) override;

  // Handles messages until Quit.
  void Run();
  // Handles one message, waiting at most `wait` for it; false when none came or the loop quit.
  bool RunOnce(std::chrono::milliseconds wait);
  // From any thread: Run returns after the message being handled.
  void Quit();
  bool quit_requested() const { return quit_.load(); }

 private:
  void Dispatch(const Message& message);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Message> queue_;
  std::atomic<bool> quit_{false};
  std::array<MessageReceiver*, kMaxTarget> receivers_{};
};

}  // namespace trevik
