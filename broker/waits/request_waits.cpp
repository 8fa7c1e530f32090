/*
 * Tracks, for seven request types and every item slot, how many answers are awaited, since when,
 * and the last call posted, so that overdue requests can be sent again or given up. Posted and
 * Answered move the count. Check is polled with the current time and returns the overdue waits as
 * Due entries. Restart sends everything outstanding again on a new connection. EndSlot and EndType
 * drop waits outright.
 */
#include "broker/waits/request_waits.h"

#include "engine/messages.h"

namespace trevik {
namespace {

// A type's position in this list is its first index into waits_; the seven entries match the 7 in
// Index and in the array size.
constexpr std::int32_t kWatchedTypes[] = {
    kRequestAccount, kRequestPositions,     kRequestUnfilled,   kRequestOrderable,
    kRequestQuote,   kRequestMinuteHistory, kRequestTickHistory};

}  // namespace

int RequestWaits::Index(std::int32_t type) {
  for (int i = 0; i < 7; ++i) {
    if (kWatchedTypes[i] == type) {
      return i;
    }
  }
  return -1;
}

bool RequestWaits::Watched(std::int32_t type) {
  return Index(type) >= 0;
}

bool RequestWaits::IsChartType(std::int32_t type) {
  return type == kRequestMinuteHistory || type == kRequestTickHistory;
}

RequestWaits::Wait* RequestWaits::Of(std::int32_t type, int slot) {
  const int index = Index(type);
  // Unwatched types and out-of-range slots give null, and the callers then track nothing.
  if (index < 0 || slot < 0 || slot >= kItemSlotCount) {
    return nullptr;
  }
  return &waits_[static_cast<std::size_t>(index)][static_cast<std::size_t>(slot)];
}

const RequestWaits::Wait* RequestWaits::Of(std::int32_t type, int slot) const {
  return const_cast<RequestWaits*>(this)->Of(type, slot);
}

bool RequestWaits::Posted(const ControlCall& call, std::int64_t now) {
  Wait* wait = Of(call.type, call.slot);
  if (wait == nullptr) {
    // An unwatched request is never held back.
    return true;
  }
  // Chart pages go one at a time: a second page is refused until the first is answered.
  if (IsChartType(call.type) && wait->pending > 0) {
    return false;
  }
  // Other types may stack up. Only the latest call is kept, and its re-asks start again from zero.
  ++wait->pending;
  wait->since = now;
  wait->reasks = 0;
  wait->call = call;
  return true;
}

bool RequestWaits::Outstanding(std::int32_t type, int slot) const {
  const Wait* wait = Of(type, slot);
  return wait != nullptr && wait->pending > 0;
}

void RequestWaits::Answered(std::int32_t type, int slot, std::int64_t now) {
  if (Wait* wait = Of(type, slot)) {
    // The count never drops below zero, so an extra or late answer leaves it at zero.
    wait->pending = wait->pending > 0 ? wait->pending - 1 : 0;
    wait->reasks = 0;
    // since moves as well, so any further stacked answer gets a full wait from now.
    wait->since = now;
  }
}

void RequestWaits::EndSlot(int slot) {
  for (auto& type : waits_) {
    type[static_cast<std::size_t>(slot)] = Wait{};
  }
}

void RequestWaits::EndType(std::int32_t type) {
  const int index = Index(type);
  if (index >= 0) {
    waits_[static_cast<std::size_t>(index)].fill(Wait{});
  }
}

std::vector<ControlCall> RequestWaits::Restart(std::int64_t now) {
  std::vector<ControlCall> calls;
  for (auto& type : waits_) {
    for (Wait& wait : type) {
      if (wait.pending <= 0) {
        continue;
      }
      // Several stacked requests collapse into one awaited answer, since only the last call was
      // kept.
      wait.pending = 1;
      wait.since = now;
      wait.reasks = 0;
      calls.push_back(wait.call);
    }
  }
  return calls;
}

std::vector<RequestWaits::Due> RequestWaits::Check(std::int64_t now) {
  std::vector<Due> due;
  for (std::size_t t = 0; t < waits_.size(); ++t) {
    for (int slot = 0; slot < kItemSlotCount; ++slot) {
      Wait& wait = waits_[t][static_cast<std::size_t>(slot)];
      // With wait_seconds_ 10 and max_reasks_ 2, a request posted at 0 is asked again at 10 and 20
      // and given up at 30.
      if (wait.pending <= 0 || now - wait.since < wait_seconds_) {
        continue;
      }
      if (wait.reasks < max_reasks_) {
        ++wait.reasks;
        wait.since = now;
        due.push_back(Due{false, kWatchedTypes[t], slot, wait.call});
        continue;
      }
      wait.pending = 0;
      wait.reasks = 0;
      // A give-up carries an empty call. Its pending count is cleared, so Check reports it only
      // once.
      due.push_back(Due{true, kWatchedTypes[t], slot, ControlCall{}});
    }
  }
  return due;
}

}  // namespace trevik
