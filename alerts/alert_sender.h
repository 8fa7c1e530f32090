#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "alerts/alert_channel.h"
#include "alerts/alert_queue.h"

namespace trevik {

// A line about the sending (a failure, drops, the totals), safe to log: no address secret.
// Called on the sender's thread.
using AlertNoteSink = std::function<void(std::string_view line)>;

struct AlertSenderLimits {
  std::size_t queue_capacity = 256;
  std::chrono::milliseconds attempt_timeout{8000};  // one try, connection included
  std::chrono::milliseconds retry_pause{1000};      // before the one retry
};

struct AlertSenderCounts {
  std::size_t delivered = 0;
  std::size_t failed = 0;         // given up after the retry
  std::size_t dropped = 0;        // the queue was full: the oldest went
  std::size_t unsent_at_end = 0;  // still queued when the program's end left no more time
};

// One channel's sending thread with its bounded queue. Submit never waits for the channel
// (only for the queue's lock); each alert is tried once more after a failure; Close sends what
// is queued until a deadline and then stops, whatever the channel does.
class AlertSender {
 public:
  AlertSender(std::unique_ptr<AlertChannel> channel, const AlertSenderLimits& limits,
              AlertNoteSink notes);
  ~AlertSender();
  AlertSender(const AlertSender&) = delete;
  AlertSender& operator=(const AlertSender&) = delete;

  // Queues the alert; a full queue drops its oldest. Ignored after Close.
  void Submit(Alert alert);
  // Queues the last alert of the program and ends the sending by `deadline`: the queue is
  // worked through; when half the time left is needed for the last alert the rest is left
  // unsent, so the last alert is tried. Returns after the thread ended (by the deadline and a
  // poll interval). `last` may be null: nothing more is queued.
  void Close(const Alert* last, std::chrono::milliseconds limit);

  std::string Describe() const { return channel_->Describe(); }
  AlertSenderCounts counts() const;

 private:
  void Run();
  bool Attempt(const Alert& alert, bool last, std::string& error);
  AlertClock::time_point AttemptDeadline(AlertClock::time_point started, bool last) const;
  void NoteDrop(std::size_t dropped_total);

  std::unique_ptr<AlertChannel> channel_;
  AlertSenderLimits limits_;
  AlertNoteSink notes_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  AlertQueue queue_;
  bool closing_ = false;
  bool last_queued_ = false;  // the last alert waits in the queue
  std::size_t dropped_noted_ = 0;
  AlertSenderCounts counts_;

  // Read by the channel while it waits (on the sender's thread), written by Close.
  std::atomic<bool> closing_now_{false};
  std::atomic<AlertClock::rep> close_deadline_{0};
  std::atomic<AlertClock::rep> last_reserve_{0};  // time kept for the last alert
  std::atomic<bool> last_pending_{false};

  std::thread thread_;
};

}  // namespace trevik
