/*
 * Tests how item names and codes are cut to fit their fixed fields, and how LoadItemList fills an
 * ItemList from a CTradeDataBase. The table test seeds each ItemEntry with filler and compares the
 * stored text with a prefix of its input. The fixture tests save lists with SaveItems and
 * SetCurrentItem, load them with LoadItemList or LoadItems, and read the TvItem table through raw
 * SQL. They show that an empty first code restores the defaults and writes them back, that a
 * stored list is kept as it is, and that an unreadable database file is left untouched while only
 * memory falls back to the defaults.
 */
#include "persistence/item_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "persistence/trade_database.h"
#include "store_fixture.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::JunkBytes;
using testing::RawExecute;
using testing::RawQuery;
using testing::Rows;
using testing::TempFolder;
using testing::WriteFileBytes;

struct DefaultEntry {
  const char* name;
  const char* code;
};

constexpr DefaultEntry kDefaults[] = {
    {"미니 나스닥", "NQZ20"},  {"마이크로 나스닥", "MNQZ20"},
    {"미니 S&P 500", "ESZ20"}, {"마이크로 S&P 500", "MESZ20"},
    {"항생", "HSIZ20"},
};

// Only the first kShownItemCount entries are compared, and indexing kDefaults relies on that count
// not exceeding its five rows.
void ExpectDefaults(const ItemList& list) {
  for (int i = 0; i < kShownItemCount; ++i) {
    EXPECT_STREQ(list.entries[i].name, kDefaults[i].name) << i;
    EXPECT_STREQ(list.entries[i].code, kDefaults[i].code) << i;
  }
}

// A count of zero or less gives an empty string.
std::string Repeat(std::string_view text, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) {
    repeated += text;
  }
  return repeated;
}

// head followed by tail, built by appending: prepending to a temporary string ("x" + text)
// inserts at the front, which gcc 12 at -O3 misreads as an overlapping copy (-Wrestrict).
std::string Joined(std::string_view head, std::string_view tail) {
  std::string joined(head);
  joined += tail;
  return joined;
}

constexpr const char* kEmoji = "\xF0\x9F\x98\x80";  // CP949 cannot hold it

// Names are limited to 49 bytes and codes to 19 bytes of their CP949 form: a Hangul syllable
// takes 2 bytes there (3 in UTF-8). A character CP949 cannot hold counts with its UTF-8 bytes.
TEST(ItemEntryText, LongTextsAreCutToTheirCp949WidthOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string code;
    std::size_t name_bytes;  // UTF-8 bytes kept
    std::size_t code_bytes;
    bool whole;
  };
  // whole is true only when nothing was cut. For the "xy" row, 2 + 24 × 2 = 50 CP949 bytes, so 23
  // syllables stay, which is 2 + 69 = 71 UTF-8 bytes. For the emoji rows, 12 × 4 = 48 fits in 49
  // but a 13th would need 52, and 4 × 4 = 16 fits in 19.
  const Case cases[] = {
      {"미니 나스닥", "NQZ20", std::strlen("미니 나스닥"), 5, true},
      {std::string(49, 'n'), std::string(19, 'c'), 49, 19, true},
      {std::string(50, 'n'), std::string(20, 'c'), 49, 19, false},
      {Repeat("가", 24), Repeat("코드", 4), 72, 24, true},  // 48 and 16 CP949 bytes
      {Repeat("가", 24) + "x", Joined("x", Repeat("코", 9)), 73, 28,
       true},                                               // 49 and 19: the widest
      {Repeat("가", 25), Repeat("코", 10), 72, 27, false},  // 24 and 9 whole characters
      {Repeat("가", 30), "", 72, 0, false},
      {Joined("x", Repeat("가", 24)), "", 73, 0, true},
      {Joined("xy", Repeat("가", 24)), "", 74 - 3, 0, false},  // the last syllable would need 50
      {Repeat(kEmoji, 13), Repeat(kEmoji, 5), 48, 16, false},  // 12 and 4 emoji
      {Repeat("가", 20) + Repeat(kEmoji, 3), "", 60 + 8, 0, false},  // 40 + 2 x 4 bytes
      {"", "", 0, 0, true},
  };
  for (const Case& c : cases) {
    ItemEntry entry;
    // The filler means the strlen checks only pass if SetItemEntry writes its own terminator
    // instead of relying on zeroed memory.
    std::memset(entry.name, 'x', sizeof entry.name);
    std::memset(entry.code, 'x', sizeof entry.code);
    EXPECT_EQ(SetItemEntry(entry, c.name, c.code), c.whole) << c.name;
    EXPECT_EQ(std::strlen(entry.name), c.name_bytes) << c.name;
    EXPECT_EQ(std::strlen(entry.code), c.code_bytes) << c.code;
    // A cut always keeps a byte prefix of the input, never a rewritten string.
    EXPECT_EQ(std::string(entry.name), c.name.substr(0, c.name_bytes));
    EXPECT_EQ(std::string(entry.code), c.code.substr(0, c.code_bytes));
  }
}

class ItemListTest : public ::testing::Test {
 protected:
  // Each test needs the common tables, including TvItem, to exist first.
  void SetUp() override { ASSERT_EQ(store_.CreateCommonTables(), 1); }

  TempFolder temp_;
  // temp_ is declared first, so the folder exists before the database is built on its paths.
  CTradeDataBase store_{temp_.path() / "home", temp_.path() / "key"};
};

