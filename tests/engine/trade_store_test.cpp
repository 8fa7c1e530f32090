/*
 * Tests TradeStore against a real CTradeDataBase kept in a temporary folder. Each test gets its
 * own database with the common tables already created. The database is also used directly: to seed
 * items and sets before calling the store, and to read back what the store wrote. The tests cover
 * which item is selected, how open sets are saved and loaded back, failure when no valid account
 * is open, and saving the account with its administrator password.
 */
#include "engine/book/trade_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "persistence/item_list.h"
#include "persistence/trade_database.h"

namespace trevik {
namespace {

class TradeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so concurrent test processes and
    // separate tests never share files. Removing it first clears anything an interrupted earlier
    // run left behind.
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_trade_store_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    database_ = std::make_unique<CTradeDataBase>(root_ / "home", root_ / "secret.key");
    // The store is built only after the tables exist. ASSERT_EQ ends SetUp on failure, so no test
    // runs against a database without tables.
    ASSERT_EQ(database_->CreateCommonTables(), 1);
    store_ = std::make_unique<TradeStore>(*database_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Fills only the first two list entries, then stores the current index separately through
  // SetCurrentItem. The later entries keep whatever ItemList starts them with.
  void SaveItems(int current_index) {
    ItemList list;
    SetItemEntry(list.entries[0], "나스닥", "NQH27");
    SetItemEntry(list.entries[1], "S&P", "ESH27");
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(current_index), 1);
  }

  std::filesystem::path root_;
  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<TradeStore> store_;
};

TEST_F(TradeStoreTest, SelectedItemFollowsTheChoiceTheStoredIndexOrTheFirstEntry) {
  SaveItems(1);
  struct Case {
    std::int32_t chosen;
    const char* code;
  };
  // With index 1 stored: -1 means no choice and takes the stored index, giving ESH27. Indices 0
  // and 1 name their entries. Indices 5 and 99 fall back to the first entry, NQH27. Index 3 is
  // covered separately below, because it is not out of range but names an empty entry.
  const Case cases[] = {{-1, "ESH27"}, {0, "NQH27"}, {1, "ESH27"}, {5, "NQH27"}, {99, "NQH27"}};
  for (const Case& c : cases) {
    std::string code;
    ASSERT_TRUE(store_->SelectedItemCode(c.chosen, code)) << c.chosen;
    EXPECT_EQ(code, c.code) << c.chosen;
  }
  std::string code;
  EXPECT_FALSE(store_->SelectedItemCode(3, code));  // an empty entry names no item
}

// Nothing has been saved yet, so the code comes from the list that FillDefaultItems builds.
TEST_F(TradeStoreTest, AFreshStoreGivesTheFirstBuiltInItem) {
  std::string code;
  ASSERT_TRUE(store_->SelectedItemCode(-1, code));
  ItemList defaults;
  FillDefaultItems(defaults);
  EXPECT_EQ(code, defaults.entries[0].code);
}

TEST_F(TradeStoreTest, OpenSetsSavedAreLoadedBackIntoTheBook) {
  ASSERT_TRUE(store_->OpenAccount("12345678"));
  // Sets are stored per account, so OpenAccount must succeed first. ResetSets then clears any
  // stored sets.
  ASSERT_EQ(database_->ResetSets(), 1);
  auto slot = std::make_unique<ItemSlot>();
  slot->book.trade_id = 7;
  slot->book.open_count = 2;
  slot->book.open_sets[0].in_type = 2;
  slot->book.open_sets[0].in_cheqty = 2;
  slot->book.open_sets[1].in_type = 2;
  slot->book.open_sets[1].in_cheqty = 1;
  slot->book.open_sets[1].out_cheqty = 1;
  std::strcpy(slot->book.open_sets[0].in_time, "20261216091500");
  // Two open sets are saved. Set 0 is filled 2 and set 1 is filled 1 and closed 1. Only set 0
  // carries an entry time, which checks that the text survives the round trip.
  store_->SaveOpenSets(*slot);
  auto loaded = std::make_unique<ItemSlot>();
  EXPECT_EQ(store_->LoadSets(*loaded), 2);  // 2 + 1 − 1
  EXPECT_EQ(loaded->book.trade_id, 7);
  EXPECT_EQ(loaded->book.open_count, 2);
  EXPECT_STREQ(loaded->book.open_sets[0].in_time, "20261216091500");
  // The entered quantity sums the fills, 2 + 1 = 3. The returned count also subtracts the exit, 3
  // − 1 = 2.
  EXPECT_EQ(loaded->book.entered_quantity, 3);
}

TEST_F(TradeStoreTest, UnreadableStoreFailsSafely) {
  StrategySettings settings;
  // An account text with a path step is refused. With no account open, each later read fails:
  // LoadSettings leaves settings.loaded false and LoadSets reports -1.
  EXPECT_FALSE(store_->OpenAccount("../escape"));
  EXPECT_FALSE(store_->LoadSettings(settings));
  EXPECT_FALSE(settings.loaded);
  auto slot = std::make_unique<ItemSlot>();
  EXPECT_EQ(store_->LoadSets(*slot), -1);
}

TEST_F(TradeStoreTest, SavedAccountCarriesTheItemAndTheAdministratorPassword) {
  LoginValues login{};
  std::strcpy(login.user_id, "tester");
  std::strcpy(login.account_number, "12345678");
  login.server_type = 1;
  // SaveAccount writes a recent-account record with the user id, account number and item code, and
  // stores the administrator password. Both are read back directly from the database.
  ASSERT_TRUE(store_->SaveAccount(login, "NQH27", "admin1"));
  AccountRecord record;
  ASSERT_EQ(database_->GetRecentAccount(1, record), 1);
  EXPECT_EQ(record.id, "tester");
  EXPECT_EQ(record.account_number, "12345678");
  EXPECT_EQ(record.trade_item, "NQH27");
  std::string admin;
  ASSERT_EQ(database_->GetAdminPassword(admin), 1);
  EXPECT_EQ(admin, "admin1");
  // A password already stored wins over the one given.
  ASSERT_TRUE(store_->SaveAccount(login, "ESH27", "other"));
  ASSERT_EQ(database_->GetRecentAccount(1, record), 1);
  EXPECT_EQ(record.trade_item, "ESH27");
  admin.clear();
  ASSERT_EQ(database_->GetAdminPassword(admin), 1);
  EXPECT_EQ(admin, "admin1");
}

}  // namespace
}  // namespace trevik
