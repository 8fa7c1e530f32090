#pragma once

#include <cstdint>

namespace trevik {

struct ItemSlot;
struct StrategySettings;

// Why an entry asked for by the operator is refused.
enum class UserEntryRefusal {
  kNone,
  kOppositeSide,       // against the position or against the allowed trade way
  kEntryUnfilled,      // the newest set still waits for entry fills
  kOrderableExceeded,  // not enough orderable quantity for the next set
  kAccumulationReached,
};

// The quantity the next set would be ordered with, before the cap at the orderable quantity:
// the first set in_count; an add-on by in_2th_type (0 in_2th_count, 1 the new set number
// times in_2th_count, 2 the newest set's entry quantity times in_2th_count).
std::int32_t NextUserEntryQuantity(const ItemSlot& slot, const StrategySettings& settings);

// The checks of an operator entry on `side` (2 buy, 1 sell), in their order.
UserEntryRefusal CheckUserEntry(const ItemSlot& slot, const StrategySettings& settings,
                                std::int32_t side);

// The message box text of a refusal (empty for kNone).
const char* UserEntryRefusalText(UserEntryRefusal refusal);

}  // namespace trevik
