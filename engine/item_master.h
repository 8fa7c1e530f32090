#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/item_slot.h"

namespace trevik {

// The brokerage terminal's item master file: fixed records of 256 bytes, CP949 text, read
// one after another from the start of the file. Byte positions count from 0.
//
//   0..15    item code, zero-terminated (the leading text of the record)
//   16..63   item name, CP949, zero-padded (not read by the engine)
//   108      price decimals + 1, one digit
//   109..120 tick unit, a real number, right-aligned, padded with blanks
//   121..129 tick multiplier, an integer, right-aligned, padded with blanks (0 counts as 1)
//   130..133 price display code, an integer, right-aligned, padded with blanks (32: prices
//            are shown in 32nds; every other value: decimal display)
//   every other byte a blank, byte 255 a line feed
//
// The record taken is the first one whose leading text occurs within the slot's item code
// written as "%-8s"; tick size = tick unit × tick multiplier; price decimals = the integer
// that begins at byte 108, minus 1.
inline constexpr std::size_t kItemMasterRecordSize = 256;

// Where the simulated terminal keeps its item master file inside the home folder (the
// simulated brokerage writes it there; sim/item_master_writer.h).
std::filesystem::path DefaultItemMasterPath(const std::filesystem::path& home);

// What one record says about an item.
struct ItemMasterEntry {
  double tick_size;
  std::int32_t price_decimals;
  std::int32_t price_display_code;
};

enum class ItemMasterResult {
  kFound,
  kNotFound,    // no record matches, or the matching record is unusable (tick size <= 0)
  kUnreadable,  // the file cannot be opened or read
};

// Looks the item code up in the file. A record cut short at the end of the file is not read.
// A code longer than 8 characters is never found.
ItemMasterResult ReadItemMaster(const std::filesystem::path& file, std::string_view item_code,
                                ItemMasterEntry& entry);

// Looks the item code up in file contents already read.
ItemMasterResult FindItemMasterEntry(std::string_view contents, std::string_view item_code,
                                     ItemMasterEntry& entry);

// Takes a found entry into the slot: constants, found flag, currency "USD" and the fee per
// contract per side of `fee_sale` × 0.01 dollars.
void ApplyItemMaster(const ItemMasterEntry& entry, std::int32_t fee_sale, ItemSlot& slot);

// The fee per contract and side, dollars, of the negotiated fee setting (hundredths).
constexpr double FeePerContract(std::int32_t fee_sale) {
  return static_cast<double>(fee_sale) * 0.01;
}

}  // namespace trevik
