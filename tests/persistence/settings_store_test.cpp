/*
 * Exercises loading and saving StrategySettings through a CTradeDataBase whose account database
 * lives in a temporary home folder, reading the TvStrategy table directly with SQLite to see what
 * was written. Helpers list rows in write order, count committed transactions through the file
 * change counter and plant values behind the store's back. Each test must call OpenAccount before
 * a load or save can succeed. The cases cover first loads writing defaults in one commit, how
 * stored values and forced switches are read, saves limited to one group, and failures that must
 * leave the in-memory settings as they were.
 */
#include "persistence/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "persistence/settings_catalogue.h"
#include "persistence/trade_database.h"
#include "store_fixture.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;

// Account number used for every open; it also forms the database file name built in AccountFile.
constexpr std::string_view kAccount = "20261216";

// The file change counter of an SQLite file (bytes 24-27 of its header, big-endian): SQLite
// adds one for every transaction that changed the file.
std::uint32_t FileChangeCounter(const fs::path& file) {
  const std::string bytes = testing::FileBytes(file);
  // A header needs at least 28 bytes; a shorter file fails the test and yields 0.
  if (bytes.size() < 28) {
    ADD_FAILURE() << "no database header in " << file;
    return 0;
  }
  std::uint32_t counter = 0;
  for (std::size_t i = 24; i < 28; ++i) {
    // Shifts in one byte at a time, most significant first: bytes 00 00 01 02 give 258.
    counter = (counter << 8U) | static_cast<unsigned char>(bytes[i]);
  }
  return counter;
}

// Every stored key with its value and storage class, in the order the rows were written.
testing::Rows StoredRowsInWriteOrder(const fs::path& file) {
  // typeof(value) adds the storage class, so comparing two results also compares whether each
  // value was stored as integer or text.
  return testing::RawQuery(file,
                           "select name, value, typeof(value) from TvStrategy order by rowid");
}

// The number of keys a first load stores: every key except the three forced line switches.
std::size_t StoredKeyCount() {
  std::size_t count = 0;
  const auto add = [&count](auto keys) {
    for (const SettingKey& key : keys) {
      // Forced switches are left out because a load sets them without storing them; the total
      // comes to 168.
      count += key.holder == SettingHolder::kForcedOn ? 0U : 1U;
    }
  };
  add(IndicatorGroupKeys());
  add(StrategyGroupKeys());
  add(UnsavedKeys());
  return count;
}

// Reads and writes TvStrategy of the account database behind the store's back.
class StrategyTable {
 public:
  explicit StrategyTable(const fs::path& file) {
    // Opened read-write without the create flag, so a missing account file fails here instead of
    // leaving an empty database behind.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file;
    }
  }
  // sqlite3_close accepts the null handle left by a failed open.
  ~StrategyTable() { sqlite3_close(db_); }
  StrategyTable(const StrategyTable&) = delete;
  StrategyTable& operator=(const StrategyTable&) = delete;

  std::map<std::string, std::string> Rows() {
    std::map<std::string, std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, value FROM TvStrategy", -1, &statement, nullptr) !=
        SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* name = sqlite3_column_text(statement, 0);
      const auto* value = sqlite3_column_text(statement, 1);
      // A NULL value is kept as an empty string, so its key still shows up in the map.
      rows[reinterpret_cast<const char*>(name)] =
          value == nullptr ? "" : reinterpret_cast<const char*>(value);
    }
    sqlite3_finalize(statement);
    return rows;
  }

  // Stores the value text as it is (so a non-numeric text can be planted).
  void Put(std::string_view name, std::string_view value) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO TvStrategy (name, value) VALUES (?, ?)", -1,
                           &statement, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db_);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, and the explicit length covers string_views
    // that are not NUL-terminated.
    sqlite3_bind_text(statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    // EXPECT rather than ASSERT, so a failed step still reaches sqlite3_finalize below.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
  }

 private:
  sqlite3* db_ = nullptr;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "trevik-settings-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, giving each test its own home folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    // The key file sits inside the home folder, so TearDown removes it along with everything else.
    store_ = std::make_unique<CTradeDataBase>(home_, home_ / "secret.key");
    // A zero result means the common tables could not be created.
    ASSERT_NE(store_->CreateCommonTables(), 0);
  }
  void TearDown() override {
    // The store is released first so its database files are closed before the folder holding them
    // is removed; the error_code overload keeps a removal failure from throwing.
    store_.reset();
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  void OpenAccount() { ASSERT_NE(store_->OpenAccount(kAccount), 0); }

  fs::path AccountFile() const {
    return home_ / "DataBase" / ("qxvn_trevik2_" + std::string(kAccount) + ".db");
  }

  // Replaces the account database with bytes that are not a database.
  void SpoilAccountFile() const {
    std::ofstream out(AccountFile(), std::ios::binary | std::ios::trunc);
    // 4096 bytes of 'J' carry no SQLite header, so later loads find no usable database.
    out << std::string(4096, 'J');
  }

  fs::path home_;
  std::unique_ptr<CTradeDataBase> store_;
};

