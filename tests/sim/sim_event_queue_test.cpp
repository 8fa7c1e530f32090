#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/brokerage/sim_events.h"

namespace trevik {
namespace {

SimPendingEvent EventDue(std::int64_t due, std::int32_t tag) {
  SimPendingEvent event{};
  event.due = due;
  event.number = tag;
  return event;
}

std::vector<std::int32_t> Drain(SimEventQueue& queue, std::int64_t now) {
  std::vector<std::int32_t> tags;
  SimPendingEvent event{};
  while (queue.PopDue(now, event)) {
    tags.push_back(event.number);
  }
  return tags;
}

// Delayed events wait while later-queued events that are due go first; events due at the
// same second keep the order they were queued in, whichever way they were stored.
TEST(SimEventQueue, RaisesEventsByDueTimeThenByQueueOrder) {
  SimEventQueue queue;
  queue.Push(EventDue(10, 1));
  queue.Push(EventDue(15, 2));  // delayed
  queue.Push(EventDue(10, 3));  // queued after a later one
  queue.Push(EventDue(12, 4));
  queue.Push(EventDue(15, 5));
  queue.Push(EventDue(11, 6));
  EXPECT_EQ(queue.size(), 6U);
  EXPECT_EQ(Drain(queue, 9), std::vector<std::int32_t>{});
  EXPECT_EQ(Drain(queue, 10), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(Drain(queue, 14), (std::vector<std::int32_t>{6, 4}));
  queue.Push(EventDue(15, 7));
  EXPECT_EQ(Drain(queue, 15), (std::vector<std::int32_t>{2, 5, 7}));
  EXPECT_TRUE(queue.empty());
}

// Events made in their place are ordered as pushed ones are and start from zeros but their
// due time; the line's slots are used again as it grows and empties, its order kept.
TEST(SimEventQueue, EventsMadeInPlaceAndTheLineUsedAgain) {
  SimEventQueue queue;
  queue.Push(EventDue(20, 1));
  queue.Emplace(10, [](SimPendingEvent& event) {  // earlier than the line's last: the heap
    EXPECT_EQ(event.due, 10);
    EXPECT_EQ(event.number, 0);
    EXPECT_EQ(event.real.price[0], '\0');
    EXPECT_EQ(event.texts, nullptr);
    event.number = 2;
  });
  queue.Emplace(20, [](SimPendingEvent& event) { event.number = 3; });
  EXPECT_EQ(Drain(queue, 9), std::vector<std::int32_t>{});
  EXPECT_EQ(Drain(queue, 19), std::vector<std::int32_t>{2});
  EXPECT_EQ(Drain(queue, 20), (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(queue.empty());
  // Around the ring many times, with the line growing past its slots while part-drained.
  std::int32_t pushed = 0;
  std::int32_t expected_next = 0;
  for (std::int64_t second = 100; second < 400; ++second) {
    for (int i = 0; i < 1 + second % 7; ++i) {
      queue.Push(EventDue(second, pushed++));
    }
    for (const std::int32_t tag : Drain(queue, second - 3)) {
      EXPECT_EQ(tag, expected_next++);
    }
  }
  for (const std::int32_t tag : Drain(queue, 400)) {
    EXPECT_EQ(tag, expected_next++);
  }
  EXPECT_EQ(expected_next, pushed);
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace trevik
