/*
 * Checks the fixed-width item master file: records are written by the simulator's writer, looked
 * up by item code, and applied to an item slot. The file is a plain run of
 * kItemMasterRecordSize-byte records, each with the code first and right-aligned numeric text at
 * fixed offsets. Lookup takes the first record whose leading text occurs within the requested
 * code. Records with a zero or unreadable tick size, and a cut-short last record, are skipped. The
 * writer refuses values that would not read back, and its output does not depend on the C numeric
 * locale. Each test works in its own temporary folder.
 */
#include "engine/item_master.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "file_text.h"
#include "sim/item_master_writer.h"

namespace trevik {
namespace {

class ItemMasterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests out of each other's
    // folders. The folder is cleared before the test and again in TearDown.
    folder_ = std::filesystem::temp_directory_path() /
              ("trevik_item_master_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    file_ = DefaultItemMasterPath(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Contents() const { return ReadWholeFile(file_); }

  std::filesystem::path folder_;
  std::filesystem::path file_;
};

const std::vector<ItemMasterRecord> kRecords = {
    {"HSIZ26", "항셍 2612", 0, 1.0, 0, 0},
    {"NQH27", "나스닥100 2703", 2, 0.25, 1, 0},
    {"ZBH27", "미국채 30년", 5, 0.03125, 1, 32},
    {"MHIZ26", "미니항셍", 0, 1.0, 5, 0},
};

TEST_F(ItemMasterFile, WrittenRecordsReadBackUnderTheReadingRules) {
  ASSERT_TRUE(WriteItemMasterFile(file_, kRecords));
  EXPECT_EQ(file_, folder_ / "sim" / "new_apifucode.dat");
  // The file holds nothing but the records: no header and no separator beyond each record's own
  // bytes.
  EXPECT_EQ(Contents().size(), kRecords.size() * kItemMasterRecordSize);
  struct Case {
    const char* code;
    double tick_size;
    std::int32_t decimals;
    std::int32_t display_code;
  };
  // The tick size read back is not always the written one. MHIZ26, written with 1.0 and a fifth
  // field of 5, reads back 5.0, while HSIZ26, written with 1.0 and 0, reads back 1.0.
  const Case cases[] = {{"HSIZ26", 1.0, 0, 0},
                        {"NQH27", 0.25, 2, 0},
                        {"ZBH27", 0.03125, 5, 32},
                        {"MHIZ26", 5.0, 0, 0}};
  for (const Case& c : cases) {
    ItemMasterEntry entry{};
    ASSERT_EQ(ReadItemMaster(file_, c.code, entry), ItemMasterResult::kFound) << c.code;
    EXPECT_DOUBLE_EQ(entry.tick_size, c.tick_size) << c.code;
    EXPECT_EQ(entry.price_decimals, c.decimals) << c.code;
    EXPECT_EQ(entry.price_display_code, c.display_code) << c.code;
  }
}

TEST_F(ItemMasterFile, RecordLayoutPutsFieldsAtTheirBytes) {
  std::string record;
  ASSERT_TRUE(FormatItemMasterRecord(kRecords[1], record));
  ASSERT_EQ(record.size(), kItemMasterRecordSize);
  // The code is stored zero-terminated at the start. Numbers are right-aligned, space-padded text:
  // the tick size in bytes 109..120, the next field in 121..129 and the display code in 130..133.
  // Byte 255 is a newline.
  EXPECT_EQ(record.substr(0, 6), std::string("NQH27\0", 6));
  EXPECT_EQ(record[108], '3');
  EXPECT_EQ(record.substr(109, 12), "        0.25");
  EXPECT_EQ(record.substr(121, 9), "        1");
  EXPECT_EQ(record.substr(130, 4), "   0");
  EXPECT_EQ(record[255], '\n');
}

TEST_F(ItemMasterFile, LeadingTextIsMatchedWithinThePaddedCode) {
  // The first record whose leading text occurs within the code is taken: "NQ" lies within
  // "NQH27   ", so it wins over the exact record after it.
  const std::vector<ItemMasterRecord> records = {{"NQ", "", 1, 0.5, 1, 0},
                                                 {"NQH27", "", 2, 0.25, 1, 0}};
  ASSERT_TRUE(WriteItemMasterFile(file_, records));
  ItemMasterEntry entry{};
  ASSERT_EQ(ReadItemMaster(file_, "NQH27", entry), ItemMasterResult::kFound);
  EXPECT_DOUBLE_EQ(entry.tick_size, 0.5);
  // A record longer than the code does not occur within it.
  EXPECT_EQ(ReadItemMaster(file_, "N", entry), ItemMasterResult::kNotFound);
  // Codes longer than 8 characters are never found.
  EXPECT_EQ(ReadItemMaster(file_, "NQH27XXXX", entry), ItemMasterResult::kNotFound);
}

TEST_F(ItemMasterFile, MissingItemsAndUnusableRecordsAreNotFound) {
  std::string zero_tick;
  ASSERT_TRUE(FormatItemMasterRecord({"ESH27", "", 2, 0.25, 1, 0}, zero_tick));
  zero_tick.replace(109, 12, "        0.00");
  std::string blank_lead(kItemMasterRecordSize, ' ');
  blank_lead[0] = '\0';
  ItemMasterEntry entry{};
  EXPECT_EQ(FindItemMasterEntry(zero_tick, "ESH27", entry), ItemMasterResult::kNotFound);
  EXPECT_EQ(FindItemMasterEntry(blank_lead, "ESH27", entry), ItemMasterResult::kNotFound);
  EXPECT_EQ(FindItemMasterEntry("", "ESH27", entry), ItemMasterResult::kNotFound);
  ASSERT_TRUE(WriteItemMasterFile(file_, kRecords));
  EXPECT_EQ(ReadItemMaster(file_, "ESH27", entry), ItemMasterResult::kNotFound);
  EXPECT_EQ(ReadItemMaster(folder_ / "none.dat", "NQH27", entry), ItemMasterResult::kUnreadable);
}

TEST_F(ItemMasterFile, TruncatedOrDamagedFilesAreReadWithoutCrashing) {
  ASSERT_TRUE(WriteItemMasterFile(file_, kRecords));
  const std::string whole = Contents();
  ItemMasterEntry entry{};
  // The last record cut short is not read; the ones before it still are.
  const std::string cut = whole.substr(0, whole.size() - 10);
  EXPECT_EQ(FindItemMasterEntry(cut, "MHIZ26", entry), ItemMasterResult::kNotFound);
  EXPECT_EQ(FindItemMasterEntry(cut, "ZBH27", entry), ItemMasterResult::kFound);
  // Garbage without any zero byte: the leading text is the whole record and matches nothing.
  const std::string garbage(3 * kItemMasterRecordSize + 7, '\xff');
  EXPECT_EQ(FindItemMasterEntry(garbage, "NQH27", entry), ItemMasterResult::kNotFound);
  // Letters where the numbers belong: tick size 0, so the item is not usable.
  std::string damaged = whole;
  // These 26 bytes start at offset 108 of the second record, NQH27, and cover all its numeric
  // fields through byte 133.
  damaged.replace(kItemMasterRecordSize + 108, 26, std::string(26, 'x'));
  EXPECT_EQ(FindItemMasterEntry(damaged, "NQH27", entry), ItemMasterResult::kNotFound);
}

// Switches the numeric locale to one that writes the decimal point as a comma, when the
// machine has one, and puts the previous locale back.
class DecimalCommaLocale {
 public:
  // setlocale with nullptr only queries the current locale. Its returned text may be overwritten
  // by later calls, so it is copied into a std::string at once. The first candidate whose decimal
  // point is a comma is kept; if none qualifies, the previous locale is put back.
  DecimalCommaLocale() : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr &&
          std::localeconv()->decimal_point[0] == ',') {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, previous_.c_str());
  }
  ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
  // Copying is disabled, so the previous locale is restored exactly once.
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

// The first file is written before the locale switch. The rewrite under a decimal-comma locale
// must give identical bytes, and the C-locale file must still parse to the right tick sizes while
// the comma locale is active.
TEST_F(ItemMasterFile, FilesAreWrittenAndReadTheSameInEveryLocale) {
  ASSERT_TRUE(WriteItemMasterFile(file_, kRecords));
  const std::string c_locale_file = Contents();
  const DecimalCommaLocale locale;
  if (!locale.active()) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  ASSERT_TRUE(WriteItemMasterFile(file_, kRecords));
  EXPECT_EQ(Contents(), c_locale_file);
  ItemMasterEntry entry{};
  ASSERT_EQ(FindItemMasterEntry(c_locale_file, "ZBH27", entry), ItemMasterResult::kFound);
  EXPECT_DOUBLE_EQ(entry.tick_size, 0.03125);
  ASSERT_EQ(FindItemMasterEntry(c_locale_file, "NQH27", entry), ItemMasterResult::kFound);
  EXPECT_DOUBLE_EQ(entry.tick_size, 0.25);
}

TEST_F(ItemMasterFile, NumbersOutsideTheDecimalFormMakeARecordUnusable) {
  std::string record;
  ASSERT_TRUE(FormatItemMasterRecord({"ESH27", "", 2, 0.25, 1, 0}, record));
  // Infinity, an exponent too large for a double, hexadecimal float and NaN are each rejected in
  // the tick field. Only plain decimal text is accepted.
  for (const char* tick_unit : {"         inf", "       1e999", "      0x1p-2", "         nan"}) {
    std::string damaged = record;
    damaged.replace(109, 12, tick_unit);
    ItemMasterEntry entry{};
    EXPECT_EQ(FindItemMasterEntry(damaged, "ESH27", entry), ItemMasterResult::kNotFound)
        << tick_unit;
  }
  std::string out;
  EXPECT_FALSE(
      FormatItemMasterRecord({"ESH27", "", 2, std::numeric_limits<double>::infinity(), 1, 0}, out));
  EXPECT_TRUE(out.empty());
}

// Refused cases: empty code; a 19-character code; decimals 9 and -1; tick sizes 0 and
// 123456789012.0; a fifth field of -1; and display code 10000, which needs five characters where
// the field has four. Each refusal leaves the output empty.
TEST(ItemMasterWriter, RefusesValuesThatWouldNotReadBack) {
  const ItemMasterRecord bad[] = {
      {"", "", 2, 0.25, 1, 0},       {"CODE_LONGER_THAN_15", "", 2, 0.25, 1, 0},
      {"NQH27", "", 9, 0.25, 1, 0},  {"NQH27", "", -1, 0.25, 1, 0},
      {"NQH27", "", 2, 0.0, 1, 0},   {"NQH27", "", 2, 123456789012.0, 1, 0},
      {"NQH27", "", 2, 0.25, -1, 0}, {"NQH27", "", 2, 0.25, 1, 10000},
  };
  for (const ItemMasterRecord& record : bad) {
    std::string out;
    EXPECT_FALSE(FormatItemMasterRecord(record, out)) << record.code;
    EXPECT_TRUE(out.empty());
  }
}

TEST(ItemMasterApply, TakesConstantsFeeAndCurrencyIntoTheSlot) {
  ItemSlot slot{};
  // A fee of 249 becomes 2.49 per contract. Currency comes out as USD and master_found is set,
  // alongside the tick size and decimals from the entry.
  ApplyItemMaster(ItemMasterEntry{0.25, 2, 0}, 249, slot);
  EXPECT_TRUE(slot.identity.master_found);
  EXPECT_STREQ(slot.identity.currency, "USD");
  EXPECT_DOUBLE_EQ(slot.instrument.tick_size, 0.25);
  EXPECT_EQ(slot.instrument.price_decimals, 2);
  EXPECT_DOUBLE_EQ(slot.instrument.fee_per_contract, 2.49);
}

}  // namespace
}  // namespace trevik