TEST_F(ItemListTest, NewDatabaseGetsTheDefaultListStoredAtOnce) {
  ItemList list;
  EXPECT_EQ(LoadItemList(store_, list), 0);
  ExpectDefaults(list);
  // Entries beyond the defaults stay empty.
  EXPECT_STREQ(list.entries[5].name, "");
  EXPECT_EQ(list.current_index, 0);

  ItemList stored;
  EXPECT_EQ(store_.LoadItems(stored), 0);
  ExpectDefaults(stored);
  // A single row shows the defaults were written during the load, not only returned in memory.
  EXPECT_EQ(RawQuery(store_.CommonDatabasePath(), "select id, curr_idx from TvItem"),
            (Rows{{"1", "0"}}));
}

TEST_F(ItemListTest, EmptyFirstCodeBringsTheDefaultsBackOverTheShownEntries) {
  ItemList list;
  SetItemEntry(list.entries[0], "지운 항목", "");
  SetItemEntry(list.entries[1], "다른", "OTHER");
  SetItemEntry(list.entries[7], "여덟번째", "EIGHT");
  ASSERT_EQ(store_.SaveItems(list), 1);
  ASSERT_EQ(store_.SetCurrentItem(3), 1);

  ItemList loaded;
  // The return value is the stored current index, which survives even when the defaults replace
  // the shown entries.
  EXPECT_EQ(LoadItemList(store_, loaded), 3);
  ExpectDefaults(loaded);
  EXPECT_STREQ(loaded.entries[7].name, "여덟번째");  // entries 6 to 10 survive
  EXPECT_EQ(loaded.current_index, 3);

  ItemList stored;
  EXPECT_EQ(store_.LoadItems(stored), 3);
  ExpectDefaults(stored);
  // The restored defaults were saved back while the later entries kept their stored codes.
  EXPECT_STREQ(stored.entries[7].code, "EIGHT");
}

TEST_F(ItemListTest, StoredListIsLoadedAsItIs) {
  ItemList list;
  SetItemEntry(list.entries[0], "내 종목", "CLZ20");
  ASSERT_EQ(store_.SaveItems(list), 1);
  ItemList loaded;
  // A nonempty first code means no defaults are applied, so entry 1 stays empty.
  EXPECT_EQ(LoadItemList(store_, loaded), 0);
  EXPECT_STREQ(loaded.entries[0].name, "내 종목");
  EXPECT_STREQ(loaded.entries[1].name, "");
}

TEST_F(ItemListTest, NameOfTheFullCp949WidthRoundTripsUnchanged) {
  const std::string name = Repeat("한", 24);  // 48 bytes in CP949, 72 in UTF-8
  ItemList list;
  ASSERT_TRUE(SetItemEntry(list.entries[0], name, "NQZ20"));
  ASSERT_EQ(store_.SaveItems(list), 1);
  ItemList loaded;
  ASSERT_EQ(store_.LoadItems(loaded), 0);
  EXPECT_EQ(std::string(loaded.entries[0].name), name);
  // Saving the loaded list must write back the same UTF-8 text, with no conversion loss.
  ASSERT_EQ(store_.SaveItems(loaded), 1);
  EXPECT_EQ(RawQuery(store_.CommonDatabasePath(), "select item_name1 from TvItem"), (Rows{{name}}));
}

TEST_F(ItemListTest, StoredNameWiderThanTheFieldIsCutOnACharacterBoundary) {
  // Raw SQL bypasses SetItemEntry, so LoadItems has to do the cut itself: 30 syllables are 60
  // CP949 bytes and are cut to 24, which is 48 bytes.
  RawExecute(store_.CommonDatabasePath(),
             "insert into TvItem (id, item_name1, item_code1) values (1, '" + Repeat("한", 30) +
                 "', 'NQZ20')");
  ItemList loaded;
  ASSERT_EQ(store_.LoadItems(loaded), 0);
  EXPECT_EQ(std::string(loaded.entries[0].name), Repeat("한", 24));
  ASSERT_EQ(store_.SaveItems(loaded), 1);
  EXPECT_EQ(RawQuery(store_.CommonDatabasePath(), "select item_name1 from TvItem"),
            (Rows{{Repeat("한", 24)}}));
}

TEST(ItemListUnreadable, UnreadableStoreGivesMinusOneAndTheDefaultsInMemory) {
  TempFolder temp;
  const fs::path folder = temp.path() / "home" / "DataBase";
  fs::create_directories(folder);
  const std::string junk = JunkBytes();
  // Junk placed at the common database path makes the store unreadable.
  WriteFileBytes(folder / "qxvn_trevik2.db", junk);
  CTradeDataBase store(temp.path() / "home", temp.path() / "key");
  ItemList list;
  SetItemEntry(list.entries[6], "stale", "STALE");
  EXPECT_EQ(LoadItemList(store, list), -1);
  ExpectDefaults(list);
  EXPECT_STREQ(list.entries[6].name, "");  // nothing of the old list is left
  // -1 is returned and also stored as the current index.
  EXPECT_EQ(list.current_index, -1);
  // The unreadable file is neither repaired nor overwritten.
  EXPECT_EQ(FileBytes(folder / "qxvn_trevik2.db"), junk);
}

}  // namespace
}  // namespace trevik
