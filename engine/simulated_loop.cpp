/*
 * Runs messages and a one-second timer in simulated time. Post queues a message, Send dispatches
 * at once, and RunPending drains the queue to the receiver table. StepSecond moves the clock one
 * second, posts event 1 while the timer runs, then drains. A Quit made through the clock stops
 * both draining and stepping.
 */
#include "engine/simulated_loop.h"

#include <ctime>

#include "engine/clock_text.h"

namespace trevik {

SimulatedLoop::SimulatedLoop(std::int64_t start_epoch_seconds) {
  clock_.now = start_epoch_seconds;
}

void SimulatedLoop::SetReceiver(std::int32_t target, MessageReceiver* receiver) {
  if (target >= 0 && target < kMaxTarget) {
    receivers_[static_cast<std::size_t>(target)] = receiver;
  }
}

void SimulatedLoop::Post(const Message& message) {
  queue_.push_back(message);
}

void SimulatedLoop::Send(const Message& message) {
  Dispatch(message);
}

// A target outside 0 to 31, or one with no receiver, is counted as dropped instead of handled.
void SimulatedLoop::Dispatch(const Message& message) {
  MessageReceiver* receiver = nullptr;
  if (message.target >= 0 && message.target < kMaxTarget) {
    receiver = receivers_[static_cast<std::size_t>(message.target)];
  }
  if (receiver == nullptr) {
    ++dropped_;
    return;
  }
  receiver->Receive(message);
}

std::size_t SimulatedLoop::RunPending() {
  std::size_t handled = 0;
  while (!clock_.quit && !queue_.empty()) {
    // The message is taken off before dispatch, so anything the receiver posts joins the back of
    // this same drain.
    const Message message = queue_.front();
    queue_.pop_front();
    Dispatch(message);
    ++handled;
  }
  return handled;
}

void SimulatedLoop::StepSecond() {
  if (clock_.quit) {
    return;
  }
  ++clock_.now;
  if (clock_.timer_running) {
    Post(Message{kMainWindow, kMsgTrDone, kEventTimer, -1});
  }
  RunPending();
}

void SimulatedLoop::RunSeconds(std::int64_t seconds) {
  for (std::int64_t i = 0; i < seconds && !clock_.quit; ++i) {
    StepSecond();
  }
}

LocalTime SimulatedLoop::Clock::Now() const {
  return LocalTimeOf(now);
}

}  // namespace trevik
