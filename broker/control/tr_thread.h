#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "broker/control/control_call.h"
#include "engine/messages.h"

namespace trevik {

// The request thread: carries out control calls one at a time, in posting order, on one
// thread. Posting never waits for the call.
class CTrThread {
 public:
  // Carries out one call (runs on the request thread).
  using Executor = std::function<void(const ControlCall&)>;

  virtual ~CTrThread() = default;
  // Queues the call; after Close it is dropped.
  virtual void Post(ControlCall call) = 0;
  // Takes the order and cancel calls that have not left yet out of the queue.
  virtual std::vector<ControlCall> DropUnsentOrders() = 0;
  // The calls already queued leave (waiting at most the thread's bound), then the thread ends.
  // Returns the number of calls that had to be dropped because the wait ran out.
  virtual std::size_t Close() = 0;
  virtual std::size_t queued() const = 0;
};

// A real worker thread with a locked FIFO, for running in real time.
class WorkerTrThread final : public CTrThread {
 public:
  WorkerTrThread(Executor executor, std::chrono::milliseconds close_wait);
  ~WorkerTrThread() override;
  WorkerTrThread(const WorkerTrThread&) = delete;
  WorkerTrThread& operator=(const WorkerTrThread&) = delete;

  void Post(ControlCall call) override;
  std::vector<ControlCall> DropUnsentOrders() override;
  std::size_t Close() override;
  std::size_t queued() const override;

 private:
  void Run();

  Executor executor_;
  const std::chrono::milliseconds close_wait_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ControlCall> queue_;
  bool busy_ = false;
  bool closing_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// The deterministic form for simulated time: each call becomes a message of the one loop, so
// it leaves after everything posted before it, on the loop's thread.
class QueuedTrThread final : public CTrThread, public MessageReceiver {
 public:
  // `target` is the loop target this object receives on.
  QueuedTrThread(Executor executor, MessagePoster& loop, std::int32_t target);

  void Post(ControlCall call) override;
  std::vector<ControlCall> DropUnsentOrders() override;
  std::size_t Close() override;
  std::size_t queued() const override { return queue_.size(); }
  void Receive(const Message& message) override;

 private:
  Executor executor_;
  MessagePoster& loop_;
  const std::int32_t target_;
  std::deque<ControlCall> queue_;
  bool closed_ = false;
};

// Message of the queued request thread: carry out the next call.
inline constexpr std::uint32_t kMsgRunControlCall = 2600;

}  // namespace trevik
