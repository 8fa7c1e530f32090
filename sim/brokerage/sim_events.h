#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trevik {

// One record of a live feed: the trade feed, or the book with the best bid and ask. Each
// text is zero-terminated and its length kept beside it.
struct SimRealRecord {
  char date[9];
  char time[7];
  char price[24];
  char bid[24];
  char ask[24];
  std::size_t date_size;
  std::size_t time_size;
  std::size_t price_size;
  std::size_t bid_size;
  std::size_t ask_size;
  bool book;
};

struct SimNotice {
  std::string id;
  std::vector<std::pair<std::int32_t, std::string>> fields;
};

enum class SimEventKind { kConnect, kTrData, kReal, kOrder, kTrMessage, kServerMessage };

struct SimEventTexts {
  std::string t1;
  std::string t2;
  std::string t3;
  std::string t4;
  std::string t5;
  SimNotice notice;
};

// An event waiting to be raised. Live records carry their item and values inline; other
// events their texts.
struct SimPendingEvent {
  SimEventKind kind;
  std::int64_t due;
  std::int32_t number;  // status code
  std::size_t item;
  SimRealRecord real;
  std::unique_ptr<SimEventTexts> texts;
  std::uint64_t ends_order;    // the record id of the order whose end this tells; 0 none
  bool tells_orders;           // an unfilled-orders or positions answer
  std::uint64_t ends_covered;  // with tells_orders: the order ends it covers
  // The log-in it belongs to: the answers, notices and records of a connection that was lost
  // are never raised on a later one.
  std::uint64_t session;
};

// Events by the time they are due, those due at the same second in the order they were
// queued. Events queued in time order (the live feed, answers, messages) wait in a plain
// line; one queued earlier than the line's last (after a delayed one) waits in a heap, so
// finding the next due event never scans the queue.
class SimEventQueue {
 public:
  void Push(SimPendingEvent event);
  // Queues an event due at `due`, made in its place by `fill` (an event of zeros to fill in,
  // its due time set; `fill` must leave that time as it is).
  template <typename Fill>
  void Emplace(std::int64_t due, Fill&& fill) {
    const bool in_line = line_.empty() || line_.back().event.due <= due;
    Queued& queued = in_line ? line_.emplace_back() : heap_.emplace_back();
    queued.order = next_order_++;
    queued.event.due = due;
    fill(queued.event);
    if (!in_line) {
      std::push_heap(heap_.begin(), heap_.end(), Later);
    }
  }
  // The next event due by `now` moved into `event`; false when none is due.
  bool PopDue(std::int64_t now, SimPendingEvent& event);
  std::size_t size() const { return line_.size() + heap_.size(); }
  bool empty() const { return line_.empty() && heap_.empty(); }

 private:
  struct Queued {
    std::uint64_t order;
    SimPendingEvent event;
  };
  // The line of events in a ring of slots used again and again (a deque would take and free
  // memory every other event).
  class Line {
   public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    Queued& front() { return slots_[head_]; }
    const Queued& front() const { return slots_[head_]; }
    const Queued& back() const { return slots_[(head_ + count_ - 1) & (slots_.size() - 1)]; }
    Queued& emplace_back();  // a slot of zeros at the end
    void pop_front();

   private:
    void Grow();

    std::vector<Queued> slots_;  // a power of two of them, or none
    std::size_t head_ = 0;
    std::size_t count_ = 0;
  };
  static bool Later(const Queued& a, const Queued& b);
  // The next event due by `now`, left where it waits (null when none is due); DropNext then
  // removes it.
  SimPendingEvent* NextDue(std::int64_t now);
  void DropNext();

  Line line_;                 // due times never fall along it
  std::vector<Queued> heap_;  // a heap with the earliest (due, order) on top
  std::uint64_t next_order_ = 0;
  bool next_from_heap_ = false;  // where the event NextDue gave waits
};

}  // namespace trevik