TEST_F(SettingsStoreTest, FirstLoadStoresEveryKeyWithItsDefault) {
  OpenAccount();
  StrategySettings settings;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  EXPECT_TRUE(settings.loaded);

  StrategyTable table(AccountFile());
  const auto rows = table.Rows();
  EXPECT_EQ(StoredKeyCount(), 168U);
  EXPECT_EQ(rows.size(), StoredKeyCount());
  // 230 is stored as it is, not reduced to 1.
  EXPECT_EQ(rows.at("day_profit_goal_use"), "230");
  EXPECT_EQ(rows.at("day_loss_limit"), "250");
  EXPECT_EQ(rows.at("profit_reserve_base"), "500000");
  EXPECT_EQ(rows.at("ms_clear_point"), "-45");
  EXPECT_EQ(rows.at("profit_rantee4"), "85");
  EXPECT_EQ(rows.at("timer1_start_time_h"), "8");
  EXPECT_EQ(rows.at("trend_ma"), "80");
  EXPECT_EQ(rows.count("sign_use"), 0U);
  EXPECT_EQ(rows.count("base_use"), 0U);
  EXPECT_EQ(rows.count("signal_use"), 0U);

  EXPECT_EQ(settings.day_profit_goal_use, 230);
  // The trading window strings join hour and minute with zero padding: timer1_start_time_h 8 and
  // timer1_start_time_m 11 give "0811".
  EXPECT_STREQ(settings.timer1_start_time, "0811");
  EXPECT_STREQ(settings.timer1_end_time, "0525");
  // fee_ratio is fee_sale / fee_org, 249 / 300 with the defaults.
  EXPECT_DOUBLE_EQ(settings.fee_ratio, 249.0 / 300.0);
  // Empty because no password has been set for this account.
  EXPECT_STREQ(settings.admin_password, "");
}

TEST_F(SettingsStoreTest, FirstLoadWritesTheSameRowsAsKeyByKeyReadsInOneCommit) {
  OpenAccount();
  // Read before the load, so the difference counts the transactions the load commits.
  const std::uint32_t before = FileChangeCounter(AccountFile());
  StrategySettings settings;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  // Exactly one more: all 168 inserts happen in a single transaction.
  EXPECT_EQ(FileChangeCounter(AccountFile()), before + 1U);

  // The same keys read one by one, each with its own open and commit, in another home folder.
  CTradeDataBase key_by_key(home_ / "other", home_ / "secret.key");
  ASSERT_NE(key_by_key.OpenAccount(kAccount), 0);
  const SettingReader read_one = [&key_by_key](std::string_view name, std::int32_t default_value,
                                               std::int32_t& value) {
    return key_by_key.GetSetting(name, default_value, value) != 0;
  };
  StrategySettings read_one_by_one;
  ASSERT_TRUE(ReadSettingKeys(read_one, read_one_by_one));

  const testing::Rows rows = StoredRowsInWriteOrder(AccountFile());
  EXPECT_EQ(rows.size(), StoredKeyCount());
  // Same names, values, storage classes and order in both files, so the batched load writes
  // exactly what separate reads would.
  EXPECT_EQ(rows, StoredRowsInWriteOrder(key_by_key.AccountDatabasePath()));

  // A load that finds every key writes nothing.
  StrategySettings reloaded;
  ASSERT_TRUE(LoadStrategySettings(*store_, reloaded));
  // An unchanged counter means the reload committed no transaction that changed the file.
  EXPECT_EQ(FileChangeCounter(AccountFile()), before + 1U);
  EXPECT_EQ(StoredRowsInWriteOrder(AccountFile()), rows);
}

