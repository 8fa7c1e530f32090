#include "sim/brokerage/sim_events.h"

#include <algorithm>

namespace trevik {

bool SimEventQueue::Later(const Queued& a, const Queued& b) {
  return a.event.due != b.event.due ? a.event.due > b.event.due : a.order > b.order;
}

void SimEventQueue::Push(SimPendingEvent event) {
  Emplace(event.due, [&event](SimPendingEvent& queued) { queued = std::move(event); });
}

SimPendingEvent* SimEventQueue::NextDue(std::int64_t now) {
  next_from_heap_ = !heap_.empty() && (line_.empty() || Later(line_.front(), heap_.front()));
  SimPendingEvent* next = nullptr;
  if (next_from_heap_) {
    next = &heap_.front().event;
  } else if (!line_.empty()) {
    next = &line_.front().event;
  }
  return next != nullptr && next->due <= now ? next : nullptr;
}

void SimEventQueue::DropNext() {
  if (next_from_heap_) {
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    heap_.pop_back();
  } else {
    line_.pop_front();
  }
}

bool SimEventQueue::PopDue(std::int64_t now, SimPendingEvent& event) {
  SimPendingEvent* next = NextDue(now);
  if (next == nullptr) {
    return false;
  }
  event = std::move(*next);
  DropNext();
  return true;
}

}  // namespace trevik
