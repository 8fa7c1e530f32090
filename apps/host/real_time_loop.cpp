/*
 * Runs a message queue for one thread. Post appends under a mutex from any thread and wakes the
 * waiter. RunOnce and Run take messages off the front one at a time and hand each to the receiver
 * set for its target. Send skips the queue and delivers at once. Quit sets a flag that ends the
 * waiting.
 */
#include "apps/host/real_time_loop.h"

namespace trevik {

void RealTimeLoop::SetReceiver(std::int32_t target, MessageReceiver* receiver) {
  // Targets outside 0 to 31 are ignored.
  if (target >= 0 && target < kMaxTarget) {
    receivers_[static_cast<std::size_t>(target)] = receiver;
  }
}

void RealTimeLoop::Post(const Message& message) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(message);
  }
  arrived_.notify_one();
}

void RealTimeLoop::Send(const Message& message) {
  Dispatch(message);
}

void RealTimeLoop::Dispatch(const Message& message) {
  // Messages to a target out of range, or to one with no receiver, are dropped.
  if (message.target < 0 || message.target >= kMaxTarget) {
    return;
  }
  if (MessageReceiver* receiver = receivers_[static_cast<std::size_t>(message.target)]) {
    receiver->Receive(message);
  }
}

bool RealTimeLoop::RunOnce(std::chrono::milliseconds wait) {
  Message message{};
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait ends early on a quit or a message; after a quit, false is returned even if messages
    // remain queued.
    if (!arrived_.wait_for(lock, wait, [this] { return quit_.load() || !queue_.empty(); }) ||
        quit_.load()) {
      return false;
    }
    message = queue_.front();
    queue_.pop_front();
  }
  // Dispatching after the lock is released lets a receiver post without deadlocking on the mutex.
  Dispatch(message);
  return true;
}

void RealTimeLoop::Run() {
  while (!quit_.load()) {
    RunOnce(std::chrono::milliseconds(1000));
  }
}

void RealTimeLoop::Quit() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Setting the flag under the mutex means a waiter cannot test it and then sleep past the
    // notification.
    quit_.store(true);
  }
  arrived_.notify_all();
}

}  // namespace trevik
