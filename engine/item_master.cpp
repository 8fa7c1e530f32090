#include "engine/item_master.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/leading_number.h"
#include "base/text_encoding.h"

namespace trevik {
namespace {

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

// The leading number of a field, read up to the field's end (the bytes after it are not
// read); the same in every locale.
double FieldReal(std::string_view record, std::size_t begin, std::size_t size) {
  return LeadingReal(record.substr(begin, size));
}

std::int32_t FieldInteger(std::string_view record, std::size_t begin, std::size_t size) {
  return LeadingInteger(record.substr(begin, size));
}

// Right-aligns `text` in a field of `size` bytes; false when it does not fit.
bool PutRight(std::string& record, std::size_t begin, std::size_t size, std::string_view text) {
  if (text.size() > size) {
    return false;
  }
  record.replace(begin + size - text.size(), text.size(), text);
  return true;
}

}  // namespace

std::filesystem::path DefaultItemMasterPath(const std::filesystem::path& home) {
  return home / "sim" / "new_apifucode.dat";
}

ItemMasterResult FindItemMasterEntry(std::string_view contents, std::string_view item_code,
                                     ItemMasterEntry& entry) {
  if (item_code.size() > static_cast<std::size_t>(kItemCodeLength)) {
    return ItemMasterResult::kNotFound;
  }
  char padded[kItemCodeLength + 1];
  std::snprintf(padded, sizeof padded, "%-8.*s", static_cast<int>(item_code.size()),
                item_code.data());
  const std::string_view code_text(padded);
  for (std::size_t at = 0; at + kItemMasterRecordSize <= contents.size();
       at += kItemMasterRecordSize) {
    const std::string_view record = contents.substr(at, kItemMasterRecordSize);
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
    if (multiplier == 0) {
      multiplier = 1;
    }
    const double tick_size =
        FieldReal(record, kTickUnitBegin, kTickUnitSize) * static_cast<double>(multiplier);
    const std::int64_t decimals = decimals_plus_one - 1;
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
  slot.instrument.fee_per_contract = static_cast<double>(fee_sale) * 0.01;
  slot.identity.master_found = true;
  std::memcpy(slot.identity.currency, "USD", 4);
}

bool FormatItemMasterRecord(const ItemMasterRecord& record, std::string& out) {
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
  std::string text(kItemMasterRecordSize, ' ');
  text.replace(kCodeBegin, kCodeSize, kCodeSize, '\0');
  text.replace(kCodeBegin, record.code.size(), record.code);
  text.replace(kNameBegin, kNameSize, kNameSize, '\0');
  const std::string_view name = CutCp949(cp949_name, kNameSize - 1);
  text.replace(kNameBegin, name.size(), name);
  text[kDecimalsBegin] = static_cast<char>('0' + record.price_decimals + 1);
  char number[32];
  // Written as "%.10g" writes it in the C locale, so the file is the same in every locale;
  // an infinite tick unit would not read back as a number.
  if (!(record.tick_unit > 0.0) || !std::isfinite(record.tick_unit)) {
    return false;
  }
  const auto [end, error] = std::to_chars(number, number + sizeof number, record.tick_unit,
                                          std::chars_format::general, 10);
  const std::string_view tick_unit(number, static_cast<std::size_t>(end - number));
  // Byte 109 stays blank so that the integer beginning at byte 108 ends there.
  if (error != std::errc{} || tick_unit.size() > kTickUnitSize - 1 ||
      !PutRight(text, kTickUnitBegin, kTickUnitSize, tick_unit)) {
    return false;
  }
  std::snprintf(number, sizeof number, "%d", record.tick_multiplier);
  if (!PutRight(text, kMultiplierBegin, kMultiplierSize, number)) {
    return false;
  }
  std::snprintf(number, sizeof number, "%d", record.price_display_code);
  if (!PutRight(text, kDisplayCodeBegin, kDisplayCodeSize, number)) {
    return false;
  }
  text[kItemMasterRecordSize - 1] = '\n';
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
  std::error_code error;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), error);
  }
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) {
    return false;
  }
  const bool written = std::fwrite(contents.data(), 1, contents.size(), stream) == contents.size();
  const bool closed = std::fclose(stream) == 0;
  return written && closed;
}

}  // namespace trevik
