/*
 * Runs control calls in posting order in two ways: WorkerTrThread on its own thread behind a mutex
 * and condition variable, QueuedTrThread as one loop message per call on the loop's thread. Both
 * let DropUnsentOrders pull orders and cancels out while the other calls keep their order.
 */
#include "broker/control/tr_thread.h"

#include <utility>

namespace trevik {
namespace {

// A stable split: the orders leave in posting order and the calls kept keep theirs.
std::vector<ControlCall> TakeOrders(std::deque<ControlCall>& queue) {
  std::vector<ControlCall> dropped;
  std::deque<ControlCall> kept;
  for (ControlCall& call : queue) {
    if (call.is_order()) {
      dropped.push_back(std::move(call));
    } else {
      kept.push_back(std::move(call));
    }
  }
  queue.swap(kept);
  return dropped;
}

}  // namespace

// thread_ is the last member, so the queue, mutex and flags exist before Run starts.
WorkerTrThread::WorkerTrThread(Executor executor, std::chrono::milliseconds close_wait)
    : executor_(std::move(executor)), close_wait_(close_wait), thread_([this] { Run(); }) {}

WorkerTrThread::~WorkerTrThread() {
  Close();
}

void WorkerTrThread::Post(ControlCall call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closing_) {
      return;
    }
    queue_.push_back(std::move(call));
  }
  changed_.notify_all();
}

std::vector<ControlCall> WorkerTrThread::DropUnsentOrders() {
  std::lock_guard<std::mutex> lock(mutex_);
  return TakeOrders(queue_);
}

std::size_t WorkerTrThread::queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

std::size_t WorkerTrThread::Close() {
  std::size_t dropped = 0;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // After a first Close has joined, the thread is no longer joinable, so a later Close, such as
    // the destructor's, returns 0.
    if (!thread_.joinable()) {
      return 0;
    }
    closing_ = true;
    // closing_ refuses new posts while the queue drains; busy_ makes the wait also cover the call
    // being carried out.
    changed_.wait_for(lock, close_wait_, [this] { return queue_.empty() && !busy_; });
    dropped = queue_.size();
    queue_.clear();
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();  // a call in progress is let finish
  return dropped;
}

void WorkerTrThread::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) {
      return;
    }
    ControlCall call = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // The lock is released during the call so Post and queued never wait on the control.
    lock.unlock();
    executor_(call);
    lock.lock();
    busy_ = false;
    // Wakes Close, whose wait rechecks the queue and busy_ after each call.
    changed_.notify_all();
  }
}

QueuedTrThread::QueuedTrThread(Executor executor, MessagePoster& loop, std::int32_t target)
    : executor_(std::move(executor)), loop_(loop), target_(target) {}

void QueuedTrThread::Post(ControlCall call) {
  if (closed_) {
    return;
  }
  queue_.push_back(std::move(call));
  loop_.Post(Message{target_, kMsgRunControlCall, 0, 0});
}

std::vector<ControlCall> QueuedTrThread::DropUnsentOrders() {
  return TakeOrders(queue_);
}

std::size_t QueuedTrThread::Close() {
  // The loop carries the queued calls on its own; once closed, later messages find nothing.
  // The calls queued before closing still leave (the two feed releases of the shutdown).
  closed_ = true;
  return 0;
}

void QueuedTrThread::Receive(const Message& message) {
  // Each Post sent one message; after DropUnsentOrders has taken calls, the surplus messages find
  // the queue empty and do nothing.
  if (message.code != kMsgRunControlCall || queue_.empty()) {
    return;
  }
  const ControlCall call = std::move(queue_.front());
  queue_.pop_front();
  executor_(call);
}

}  // namespace trevik
