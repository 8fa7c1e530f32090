#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "broker/control/control_call.h"
#include "engine/item_slot.h"

namespace trevik {

// The answers the link waits for, per request type and slot: an answer is taken only while a
// request of its type and slot is outstanding; one that does not come in time is asked for
// again, a bounded number of times, and then given up.
class RequestWaits {
 public:
  RequestWaits(std::int32_t wait_seconds, std::int32_t max_reasks)
      : wait_seconds_(wait_seconds), max_reasks_(max_reasks) {}

  // The types whose answers are waited for.
  static bool Watched(std::int32_t type);
  static bool IsChartType(std::int32_t type);

  // A request was posted. False (nothing recorded) when it is a chart page and a page of that
  // chart is still awaited: one page at a time.
  bool Posted(const ControlCall& call, std::int64_t now);
  // A request of this type and slot is awaited.
  bool Outstanding(std::int32_t type, int slot) const;
  // Its answer came.
  void Answered(std::int32_t type, int slot, std::int64_t now);
  // The slot's item was dropped: its waits end.
  void EndSlot(int slot);
  // The waits of a type end for every slot (its answers are asked for afresh).
  void EndType(std::int32_t type);
  // Every outstanding request, to be sent again on a new connection: each waits from `now`
  // with its re-asks counted afresh, one answer awaited.
  std::vector<ControlCall> Restart(std::int64_t now);

  // What an overdue wait comes to.
  struct Due {
    bool give_up;  // else `call` is sent again
    std::int32_t type;
    int slot;
    ControlCall call;
  };
  std::vector<Due> Check(std::int64_t now);

 private:
  struct Wait {
    std::int32_t pending = 0;
    std::int64_t since = 0;
    std::int32_t reasks = 0;
    ControlCall call;
  };
  static int Index(std::int32_t type);
  Wait* Of(std::int32_t type, int slot);
  const Wait* Of(std::int32_t type, int slot) const;

  const std::int32_t wait_seconds_;
  const std::int32_t max_reasks_;
  std::array<std::array<Wait, kItemSlotCount>, 7> waits_{};
};

}  // namespace trevik
