/*
 * Keeps pending events ordered by due time and then by queue order. An event due no earlier than
 * the line's last event goes to a ring-buffer line, and an earlier one goes to a binary heap. The
 * next event is the earlier of the line's front and the heap's top. PopDue has NextDue pick the
 * side and note it in next_from_heap_, then DropNext removes from that side, so the two always run
 * as a pair with no push between them.
 */
#include "sim/brokerage/sim_events.h"

#include <algorithm>
#include <new>

namespace trevik {

bool SimEventQueue::Later(const Queued& a, const Queued& b) {
  // True when a comes after b: it is due later, or it is due at the same time and was queued
  // later. Used as the heap comparator, it keeps the earliest (due, order) on top.
  return a.event.due != b.event.due ? a.event.due > b.event.due : a.order > b.order;
}

SimEventQueue::Queued& SimEventQueue::Line::emplace_back() {
  if (count_ == slots_.size()) {
    Grow();
  }
  // The slot count is a power of two (16, then doubled), so masking wraps the ring index. For
  // example, head 14 and count 3 in 16 slots give slot 1.
  Queued* slot = &slots_[(head_ + count_) & (slots_.size() - 1)];
  ++count_;
  // Made anew in its place: zeros, without a temporary moved in.
  slot->~Queued();
  slot = new (slot) Queued{};
  return *slot;
}

void SimEventQueue::Line::pop_front() {
  slots_[head_].event.texts.reset();
  head_ = (head_ + 1) & (slots_.size() - 1);
  --count_;
}

void SimEventQueue::Line::Grow() {
  std::vector<Queued> grown(std::max<std::size_t>(16, slots_.size() * 2));
  for (std::size_t i = 0; i < count_; ++i) {
    grown[i] = std::move(slots_[(head_ + i) & (slots_.size() - 1)]);
  }
  slots_ = std::move(grown);
  head_ = 0;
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
