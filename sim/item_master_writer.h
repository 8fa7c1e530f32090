#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace trevik {

// Writes the terminal's item master file: fixed records of 256 bytes, CP949 text. Byte
// positions count from 0.
//
//   0..15    item code, zero-terminated (the leading text of the record)
//   16..63   item name, CP949, zero-padded
//   108      price decimals + 1, one digit
//   109..120 tick unit, a real number, right-aligned, padded with blanks (byte 109 stays
//            blank, so the integer that begins at byte 108 ends there)
//   121..129 tick multiplier, an integer, right-aligned, padded with blanks (0 counts as 1)
//   130..133 price display code, an integer, right-aligned, padded with blanks (32: prices
//            are shown in 32nds; every other value: decimal display)
//   every other byte a blank, byte 255 a line feed
//
// A reader takes the first record whose leading text occurs within the item code, so a code
// that lies within another one ("NQZ20" within "MNQZ20") must come after it.
struct ItemMasterRecord {
  std::string code;                 // at most 15 characters
  std::string name_utf8;            // cut to 47 CP949 bytes
  std::int32_t price_decimals;      // 0..8
  double tick_unit;                 // written with up to 11 characters
  std::int32_t tick_multiplier;     // 0..999999999
  std::int32_t price_display_code;  // 0..9999
};

// Where the simulated terminal keeps its item master file inside the home folder.
std::filesystem::path SimItemMasterPath(const std::filesystem::path& home);

// The 256 bytes of one record; false (and `out` untouched) when a value does not fit.
bool FormatItemMasterRecord(const ItemMasterRecord& record, std::string& out);

// Writes the records as a whole file, replacing it at once (a reader sees the old file or
// the new one, never a part); false when a record does not fit or the file cannot be
// written.
bool WriteItemMasterFile(const std::filesystem::path& file,
                         std::span<const ItemMasterRecord> records);

}  // namespace trevik
