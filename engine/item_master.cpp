/*
 * Finds an item's tick size, price decimals and display code in the terminal's item master file
 * and writes them into an ItemSlot. ReadItemMaster reads the whole file in 4096-byte blocks and
 * passes it to FindItemMasterEntry. That function walks whole 256-byte records and takes the first
 * one whose leading text occurs in the blank-padded item code. ApplyItemMaster then copies the
 * entry into the slot, together with the fee per contract.
 */
#include "engine/item_master.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/leading_number.h"

namespace trevik {
namespace {

constexpr std::size_t kDecimalsBegin = 108;
constexpr std::size_t kTickUnitBegin = 109;
constexpr std::size_t kTickUnitSize = 12;
constexpr std::size_t kMultiplierBegin = 121;
constexpr std::size_t kMultiplierSize = 9;
constexpr std::size_t kDisplayCodeBegin = 130;
constexpr std::size_t kDisplayCodeSize = 4;

// The leading number of a field, read up to the field's end (the bytes after it are not
// read); the same in every locale.
double FieldReal(std::string_view record, std::size_t begin, std::size_t size) {
  return LeadingReal(record.substr(begin, size));
}

std::int32_t FieldInteger(std::string_view record, std::size_t begin, std::size_t size) {
  return LeadingInteger(record.substr(begin, size));
}

}  // namespace

std::filesystem::path DefaultItemMasterPath(const std::filesystem::path& home) {
  return home / "sim" / "new_apifucode.dat";
}

ItemMasterResult FindItemMasterEntry(std::string_view contents, std::string_view item_code,
                                     ItemMasterEntry& entry) {
  // A code longer than 8 characters cannot be padded to 8, so it is never found.
  if (item_code.size() > static_cast<std::size_t>(kItemCodeLength)) {
    return ItemMasterResult::kNotFound;
  }
  char padded[kItemCodeLength + 1];
  // "%-8.*s" pads the code with blanks on the right: "ES" becomes "ES" followed by six blanks.
  std::snprintf(padded, sizeof padded, "%-8.*s", static_cast<int>(item_code.size()),
                item_code.data());
  const std::string_view code_text(padded);
  // Only whole records are read; a tail shorter than 256 bytes is skipped.
  for (std::size_t at = 0; at + kItemMasterRecordSize <= contents.size();
       at += kItemMasterRecordSize) {
    const std::string_view record = contents.substr(at, kItemMasterRecordSize);
    // When the record has no zero byte, all 256 bytes form the leading text.
    const std::size_t lead = record.find('\0');
    const std::string_view leading = record.substr(0, lead);
    // A record with no leading text would match every code: it names no item.
    if (leading.empty() || code_text.find(leading) == std::string_view::npos) {
      continue;
    }
    // The integer that begins at byte 108 runs on until its first non-digit, as written.
    const std::int64_t decimals_plus_one =
        FieldInteger(record, kDecimalsBegin, kItemMasterRecordSize);
    std::int32_t multiplier = FieldInteger(record, kMultiplierBegin, kMultiplierSize);
    // A multiplier of 0 is taken as 1, so the tick unit stands alone.
    if (multiplier == 0) {
      multiplier = 1;
    }
    const double tick_size =
        FieldReal(record, kTickUnitBegin, kTickUnitSize) * static_cast<double>(multiplier);
    const std::int64_t decimals = decimals_plus_one - 1;
    // An unusable matching record ends the search with kNotFound, even when a later record would
    // match. A '0' at byte 108 gives decimals −1 and is rejected; a NaN tick size fails the > 0
    // test.
    if (!(tick_size > 0.0) || decimals < 0 || decimals > 15) {
      return ItemMasterResult::kNotFound;
    }
    entry.tick_size = tick_size;
    entry.price_decimals = static_cast<std::int32_t>(decimals);
    entry.price_display_code = FieldInteger(record, kDisplayCodeBegin, kDisplayCodeSize);
    return ItemMasterResult::kFound;
  }
  return ItemMasterResult::kNotFound;
}

ItemMasterResult ReadItemMaster(const std::filesystem::path& file, std::string_view item_code,
                                ItemMasterEntry& entry) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) {
    return ItemMasterResult::kUnreadable;
  }
  std::string contents;
  char block[4096];
  bool failed = false;
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, stream);
    contents.append(block, got);
    // A short read ends the loop, and ferror tells the end of the file apart from a read error.
    if (got < sizeof block) {
      failed = std::ferror(stream) != 0;
      break;
    }
  }
  std::fclose(stream);
  if (failed) {
    return ItemMasterResult::kUnreadable;
  }
  return FindItemMasterEntry(contents, item_code, entry);
}

void ApplyItemMaster(const ItemMasterEntry& entry, std::int32_t fee_sale, ItemSlot& slot) {
  slot.instrument.tick_size = entry.tick_size;
  slot.instrument.price_decimals = entry.price_decimals;
  slot.instrument.price_display_code = entry.price_display_code;
  slot.instrument.fee_per_contract = FeePerContract(fee_sale);
  slot.identity.master_found = true;
  // Copies 4 bytes: "USD" and its terminating zero.
  std::memcpy(slot.identity.currency, "USD", 4);
}

}  // namespace trevik
