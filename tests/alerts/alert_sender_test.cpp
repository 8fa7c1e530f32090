/*
 * Checks AlertSender's queue, retry and shutdown rules through a channel whose deliveries the test
 * holds back: a full queue drops the oldest waiting alerts and notes how many, a failed alert is
 * tried once more, Close is bounded in time yet still tries a final alert, and nothing is taken
 * after Close. The sender's worker calls GateChannel::Deliver while the test thread waits on the
 * same Shared block, which all parties touch only under its mutex. The test opens the gate with
 * Open and waits for attempts with WaitForAttempts, both signalling through the shared condition
 * variable.
 */
#include "alerts/alert_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "alerts/alert_text.h"

namespace trevik {
namespace {

using std::chrono::milliseconds;

// A channel the test holds: each delivery waits until the test opens the gate or the
// delivery's deadline passes, and the first `failures` attempts fail.
class GateChannel final : public AlertChannel {
 public:
  // Shared between the test thread and the sender's delivery thread; every field is read and
  // written only under mutex, and changed is notified on each attempt and when the gate opens.
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int failures = 0;
    // Both vectors hold the alert text.
    std::vector<std::string> attempts;   // event of each attempt, in order
    std::vector<std::string> delivered;  // text of each delivered alert, in order
  };
  explicit GateChannel(Shared& shared) : shared_(shared) {}
  std::string Describe() const override { return "gate"; }
  bool Deliver(const Alert& alert, const DeadlineSource& deadline, std::string& error) override {
    std::unique_lock lock(shared_.mutex);
    shared_.attempts.push_back(alert.text);
    // Wakes WaitForAttempts on the test thread as soon as an attempt is recorded.
    shared_.changed.notify_all();
    while (!shared_.open) {
      // Waits in slices of at most 5 ms and reads the deadline again each time, so a wakeup with
      // the gate still shut keeps waiting until the deadline has truly passed.
      if (shared_.changed.wait_until(lock,
                                     std::min(deadline(), AlertClock::now() + milliseconds(5))) ==
              std::cv_status::timeout &&
          AlertClock::now() >= deadline()) {
        error = "timed out";
        return false;
      }
    }
    // Failures are only used up once the gate is open, so a held attempt never counts as a
    // refusal.
    if (shared_.failures > 0) {
      --shared_.failures;
      error = "refused";
      return false;
    }
    shared_.delivered.push_back(alert.text);
    return true;
  }

 private:
  Shared& shared_;
};

Alert Numbered(int n) {
  return MessageBoxAlert("alert " + std::to_string(n), "");
}

void Open(GateChannel::Shared& shared) {
  const std::lock_guard lock(shared.mutex);
  shared.open = true;
  shared.changed.notify_all();
}

bool WaitForAttempts(GateChannel::Shared& shared, std::size_t count) {
  std::unique_lock lock(shared.mutex);
  return shared.changed.wait_for(lock, milliseconds(5000),
                                 [&] { return shared.attempts.size() >= count; });
}

AlertSenderLimits Limits(std::size_t capacity) {
  AlertSenderLimits limits;
  limits.queue_capacity = capacity;
  // A 60 s per-attempt timeout means an attempt ends only when the gate opens or the Close limit
  // cuts it short; the short retry pause keeps retries quick.
  limits.attempt_timeout = milliseconds(60000);
  limits.retry_pause = milliseconds(10);
  return limits;
}

TEST(AlertSenderTest, AFullQueueDropsTheOldestAndCountsAndNotesIt) {
  GateChannel::Shared shared;
  std::vector<std::string> notes;
  std::mutex notes_mutex;
  AlertSender sender(std::make_unique<GateChannel>(shared), Limits(4), [&](std::string_view line) {
    const std::lock_guard lock(notes_mutex);
    notes.emplace_back(line);
  });
  sender.Submit(Numbered(0));
  // Waiting until alert 0 is held by the channel fixes what the queue holds: the later alerts all
  // wait in it.
  ASSERT_TRUE(WaitForAttempts(shared, 1));  // alert 0 is on its way and holds the sender
  for (int n = 1; n <= 10; ++n) {
    sender.Submit(Numbered(n));
  }
  // Capacity 4 with alerts 1 to 10 queued keeps the newest four, 7 to 10, and drops 6.
  EXPECT_EQ(sender.counts().dropped, 6u);  // 1 to 6 went; 7 to 10 wait
  Open(shared);
  // nullptr means no final alert is sent at the end.
  sender.Close(nullptr, milliseconds(5000));
  const std::vector<std::string> expected = {"alert 0", "alert 7", "alert 8", "alert 9",
                                             "alert 10"};
  EXPECT_EQ(shared.delivered, expected);
  const AlertSenderCounts counts = sender.counts();
  EXPECT_EQ(counts.delivered, 5u);
  EXPECT_EQ(counts.dropped, 6u);
  EXPECT_EQ(counts.failed, 0u);
  const std::lock_guard lock(notes_mutex);
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes.front().find("the queue was full, 6 older alert(s) dropped"), std::string::npos)
      << notes.front();
}

