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

// Events made in their place are ordered as pushed ones are, start from zeros but their due
// time, and the next due one can be read where it waits before it is dropped.
TEST(SimEventQueue, EventsMadeInPlaceAndReadWhereTheyWait) {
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
  EXPECT_EQ(queue.NextDue(9), nullptr);
  SimPendingEvent* next = queue.NextDue(10);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->number, 2);
  queue.DropNext();
  EXPECT_EQ(queue.NextDue(19), nullptr);
  EXPECT_EQ(Drain(queue, 20), (std::vector<std::int32_t>{1, 3}));
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace trevik