TEST_F(SettingsStoreTest, ReadSettingsKeepsTheInsertedKeysOnlyWhenTheReadsSucceed) {
  OpenAccount();
  const struct {
    bool reads_succeed;
    int result;
    std::size_t rows_kept;
  } cases[] = {{false, 0, 0}, {true, 1, 2}};
  for (const auto& c : cases) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    const int result = store_->ReadSettings([&](const CTradeDataBase::SettingGetter& get) {
      // get inserts a missing key with its default and reports it; the trailing flag decides
      // whether the whole read counts as a success.
      return get("in_count", 4, first) && get("fee_org", 250, second) && c.reads_succeed;
    });
    EXPECT_EQ(result, c.result);
    // The outputs receive the defaults in both cases, even when the inserts are rolled back.
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 250);
    EXPECT_EQ(StoredRowsInWriteOrder(AccountFile()).size(), c.rows_kept);
  }
}

TEST_F(SettingsStoreTest, StoredValuesAreReadAndForcedSwitchesIgnored) {
  OpenAccount();
  StrategySettings settings;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  {
    StrategyTable table(AccountFile());
    table.Put("sign_use", "0");
    table.Put("signal_use", "0");
    table.Put("in_tick", "abc");  // not a number
    table.Put("sign_ma", "12abc");
    table.Put("down_trend_point", "-20");
    table.Put("manual_losscut", "18250");
    table.Put("fee_org", "0");
  }
  // Cleared in memory only, to show that the load sets it back to 1.
  settings.base_fourth_line_use = 0;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  // Stored zeros for the forced switches are ignored; they still read as 1.
  EXPECT_EQ(settings.sign_use, 1);
  EXPECT_EQ(settings.signal_use, 1);
  EXPECT_EQ(settings.base_fourth_line_use, 1);
  // Values are read as a leading integer: "abc" gives 0 and "12abc" gives 12.
  EXPECT_EQ(settings.in_tick, 0);
  EXPECT_EQ(settings.sign_ma, 12);
  EXPECT_EQ(settings.down_trend_point, -20);
  EXPECT_DOUBLE_EQ(settings.manual_losscut, 18250.0);
  EXPECT_DOUBLE_EQ(settings.fee_ratio, 1.0);  // a standard fee of 0 divides nothing
}

TEST_F(SettingsStoreTest, TradingWindowRoundTripsThroughTheStore) {
  OpenAccount();
  StrategySettings settings;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  const struct {
    const char* start;
    const char* end;
    const char* start_h;
    const char* end_m;
  } cases[] = {{"2130", "0615", "21", "15"}, {"0811", "0525", "8", "25"}};
  for (const auto& c : cases) {
    // snprintf bounds the copy by the array size and always terminates it.
    std::snprintf(settings.timer1_start_time, sizeof settings.timer1_start_time, "%s", c.start);
    std::snprintf(settings.timer1_end_time, sizeof settings.timer1_end_time, "%s", c.end);
    ASSERT_TRUE(SaveStrategySettings(*store_, settings));
    {
      StrategyTable table(AccountFile());
      const auto rows = table.Rows();
      EXPECT_EQ(rows.at("timer1_start_time_h"), c.start_h);
      EXPECT_EQ(rows.at("timer1_end_time_m"), c.end_m);
    }
    StrategySettings reloaded;
    ASSERT_TRUE(LoadStrategySettings(*store_, reloaded));
    EXPECT_STREQ(reloaded.timer1_start_time, c.start);
    EXPECT_STREQ(reloaded.timer1_end_time, c.end);
  }
}

TEST_F(SettingsStoreTest, StrategySaveLeavesTheIndicatorGroupAsStored) {
  OpenAccount();
  StrategySettings settings;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  {
    StrategyTable table(AccountFile());
    table.Put("sign_use", "0");
    table.Put("in_tick", "77");
  }
  std::map<std::string, std::string> before;
  {
    StrategyTable table(AccountFile());
    before = table.Rows();
  }
  settings.in_count = 5;
  settings.in_tick = 99;  // an indicator key changed only in memory
  settings.up_trend_point = 50;
  ASSERT_TRUE(SaveStrategySettings(*store_, settings));

  StrategyTable table(AccountFile());
  const auto after = table.Rows();
  EXPECT_EQ(after.at("in_count"), "5");
  // Every indicator key must keep both its presence and its stored text, so the strategy save
  // touches no indicator row.
  for (const SettingKey& key : IndicatorGroupKeys()) {
    const std::string name(key.name);
    EXPECT_EQ(after.count(name), before.count(name)) << name;
    if (before.count(name) != 0U) {
      EXPECT_EQ(after.at(name), before.at(name)) << name;
    }
  }
  // The 77 planted behind the store survives even though memory holds 99.
  EXPECT_EQ(after.at("in_tick"), "77");
  EXPECT_EQ(after.at("sign_use"), "0");
}

