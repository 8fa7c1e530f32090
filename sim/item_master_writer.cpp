/*
 * Lays out item master records as fixed 256-byte lines and writes a whole file of them.
 * FormatItemMasterRecord checks each value against its field, starts from a blank record and
 * places the code, the CP949 name and the numbers at the byte offsets below. WriteItemMasterFile
 * formats every record before it writes, so a single record that does not fit means no write at
 * all.
 */
#include "sim/item_master_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "base/atomic_file.h"
#include "base/text_encoding.h"

namespace trevik {
namespace {

constexpr std::size_t kRecordSize = 256;
constexpr std::size_t kCodeBegin = 0;
constexpr std::size_t kCodeSize = 16;
constexpr std::size_t kNameBegin = 16;
constexpr std::size_t kNameSize = 48;
constexpr std::size_t kDecimalsBegin = 108;
constexpr std::size_t kTickUnitBegin = 109;
constexpr std::size_t kTickUnitSize = 12;
constexpr std::size_t kMultiplierBegin = 121;
constexpr std::size_t kMultiplierSize = 9;
constexpr std::size_t kDisplayCodeBegin = 130;
constexpr std::size_t kDisplayCodeSize = 4;

// Right-aligns `text` in a field of `size` bytes; false when it does not fit.
bool PutRight(std::string& record, std::size_t begin, std::size_t size, std::string_view text) {
  // Bytes to the left of the text keep what the record already had, here blanks.
  if (text.size() > size) {
    return false;
  }
  record.replace(begin + size - text.size(), text.size(), text);
  return true;
}

}  // namespace

std::filesystem::path SimItemMasterPath(const std::filesystem::path& home) {
  return home / "sim" / "new_apifucode.dat";
}

bool FormatItemMasterRecord(const ItemMasterRecord& record, std::string& out) {
  // A code of 16 or more characters is rejected so that at least one zero byte follows it as a
  // terminator; an embedded zero would end the code early.
  if (record.code.empty() || record.code.size() >= kCodeSize ||
      record.code.find('\0') != std::string::npos || record.price_decimals < 0 ||
      record.price_decimals > 8 || record.tick_multiplier < 0 || record.price_display_code < 0 ||
      record.price_display_code > 9999) {
    return false;
  }
  std::string cp949_name;
  if (!Utf8ToCp949(record.name_utf8, cp949_name)) {
    return false;
  }
  std::string text(kRecordSize, ' ');
  // The code and name fields are zeroed before copying, so their unused bytes are zeros rather
  // than blanks.
  text.replace(kCodeBegin, kCodeSize, kCodeSize, '\0');
  text.replace(kCodeBegin, record.code.size(), record.code);
  text.replace(kNameBegin, kNameSize, kNameSize, '\0');
  const std::string_view name = CutCp949(cp949_name, kNameSize - 1);
  text.replace(kNameBegin, name.size(), name);
  // Decimals 0..8 become the digit '1'..'9'.
  text[kDecimalsBegin] = static_cast<char>('0' + record.price_decimals + 1);
  char number[32];
  // to_chars writes the C locale's form, so the file is the same in every locale; an
  // infinite tick unit would not read back as a number.
  if (!(record.tick_unit > 0.0) || !std::isfinite(record.tick_unit)) {
    return false;
  }
  // At most ten significant digits; the text must stay under 12 characters so the leftmost byte of
  // the field stays blank. Example: 0.25 gives "0.25", placed at bytes 117..120.
  const auto [end, error] = std::to_chars(number, number + sizeof number, record.tick_unit,
                                          std::chars_format::general, 10);
  const std::string_view tick_unit(number, static_cast<std::size_t>(end - number));
  if (error != std::errc{} || tick_unit.size() > kTickUnitSize - 1 ||
      !PutRight(text, kTickUnitBegin, kTickUnitSize, tick_unit)) {
    return false;
  }
  // A nonnegative int32 prints as up to ten digits, so a multiplier above 999999999 fails the
  // nine-byte field.
  std::snprintf(number, sizeof number, "%d", record.tick_multiplier);
  if (!PutRight(text, kMultiplierBegin, kMultiplierSize, number)) {
    return false;
  }
  std::snprintf(number, sizeof number, "%d", record.price_display_code);
  if (!PutRight(text, kDisplayCodeBegin, kDisplayCodeSize, number)) {
    return false;
  }
  text[kRecordSize - 1] = '\n';
  out = std::move(text);
  return true;
}

bool WriteItemMasterFile(const std::filesystem::path& file,
                         std::span<const ItemMasterRecord> records) {
  std::string contents;
  for (const ItemMasterRecord& record : records) {
    std::string one;
    if (!FormatItemMasterRecord(record, one)) {
      return false;
    }
    contents += one;
  }
  std::string error_text;
  // The error text is not passed back; a failed write shows only as false.
  return WriteFileAtomically(file, contents, {.flush = false, .make_folder = true}, error_text);
}

}  // namespace trevik
