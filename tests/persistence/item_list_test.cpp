#include "persistence/item_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "persistence/trade_database.h"
#include "store_fixture.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::JunkBytes;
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

void ExpectDefaults(const ItemList& list) {
  for (int i = 0; i < kShownItemCount; ++i) {
    EXPECT_STREQ(list.entries[i].name, kDefaults[i].name) << i;
    EXPECT_STREQ(list.entries[i].code, kDefaults[i].code) << i;
  }
}

TEST(ItemEntryText, LongTextsAreCutOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string code;
    std::size_t name_bytes;
    std::size_t code_bytes;
    bool whole;
  };
  std::string korean_20;  // 60 bytes
  for (int i = 0; i < 20; ++i) {
    korean_20 += "가";
  }
  const Case cases[] = {
      {"미니 나스닥", "NQZ20", std::strlen("미니 나스닥"), 5, true},
      {std::string(49, 'n'), std::string(19, 'c'), 49, 19, true},
      {std::string(50, 'n'), std::string(20, 'c'), 49, 19, false},
      {korean_20, "코드코드코드코드", 48, 18, false},  // 16 and 6 whole characters
      {"", "", 0, 0, true},
  };
  for (const Case& c : cases) {
    ItemEntry entry;
    std::memset(entry.name, 'x', sizeof entry.name);
    std::memset(entry.code, 'x', sizeof entry.code);
    EXPECT_EQ(SetItemEntry(entry, c.name, c.code), c.whole) << c.name;
    EXPECT_EQ(std::strlen(entry.name), c.name_bytes) << c.name;
    EXPECT_EQ(std::strlen(entry.code), c.code_bytes) << c.code;
    EXPECT_EQ(std::string(entry.name), c.name.substr(0, c.name_bytes));
  }
}

class ItemListTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(store_.CreateCommonTables(), 1); }

  TempFolder temp_;
  CTradeDataBase store_{temp_.path() / "home", temp_.path() / "key"};
};

TEST_F(ItemListTest, NewDatabaseGetsTheDefaultListStoredAtOnce) {
  ItemList list;
  EXPECT_EQ(LoadItemList(store_, list), 0);
  ExpectDefaults(list);
  EXPECT_STREQ(list.entries[5].name, "");
  EXPECT_EQ(list.current_index, 0);

  ItemList stored;
  EXPECT_EQ(store_.LoadItems(stored), 0);
  ExpectDefaults(stored);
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
  EXPECT_EQ(LoadItemList(store_, loaded), 3);
  ExpectDefaults(loaded);
  EXPECT_STREQ(loaded.entries[7].name, "여덟번째");  // entries 6 to 10 survive
  EXPECT_EQ(loaded.current_index, 3);

  ItemList stored;
  EXPECT_EQ(store_.LoadItems(stored), 3);
  ExpectDefaults(stored);
  EXPECT_STREQ(stored.entries[7].code, "EIGHT");
}

TEST_F(ItemListTest, StoredListIsLoadedAsItIs) {
  ItemList list;
  SetItemEntry(list.entries[0], "내 종목", "CLZ20");
  ASSERT_EQ(store_.SaveItems(list), 1);
  ItemList loaded;
  EXPECT_EQ(LoadItemList(store_, loaded), 0);
  EXPECT_STREQ(loaded.entries[0].name, "내 종목");
  EXPECT_STREQ(loaded.entries[1].name, "");
}

TEST(ItemListUnreadable, UnreadableStoreGivesMinusOneAndTheDefaultsInMemory) {
  TempFolder temp;
  const fs::path folder = temp.path() / "home" / "DataBase";
  fs::create_directories(folder);
  const std::string junk = JunkBytes();
  WriteFileBytes(folder / "qxvn_trevik2.db", junk);
  CTradeDataBase store(temp.path() / "home", temp.path() / "key");
  ItemList list;
  SetItemEntry(list.entries[6], "stale", "STALE");
  EXPECT_EQ(LoadItemList(store, list), -1);
  ExpectDefaults(list);
  EXPECT_STREQ(list.entries[6].name, "");  // nothing of the old list is left
  EXPECT_EQ(list.current_index, -1);
  EXPECT_EQ(FileBytes(folder / "qxvn_trevik2.db"), junk);
}

}  // namespace
}  // namespace trevik
