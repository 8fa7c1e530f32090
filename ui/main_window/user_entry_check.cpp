/*
 * Decides whether an entry the operator asks for may go ahead, judging from the slot's position,
 * its open sets and the strategy settings, and supplies the message text for each refusal.
 * CheckUserEntry uses NextUserEntryQuantity for its orderable check and returns the first refusal
 * it meets.
 */
#include "ui/main_window/user_entry_check.h"

#include "engine/item_slot.h"
#include "persistence/strategy_settings.h"

namespace trevik {

std::int32_t NextUserEntryQuantity(const ItemSlot& slot, const StrategySettings& settings) {
  const PositionBook& book = slot.book;
  if (book.open_count <= 0) {
    return settings.in_count;
  }
  switch (settings.in_2th_type) {
    case 1:
      // With two open sets and in_2th_count 3, type 1 gives 9, and type 2 with a newest in_volume
      // of 4 gives 12.
      return (book.open_count + 1) * settings.in_2th_count;
    case 2:
      return book.open_sets[book.open_count - 1].in_volume * settings.in_2th_count;
    default:
      return settings.in_2th_count;
  }
}

UserEntryRefusal CheckUserEntry(const ItemSlot& slot, const StrategySettings& settings,
                                std::int32_t side) {
  // Any side other than kSideBuy is treated as a sell, so its opposite is kSideBuy.
  const std::int32_t opposite = side == kSideBuy ? kSideSell : kSideBuy;
  if (slot.position.side == opposite || settings.trade_way == opposite) {
    return UserEntryRefusal::kOppositeSide;
  }
  const PositionBook& book = slot.book;
  const std::int32_t quantity = NextUserEntryQuantity(slot, settings);
  if (book.open_count > 0) {
    const PositionSet& newest = book.open_sets[book.open_count - 1];
    // A cancelled newest set never blocks an entry, even when it is only partly filled.
    if (newest.in_cancel == 0 && newest.in_cheqty < newest.in_volume) {
      return UserEntryRefusal::kEntryUnfilled;
    }
  }
  if (slot.position.orderable_quantity < quantity) {
    return UserEntryRefusal::kOrderableExceeded;
  }
  // An in_accum_count of 0 or less refuses every entry, the first one included, since open_count 0
  // is already at or above it.
  if (book.open_count >= settings.in_accum_count) {
    return UserEntryRefusal::kAccumulationReached;
  }
  return UserEntryRefusal::kNone;
}

const char* UserEntryRefusalText(UserEntryRefusal refusal) {
  switch (refusal) {
    case UserEntryRefusal::kOppositeSide:
      return "셋팅 포지션과 반대방향으로 진입 할수 없습니다.";
    case UserEntryRefusal::kEntryUnfilled:
      return "현재 미체결된 진입주문이 체결완료된 후 추가진입 할수 있습니다.";
    case UserEntryRefusal::kOrderableExceeded:
      return "주문가능 수량을 초과하여 추가진입 할수 없습니다.";
    case UserEntryRefusal::kAccumulationReached:
      return "누적진입 횟수를 초과하여 추가진입 할수 없습니다.";
    case UserEntryRefusal::kNone:
      break;
  }
  return "";
}

}  // namespace trevik