TEST(AlertSenderTest, AFailedAlertIsTriedOnceMore) {
  struct Case {
    int failures;
    std::size_t attempts;
    std::size_t delivered;
  };
  // No failure gives one delivered attempt; one failure is cured by the retry; two failures use up
  // both attempts and count one failed alert.
  for (const Case c : {Case{0, 1, 1}, Case{1, 2, 1}, Case{2, 2, 0}}) {
    GateChannel::Shared shared;
    shared.open = true;
    shared.failures = c.failures;
    std::vector<std::string> notes;
    AlertSender sender(std::make_unique<GateChannel>(shared), Limits(8),
                       [&](std::string_view line) { notes.emplace_back(line); });
    sender.Submit(Numbered(1));
    sender.Close(nullptr, milliseconds(5000));
    EXPECT_EQ(shared.attempts.size(), c.attempts) << c.failures;
    EXPECT_EQ(shared.delivered.size(), c.delivered) << c.failures;
    EXPECT_EQ(sender.counts().failed, 1u - c.delivered);
    // A failure is noted once with the channel's error.
    const bool noted =
        !notes.empty() && notes.front().find("not delivered (refused)") != std::string::npos;
    EXPECT_EQ(noted, c.delivered == 0) << (notes.empty() ? "" : notes.front());
  }
}

// An endpoint that never answers: the end waits no longer than its limit, and the last alert
// is still tried in the half of the time kept for it.
TEST(AlertSenderTest, TheEndIsBoundedAndTheLastAlertIsTriedWhileTheChannelHangs) {
  GateChannel::Shared shared;
  // The gate is never opened, so every attempt hangs until its deadline.
  AlertSender sender(std::make_unique<GateChannel>(shared), Limits(64), {});
  for (int n = 0; n < 5; ++n) {
    sender.Submit(Numbered(n));
  }
  ASSERT_TRUE(WaitForAttempts(shared, 1));
  const Alert last = ProgramEndedAlert("trevik-headless", "");
  const auto started = AlertClock::now();
  sender.Close(&last, milliseconds(600));
  const auto took = std::chrono::duration_cast<milliseconds>(AlertClock::now() - started);
  EXPECT_LT(took.count(), 600 + 250);
  // At least 500 ms shows Close spent most of its 600 ms limit trying the final alert instead of
  // returning early.
  EXPECT_GE(took.count(), 500);
  ASSERT_FALSE(shared.attempts.empty());
  EXPECT_EQ(shared.attempts.back(), "trevik-headless 종료") << "the last alert was not tried";
  const AlertSenderCounts counts = sender.counts();
  EXPECT_EQ(counts.delivered, 0u);
  // Five queued alerts plus the final one make six, each either failed or left unsent.
  EXPECT_EQ(counts.failed + counts.unsent_at_end, 6u);
  EXPECT_GE(counts.unsent_at_end, 1u);
}

TEST(AlertSenderTest, NothingIsTakenAfterTheEnd) {
  GateChannel::Shared shared;
  shared.open = true;
  AlertSender sender(std::make_unique<GateChannel>(shared), Limits(8), {});
  // Closing an empty sender first ensures that the later Submit is ignored rather than delivered.
  sender.Close(nullptr, milliseconds(100));
  sender.Submit(Numbered(1));
  EXPECT_TRUE(shared.attempts.empty());
}

}  // namespace
}  // namespace trevik
