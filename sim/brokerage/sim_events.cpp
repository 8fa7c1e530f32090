#include "sim/brokerage/sim_events.h"

#include <algorithm>

namespace trevik {

bool SimEventQueue::Later(const Queued& a, const Queued& b) {
  return a.event.due != b.event.due ? a.event.due > b.event.due : a.order > b.order;
}

void SimEventQueue::Push(SimPendingEvent event) {
  Queued queued{next_order_++, std::move(event)};
  if (line_.empty() || line_.back().event.due <= queued.event.due) {
    line_.push_back(std::move(queued));
    return;
  }
  heap_.push_back(std::move(queued));
  std::push_heap(heap_.begin(), heap_.end(), Later);
}

bool SimEventQueue::PopDue(std::int64_t now, SimPendingEvent& event) {
  const bool from_heap = !heap_.empty() && (line_.empty() || Later(line_.front(), heap_.front()));
  if (from_heap) {
    if (heap_.front().event.due > now) {
      return false;
    }
    std::pop_heap(heap_.begin(), heap_.end(), Later);
    event = std::move(heap_.back().event);
    heap_.pop_back();
    return true;
  }
  if (line_.empty() || line_.front().event.due > now) {
    return false;
  }
  event = std::move(line_.front().event);
  line_.pop_front();
  return true;
}

}  // namespace trevik
