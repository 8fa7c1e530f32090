/*
 * Checks the reconnect schedule that ReconnectBackoff keeps after a loss. Tries come due on a wait
 * that doubles after each failure, up to thirty seconds. Only one try runs at a time, and it ends
 * when told it failed or when it goes unanswered too long. A connection puts the next loss back on
 * the first wait.
 */
#include "broker/reconnect/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace trevik {
namespace {

using Phase = ReconnectBackoff::Phase;

// Every try fails at once: the moments of the tries after a loss at 1000.
std::vector<std::int64_t> TriesWhenEveryOneFails(std::int64_t until) {
  // The loss is at 1000 and time moves one second at a time, so each entry is the offset of a try
  // from the loss.
  ReconnectBackoff backoff;
  EXPECT_TRUE(backoff.Lost(1000));
  std::vector<std::int64_t> tries;
  for (std::int64_t now = 1000; now <= until; ++now) {
    if (backoff.TryDue(now)) {
      tries.push_back(now - 1000);
      backoff.Failed(now);
    }
  }
  return tries;
}

TEST(ReconnectBackoffTest, WaitsDoubleAfterEachFailureUpToThirtySeconds) {
  // The waits are 1, 2, 4, 8, 16 and then 30 each time, added to the try before: 31 + 30 = 61, 61
  // + 30 = 91, 91 + 30 = 121.
  const std::vector<std::int64_t> expected = {1, 3, 7, 15, 31, 61, 91, 121};
  EXPECT_EQ(TriesWhenEveryOneFails(1130), expected);
}

TEST(ReconnectBackoffTest, ATryWithoutAnswerFailsAfterItsWait) {
  ReconnectBackoff backoff;
  backoff.Lost(0);
  ASSERT_TRUE(backoff.TryDue(1));
  EXPECT_EQ(backoff.phase(), Phase::kTrying);
  EXPECT_FALSE(backoff.TryDue(5)) << "one try at a time";
  EXPECT_FALSE(backoff.TryOverdue(1 + ReconnectBackoff::kTryAnswerSeconds - 1));
  EXPECT_TRUE(backoff.TryOverdue(1 + ReconnectBackoff::kTryAnswerSeconds));
  // Failed returns the next wait: the second try waits 2 seconds, so it is due at 16 + 2.
  EXPECT_EQ(backoff.Failed(16), 2);
  EXPECT_EQ(backoff.next_try_at(), 18);
}

TEST(ReconnectBackoffTest, ALossToldAgainWhileAwayChangesNothing) {
  ReconnectBackoff backoff;
  EXPECT_TRUE(backoff.Lost(10));
  EXPECT_FALSE(backoff.Lost(12));
  EXPECT_EQ(backoff.next_try_at(), 11);
  // A failure told while waiting (not trying) keeps the wait.
  EXPECT_EQ(backoff.Failed(12), 1);
  EXPECT_EQ(backoff.tries(), 0);
}

TEST(ReconnectBackoffTest, AConnectionStartsTheNextLossFromTheFirstWait) {
  ReconnectBackoff backoff;
  backoff.Lost(0);
  for (std::int64_t now = 0; now < 40; ++now) {
    if (backoff.TryDue(now)) {
      backoff.Failed(now);
    }
  }
  // Inside the loop the tries at 1, 3, 7, 15 and 31 fail, which puts the sixth try at 31 + 30.
  ASSERT_TRUE(backoff.TryDue(61));
  EXPECT_EQ(backoff.tries(), 6);
  backoff.Connected();
  EXPECT_FALSE(backoff.away());
  EXPECT_FALSE(backoff.TryDue(100));
  EXPECT_TRUE(backoff.Lost(200));
  EXPECT_EQ(backoff.next_try_at(), 201);
}

}  // namespace
}  // namespace trevik