TEST_F(SettingsStoreTest, IndicatorSaveWritesTheWholeGroup) {
  OpenAccount();
  StrategySettings settings;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  settings.in_tick = 33;
  settings.macd_downcross_point = -12;
  settings.in_count = 9;  // a strategy key changed only in memory
  ASSERT_TRUE(SaveIndicatorSettings(*store_, settings));

  StrategyTable table(AccountFile());
  const auto rows = table.Rows();
  EXPECT_EQ(rows.at("in_tick"), "33");
  EXPECT_EQ(rows.at("macd_downcross_point"), "-12");
  EXPECT_EQ(rows.at("sign_use"), "1");  // saved with the group, never read back
  // in_count keeps its stored default 1: the indicator save ignores the strategy change held in
  // memory.
  EXPECT_EQ(rows.at("in_count"), "1");
  // The three forced switches now have rows too: 168 + 3 = 171, every catalogue key.
  EXPECT_EQ(rows.size(), StoredKeyCount() + 3U);
}

// No OpenAccount has been called, so there is no account database to read.
TEST_F(SettingsStoreTest, LoadWithoutAnOpenedAccountFailsAndLoadsNothing) {
  StrategySettings settings;
  settings.in_count = 6;
  EXPECT_FALSE(LoadStrategySettings(*store_, settings));
  EXPECT_FALSE(settings.loaded);
  // A failed load writes nothing into settings.
  EXPECT_EQ(settings.in_count, 6);
  EXPECT_EQ(settings.day_loss_limit, 250);  // still the defaults, never zeros
}

TEST_F(SettingsStoreTest, LoadFromAJunkAccountFileFailsAndLoadsNothing) {
  OpenAccount();
  SpoilAccountFile();
  StrategySettings settings;
  EXPECT_FALSE(LoadStrategySettings(*store_, settings));
  EXPECT_FALSE(settings.loaded);
  // 20 and "0811" are the values a default-constructed StrategySettings already holds.
  EXPECT_EQ(settings.in_tick, 20);
  EXPECT_STREQ(settings.timer1_start_time, "0811");
}

TEST_F(SettingsStoreTest, FailedReloadKeepsTheLastCompleteValues) {
  OpenAccount();
  StrategySettings settings;
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  {
    StrategyTable table(AccountFile());
    table.Put("in_count", "3");
  }
  // A complete load that picks up in_count 3; it becomes the state that must be kept.
  ASSERT_TRUE(LoadStrategySettings(*store_, settings));
  settings.manual_losscut = 123.5;
  SpoilAccountFile();
  EXPECT_FALSE(LoadStrategySettings(*store_, settings));
  // loaded stays true from the earlier success, and its values, plus the later in-memory change,
  // survive the failed reload.
  EXPECT_TRUE(settings.loaded);
  EXPECT_EQ(settings.in_count, 3);
  EXPECT_DOUBLE_EQ(settings.manual_losscut, 123.5);
}

TEST_F(SettingsStoreTest, AdministratorPasswordIsLoadedAndCut) {
  OpenAccount();
  AccountRecord account;
  account.id = "operator";
  account.account_number = std::string(kAccount);
  // The account record is saved first, then each case sets its password on it.
  ASSERT_NE(store_->SaveAccount(account), 0);
  const struct {
    std::string stored;
    std::string loaded;
  } cases[] = {
      {"lock-1234", "lock-1234"},
      {std::string(40, 'p'), std::string(29, 'p')},
  };
  for (const auto& c : cases) {
    ASSERT_NE(store_->SetAdminPassword(c.stored), 0);
    StrategySettings settings;
    ASSERT_TRUE(LoadStrategySettings(*store_, settings));
    EXPECT_EQ(std::string(settings.admin_password), c.loaded);
  }
}

TEST_F(SettingsStoreTest, SavesFailWithoutAnAccountDatabase) {
  // No OpenAccount: both saves must report failure when there is no account database to write.
  const StrategySettings settings;
  EXPECT_FALSE(SaveStrategySettings(*store_, settings));
  EXPECT_FALSE(SaveIndicatorSettings(*store_, settings));
}

}  // namespace
}  // namespace trevik
