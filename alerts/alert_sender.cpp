/*
 * Runs one channel on its own thread. Submit and Close push onto the bounded queue under mutex_
 * and signal wake_. Run pops one alert at a time and delivers it outside the lock through Attempt,
 * retrying once after a pause. Close fixes a deadline and keeps half of the limit as a reserve for
 * the program's last alert. AttemptDeadline reads these atomics while a delivery waits, so alerts
 * before the last must end before the reserve starts; Close then joins the thread.
 */
#include "alerts/alert_sender.h"

#include <algorithm>

namespace trevik {
namespace {

// Drops are noted at the first one, then once more each time this many further drops have piled
// up.
constexpr std::size_t kDropsPerNote = 100;

// close_deadline_ keeps the time point as a raw tick count so it fits in an atomic; this turns it
// back.
AlertClock::time_point FromRep(AlertClock::rep rep) {
  return AlertClock::time_point(AlertClock::duration(rep));
}

}  // namespace

AlertSender::AlertSender(std::unique_ptr<AlertChannel> channel, const AlertSenderLimits& limits,
                         AlertNoteSink notes)
    : channel_(std::move(channel)),
      limits_(limits),
      notes_(std::move(notes)),
      queue_(limits.queue_capacity) {
  // The thread starts in the body, after every member Run touches has been initialised.
  thread_ = std::thread([this] { Run(); });
}

AlertSender::~AlertSender() {
  Close(nullptr, std::chrono::milliseconds(0));
}

void AlertSender::Submit(Alert alert) {
  {
    const std::lock_guard lock(mutex_);
    // After Close the thread may already be gone, so the alert is neither queued nor counted.
    if (closing_) {
      return;
    }
    queue_.Push(std::move(alert));
  }
  wake_.notify_one();
}

void AlertSender::Close(const Alert* last, std::chrono::milliseconds limit) {
  {
    const std::lock_guard lock(mutex_);
    // A second Close only waits for the thread; the first call's deadline and last alert stand.
    if (!closing_) {
      const AlertClock::time_point deadline = AlertClock::now() + limit;
      close_deadline_ = deadline.time_since_epoch().count();
      // Example: a 2000 ms limit keeps 1000 ms, so the other alerts must finish 1000 ms before the
      // deadline and the last alert has the rest.
      last_reserve_ = std::chrono::duration_cast<AlertClock::duration>(limit / 2).count();
      if (last != nullptr) {
        queue_.Push(*last);
        last_queued_ = true;
        last_pending_ = true;
      }
      closing_ = true;
      // closing_now_ mirrors closing_ as an atomic so AttemptDeadline can read it without mutex_
      // while Deliver runs.
      closing_now_ = true;
    }
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

AlertSenderCounts AlertSender::counts() const {
  const std::lock_guard lock(mutex_);
  AlertSenderCounts counts = counts_;
  counts.dropped = queue_.dropped();
  return counts;
}

// Example: attempt_timeout 8000 ms, a start at t, and Close giving a deadline of t+3000 with a
// 1000 ms reserve: a non-last alert gets t+2000, the last alert t+3000; before Close it is just
// t+8000.
AlertClock::time_point AlertSender::AttemptDeadline(AlertClock::time_point started,
                                                    bool last) const {
  AlertClock::time_point deadline = started + limits_.attempt_timeout;
  if (closing_now_) {
    AlertClock::time_point end = FromRep(close_deadline_);
    if (!last && last_pending_) {
      end -= AlertClock::duration(last_reserve_.load());
    }
    deadline = std::min(deadline, end);
  }
  return deadline;
}

bool AlertSender::Attempt(const Alert& alert, bool last, std::string& error) {
  const AlertClock::time_point started = AlertClock::now();
  const DeadlineSource deadline = [this, started, last] { return AttemptDeadline(started, last); };
  // The channel is not called when the deadline has already passed, e.g. once the reserve window
  // has begun.
  if (AlertClock::now() >= deadline()) {
    error = "no time left before the program's end";
    return false;
  }
  return channel_->Deliver(alert, deadline, error);
}

void AlertSender::NoteDrop(std::size_t dropped_total) {
  if (dropped_total == dropped_noted_ ||
      (dropped_noted_ != 0 && dropped_total - dropped_noted_ < kDropsPerNote)) {
    return;
  }
  dropped_noted_ = dropped_total;
  if (notes_) {
    notes_("alerts: " + channel_->Describe() + ": the queue was full, " +
           std::to_string(dropped_total) + " older alert(s) dropped so far");
  }
}

void AlertSender::Run() {
  std::size_t failures_in_a_row = 0;
  for (;;) {
    Alert alert;
    bool last = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !queue_.empty() || closing_; });
      // Checked on every wake, so drop notes come from this thread, never from the thread calling
      // Submit.
      NoteDrop(queue_.dropped());
      // An empty queue here means the wait ended only because closing_ is set.
      if (queue_.empty()) {
        return;  // closing and nothing left
      }
      if (closing_) {
        const AlertClock::time_point now = AlertClock::now();
        const AlertClock::time_point end = FromRep(close_deadline_);
        // Past the deadline everything left, the last alert included, counts as unsent.
        if (now >= end) {
          counts_.unsent_at_end += queue_.size();
          while (!queue_.empty()) {
            queue_.Pop();
          }
          return;
        }
        // The last alert is tried in the time kept for it: what is before it stays unsent.
        if (last_queued_ && queue_.size() > 1 &&
            now >= end - AlertClock::duration(last_reserve_.load())) {
          while (queue_.size() > 1) {
            queue_.Pop();
            ++counts_.unsent_at_end;
          }
        }
      }
      alert = queue_.Pop();
      // Nothing is queued after the alert Close pushed, so the pop that empties the queue is that
      // last alert.
      last = last_queued_ && queue_.empty();
    }
    std::string error;
    bool delivered = Attempt(alert, last, error);
    if (!delivered) {
      // One retry, after a pause that the program's end cuts short.
      std::unique_lock lock(mutex_);
      // The pause ends at retry_pause or this alert's deadline measured from the retry's start,
      // whichever is earlier; it is skipped at once when closing_ is already set.
      const AlertClock::time_point until =
          std::min(AlertClock::now() + limits_.retry_pause,
                   AttemptDeadline(AlertClock::now() + limits_.retry_pause, last));
      wake_.wait_until(lock, until, [this] { return closing_; });
      lock.unlock();
      std::string retry_error;
      delivered = Attempt(alert, last, retry_error);
      if (!delivered && !retry_error.empty()) {
        error = retry_error;
      }
    }
    // Cleared after the last alert's tries, so no later deadline keeps a reserve for it.
    if (last) {
      last_pending_ = false;
    }
    {
      const std::lock_guard lock(mutex_);
      // counts_ is read by counts() on other threads, hence the lock.
      ++(delivered ? counts_.delivered : counts_.failed);
    }
    // failures_in_a_row lives only on this thread: one note at the first failure and one when
    // delivery resumes, giving how many were missed.
    if (delivered && failures_in_a_row > 0) {
      if (notes_) {
        notes_("alerts: " + channel_->Describe() + ": delivered again after " +
               std::to_string(failures_in_a_row) + " alert(s) not delivered");
      }
      failures_in_a_row = 0;
    } else if (!delivered && failures_in_a_row++ == 0 && notes_) {
      notes_("alerts: " + channel_->Describe() + ": not delivered (" + error +
             "); further failures are counted");
    }
  }
}

}  // namespace trevik
