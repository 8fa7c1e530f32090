/*
 * Drives CTradeDataBase against real SQLite files in a throw-away folder. The store keeps one
 * common file with the TvAccount and TvItem tables, plus one file per account number with
 * TvStrategy, TvTrading and TvTradingLog. The fixture first creates the common tables and then
 * opens one account. Results are checked through RawQuery and RawExecute, which open their own
 * connections, so each check sees what actually reached the file rather than the store's view of
 * it. The tests run from the schema through settings, protected account passwords, the item list,
 * ten-row position sets, the closed-trade log and its queries. They end with failures forced by
 * triggers, a bad key file, and damaged or unwritable files and folders.
 */
#include "persistence/trade_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "unprivileged_check.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::FileMode;
using testing::JunkBytes;
using testing::RawExecute;
using testing::RawQuery;
using testing::Rows;
using testing::TempFolder;
using testing::WriteFileBytes;

constexpr const char* kAccount = "1234-56";
// Text with quotes, a semicolon and an SQL comment mark. Tests store and read it to show it is
// kept as literal data and never run as SQL.
constexpr const char* kHostileText = "x'); DROP TABLE TvAccount;--";

// The member order matters. temp_ must be built before home_ and key_file_, which use its path,
// and store_ comes last. Destruction runs in reverse, so the store is gone before TempFolder
// removes the folder.
class TradeDatabaseTest : public ::testing::Test {
 protected:
  // Both calls return 1 on success. Every TEST_F starts with both files present and kAccount open.
  void SetUp() override {
    ASSERT_EQ(store_.CreateCommonTables(), 1);
    ASSERT_EQ(store_.OpenAccount(kAccount), 1);
  }

  fs::path Common() const { return store_.CommonDatabasePath(); }
  fs::path Account() const { return store_.AccountDatabasePath(); }

  // The key file sits in a nested folder that does not exist yet.
  TempFolder temp_;
  fs::path home_ = temp_.path() / "home";
  fs::path key_file_ = temp_.path() / "config" / "trevik" / "secret.key";
  CTradeDataBase store_{home_, key_file_};
};

// ---- schema ------------------------------------------------------------------------------

struct ColumnSpec {
  const char* name;
  const char* type;
  // RawQuery returns "<null>" for a column declared with no default.
  const char* default_value;  // as PRAGMA table_info shows it
  // The column's place in the primary key, counted from 1; 0 means the column is not part of it.
  int pk;
};

// TvAccount has a three-column primary key: tid, id and account_number, in that order.
std::vector<ColumnSpec> AccountColumns() {
  return {{"tid", "char(20)", "<null>", 1},
          {"id", "char(20)", "<null>", 2},
          {"passwd", "char(20)", "<null>", 0},
          {"cert_passwd", "char(20)", "<null>", 0},
          {"account_number", "char(20)", "<null>", 3},
          {"account_passwd", "char(20)", "<null>", 0},
          {"server_type", "integer", "1", 0},
          {"trade_item", "char(10)", "''", 0},
          {"sub_password", "char(30)", "''", 0},
          {"extra", "char(20)", "''", 0},
          {"login", "integer", "0", 0},
          {"recent", "integer", "0", 0}};
}

// ColumnSpec stores const char*, so the generated names live in a static vector that outlives the
// returned list. Each call clears and rebuilds those strings, which leaves the pointers of a list
// returned by an earlier call dangling.
std::vector<ColumnSpec> ItemColumns() {
  static std::vector<std::string> names;
  names.clear();
  for (int i = 1; i <= 10; ++i) {
    names.push_back("item_name" + std::to_string(i));
    names.push_back("item_code" + std::to_string(i));
  }
  // The id column alone is the key. It is followed by ten name and code pairs, then curr_idx with
  // default 0.
  std::vector<ColumnSpec> columns = {{"id", "integer", "<null>", 1}};
  for (const std::string& name : names) {
    columns.push_back({name.c_str(), "char(20)", "<null>", 0});
  }
  columns.push_back({"curr_idx", "integer", "0", 0});
  return columns;
}

std::vector<ColumnSpec> StrategyColumns() {
  return {{"name", "char(20)", "<null>", 1}, {"value", "integer", "0", 0}};
}

// Types are chosen by the column name. in_time and out_time are CHAR(16) with default ''. Names
// containing price, fee or profit are REAL with default 0, except the two pricetype columns, which
// contain "price" but are INTEGER. Everything else is INTEGER with default 0. For example,
// in_profitmaxprice is REAL and in_pricetype is INTEGER.
std::vector<ColumnSpec> TradingColumns() {
  const char* names[] = {"tr_id",
                         "in_id",
                         "in_type",
                         "in_volume",
                         "in_pricetype",
                         "in_pending",
                         "in_cheqty",
                         "in_cancel",
                         "in_time",
                         "in_price",
                         "in_cheprice",
                         "in_fee",
                         "in_profit",
                         "in_profitmaxprice",
                         "out_id",
                         "out_type",
                         "out_volume",
                         "out_pricetype",
                         "out_pending",
                         "out_cheqty",
                         "out_cancel",
                         "out_time",
                         "out_price",
                         "out_cheprice",
                         "out_fee",
                         "out_profit",
                         "out_profitmaxprice"};
  // sid is the only key column; the set slots 1 to 10 are identified by it.
  std::vector<ColumnSpec> columns = {{"sid", "INTEGER", "<null>", 1}};
  for (const char* name : names) {
    const std::string text = name;
    const bool is_time = text == "in_time" || text == "out_time";
    const bool is_real = text.find("price") != std::string::npos ||
                         text.find("fee") != std::string::npos ||
                         text.find("profit") != std::string::npos;
    if (is_time) {
      columns.push_back({name, "CHAR(16)", "''", 0});
    } else if (is_real && text != "in_pricetype" && text != "out_pricetype") {
      columns.push_back({name, "REAL", "0", 0});
    } else {
      columns.push_back({name, "INTEGER", "0", 0});
    }
  }
  return columns;
}

std::vector<ColumnSpec> TradingLogColumns() {
  return {{"tid", "INTEGER", "<null>", 1},     {"tr_account", "CHAR(20)", "''", 0},
          {"tr_code", "CHAR(10)", "''", 0},    {"tr_id", "INTEGER", "0", 0},
          {"tr_seq", "INTEGER", "0", 0},       {"tr_set_id", "INTEGER", "0", 0},
          {"tr_in_time", "CHAR(16)", "''", 0}, {"tr_out_time", "CHAR(16)", "''", 0},
          {"tr_year", "CHAR(4)", "''", 0},     {"tr_month", "CHAR(6)", "''", 0},
          {"tr_day", "CHAR(8)", "''", 0},      {"tr_position", "INTEGER", "0", 0},
          {"tr_volume", "INTEGER", "0", 0},    {"tr_in_price", "REAL", "0", 0},
          {"tr_out_price", "REAL", "0", 0},    {"tr_profit", "REAL", "0", 0},
          {"tr_fee", "REAL", "0", 0}};
}

// Compares two strings with case ignored. The cast to unsigned char keeps std::tolower defined for
// bytes above 127, for example in UTF-8 text.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A table_info row holds cid, name, type, notnull, dflt_value and pk, in that order. Fields 1 to 5
// are checked against the spec.
void ExpectColumns(const fs::path& file, const std::string& table,
                   const std::vector<ColumnSpec>& expected) {
  const Rows info = RawQuery(file, "PRAGMA table_info(" + table + ")");
  // ASSERT before the loop, because the loop indexes info by the expected count.
  ASSERT_EQ(info.size(), expected.size()) << table;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(table + "." + expected[i].name);
    EXPECT_EQ(info[i][1], expected[i].name);
    // table_info spells some type names in capitals; the declared text is checked below.
    EXPECT_TRUE(SameIgnoringCase(info[i][2], expected[i].type)) << info[i][2];
    EXPECT_EQ(info[i][3], "0");  // no NOT NULL anywhere
    EXPECT_EQ(info[i][4], expected[i].default_value);
    EXPECT_EQ(info[i][5], std::to_string(expected[i].pk));
  }
}

// Lists user tables by name. It skips SQLite's own tables, such as sqlite_sequence, which
// AUTOINCREMENT creates in the account file.
std::vector<std::string> UserTables(const fs::path& file) {
  std::vector<std::string> names;
  for (const auto& row : RawQuery(file,
                                  "select name from sqlite_master where type = 'table' and "
                                  "name not like 'sqlite_%' order by name")) {
    names.push_back(row[0]);
  }
  return names;
}

std::string TableSql(const fs::path& file, const std::string& table) {
  // The table name is pasted into the SQL text, so only fixed names from these tests are passed.
  // No matching row gives an empty string.
  const Rows rows = RawQuery(file, "select sql from sqlite_master where name = '" + table + "'");
  return rows.empty() ? std::string() : rows[0][0];
}

// The common file is qxvn_trevik2.db. An account file inserts an underscore and the account number
// before .db, so kAccount gives qxvn_trevik2_1234-56.db.
TEST_F(TradeDatabaseTest, FirstRunCreatesBothFilesWithTheirTables) {
  EXPECT_EQ(Common(), home_ / "DataBase" / "qxvn_trevik2.db");
  EXPECT_EQ(Account(), home_ / "DataBase" / "qxvn_trevik2_1234-56.db");
  EXPECT_EQ(UserTables(Common()), (std::vector<std::string>{"TvAccount", "TvItem"}));
  EXPECT_EQ(UserTables(Account()),
            (std::vector<std::string>{"TvStrategy", "TvTrading", "TvTradingLog"}));

  ExpectColumns(Common(), "TvAccount", AccountColumns());
  ExpectColumns(Common(), "TvItem", ItemColumns());
  ExpectColumns(Account(), "TvStrategy", StrategyColumns());
  ExpectColumns(Account(), "TvTrading", TradingColumns());
  ExpectColumns(Account(), "TvTradingLog", TradingLogColumns());

  EXPECT_NE(TableSql(Common(), "TvAccount")
                .find("CONSTRAINT PK_TID_ACCOUNT PRIMARY KEY (tid, id, account_number)"),
            std::string::npos);
  EXPECT_NE(TableSql(Common(), "TvItem").find("CONSTRAINT PK_ID_ITEM PRIMARY KEY (id)"),
            std::string::npos);
  // These pieces check the declared text of CREATE TABLE, including the lower-case type spellings,
  // which table_info alone does not prove.
  for (const char* declared : {"tid char(20), id char(20),", "server_type integer DEFAULT 1",
                               "login integer DEFAULT 0, recent integer DEFAULT 0"}) {
    EXPECT_NE(TableSql(Common(), "TvAccount").find(declared), std::string::npos) << declared;
  }
  EXPECT_NE(TableSql(Common(), "TvItem").find("(id integer, item_name1 char(20)"),
            std::string::npos);
  // The whole statement is compared, so any change to the TvStrategy declaration fails here.
  EXPECT_EQ(TableSql(Account(), "TvStrategy"),
            "CREATE TABLE TvStrategy (name char(20) PRIMARY KEY, value integer DEFAULT 0)");
  EXPECT_NE(TableSql(Account(), "TvTradingLog").find("tid INTEGER PRIMARY KEY AUTOINCREMENT"),
            std::string::npos);
}

// Creating the common tables again and reopening the same account must keep existing tables and
// rows. The setting written first is still 3 afterwards.
TEST_F(TradeDatabaseTest, CreatingTwiceKeepsTheStoredRows) {
  ASSERT_EQ(store_.InsertSetting("in_count", 3), 1);
  EXPECT_EQ(store_.CreateCommonTables(), 1);
  EXPECT_EQ(store_.OpenAccount(kAccount), 1);
  std::int32_t value = 0;
  EXPECT_EQ(store_.GetSetting("in_count", 1, value), 1);
  EXPECT_EQ(value, 3);
}

// The store builds the whole missing chain of folders. Every folder it makes, including the
// intermediate "a", gets mode 0700.
TEST(TradeDatabaseFolders, MissingHomeAndDataBaseFoldersAreCreatedPrivate) {
  TempFolder temp;
  const fs::path home = temp.path() / "a" / "b" / "home";
  CTradeDataBase store(home, temp.path() / "key");
  EXPECT_TRUE(fs::is_directory(home / "DataBase"));
  EXPECT_EQ(FileMode(home), 0700U);
  EXPECT_EQ(FileMode(home / "DataBase"), 0700U);
  EXPECT_EQ(FileMode(temp.path() / "a"), 0700U);
  EXPECT_EQ(store.CreateCommonTables(), 1);
  EXPECT_TRUE(fs::exists(home / "DataBase" / "qxvn_trevik2.db"));
}

// ---- account number ----------------------------------------------------------------------

TEST(AccountNumberCheck, AcceptsDigitsAndDashesOnly) {
  // One account-number text and whether the check accepts it.
  struct Case {
    const char* text;
    bool valid;
  };
  // Only ASCII digits and '-' are accepted, from 1 to 20 characters. So a lone "-" passes, 20
  // digits pass, and 21 digits, the empty string, spaces, slashes, dots and quotes are all
  // refused.
  const Case cases[] = {
      {"1234", true},     {"1234-56", true},  {"12345678901234567890", true},
      {"-", true},        {"", false},        {"123456789012345678901", false},
      {"12 34", false},   {"../1234", false}, {"12/34", false},
      {"1234.db", false}, {"1234;", false},   {"x'); DROP TABLE TvAccount;--", false},
      {"١٢٣", false},  // Arabic-Indic digits are not ASCII digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidAccountNumber(c.text), c.valid) << c.text;
  }
  // The string_view is given an explicit length of 5, so the NUL byte is part of the text. It must
  // be refused rather than read only up to the NUL.
  EXPECT_FALSE(
      IsValidAccountNumber(std::string_view("12\0"
                                            "34",
                                            5)));
}

// A refused number returns 0 from OpenAccount. It also drops the account that SetUp opened: the
// account path becomes empty and settings reads fail with 0. The folder listing taken before and
// after proves no file was made inside or outside DataBase.
TEST_F(TradeDatabaseTest, RefusedAccountNumberNeverReachesTheFileSystem) {
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home_ / "DataBase")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  for (const char* number : {"../../evil", "12;34", "", "1234.db", kHostileText}) {
    EXPECT_EQ(store_.OpenAccount(number), 0) << number;
    EXPECT_TRUE(store_.AccountDatabasePath().empty());
    // The value starts at 5 to show that a failed read sets the output to 0.
    std::int32_t value = 5;
    EXPECT_EQ(store_.GetSetting("in_count", 1, value), 0);
    EXPECT_EQ(value, 0);
  }
  EXPECT_EQ(listing(), before);
  EXPECT_FALSE(fs::exists(temp_.path() / "evil"));
}

// Every operation on the account database fails: settings, sets, the trade log.
void ExpectEveryAccountOperationFails(CTradeDataBase& store) {
  std::int32_t value = 9;
  EXPECT_EQ(store.GetSetting("in_count", 1, value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(store.InsertSetting("in_count", 1), 0);
  EXPECT_EQ(store.UpdateSetting("in_count", 1), 0);
  const SettingRecord record = {"in_count", 2};
  EXPECT_EQ(store.SaveSettings(&record, 1), 0);
  StoredBook book;
  EXPECT_EQ(store.LoadSets(book), -1);
  EXPECT_EQ(store.ResetSets(), 0);
  EXPECT_EQ(store.SaveSet(1, 1, PositionSet{}), 0);
  EXPECT_EQ(store.LogClosedSet("1", "NQZ20", 1, 1, 1, PositionSet{}), 0);
  EXPECT_EQ(store.LastTradeId(), 0);
  TradeStatRow stats[2];
  EXPECT_EQ(store.GetTradeStats(stats, 2, true), 0);
  TradeRow trades[2];
  EXPECT_EQ(store.GetTrades(trades, 2, "1", "00000000", "000000", "99999999", "999999"), 0);
}

// Without OpenAccount every account operation fails. The DataBase folder the constructor made
// stays empty.
TEST(TradeDatabaseNoAccount, AccountOperationsFailBeforeAnAccountIsOpened) {
  TempFolder temp;
  CTradeDataBase store(temp.path() / "home", temp.path() / "key");
  ExpectEveryAccountOperationFails(store);
  EXPECT_TRUE(fs::is_empty(temp.path() / "home" / "DataBase"));
}

// ---- settings ----------------------------------------------------------------------------

TEST_F(TradeDatabaseTest, MissingSettingIsInsertedWithItsDefault) {
  // The first read of a missing key inserts it with the default passed in and returns 1.
  std::int32_t value = 0;
  EXPECT_EQ(store_.GetSetting("day_profit_goal_use", 230, value), 1);
  EXPECT_EQ(value, 230);
  // The insert is visible to an outside connection, so it has reached the file.
  EXPECT_EQ(RawQuery(Account(), "select name, value from TvStrategy"),
            (Rows{{"day_profit_goal_use", "230"}}));
  // A stored key keeps its value whatever default is asked for.
  EXPECT_EQ(store_.GetSetting("day_profit_goal_use", 1, value), 1);
  EXPECT_EQ(value, 230);
}

// Whatever is stored in the value column reads as its leading integer. Text yields the number it
// starts with, after leading spaces and an optional sign, or 0 if it starts with none. NULL and
// the empty string give 0. A real is cut toward zero. Values outside 32 bits clamp to INT32_MAX or
// INT32_MIN.
TEST_F(TradeDatabaseTest, StoredValuesReadAsTheirLeadingInteger) {
  struct Case {
    const char* stored;  // SQL literal
    std::int32_t expected;
  };
  const Case cases[] = {
      {"'abc'", 0},
      {"'12abc'", 12},
      {"'  -7'", -7},
      {"NULL", 0},
      {"''", 0},
      {"3.9", 3},
      {"-3.9", -3},
      {"'+15'", 15},
      {"99999999999", 2147483647},
      {"'-99999999999'", -2147483647 - 1},
      {"x'3432'", 42},
  };
  // Each case gets its own key, so the stored row is read as given instead of being inserted with
  // the default of 5.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "key" + std::to_string(n++);
    RawExecute(Account(),
               "insert into TvStrategy (name, value) values ('" + name + "', " + c.stored + ")");
    // Starts at 77, so a read that leaves the output alone cannot pass by chance.
    std::int32_t value = 77;
    EXPECT_EQ(store_.GetSetting(name, 5, value), 1) << c.stored;
    EXPECT_EQ(value, c.expected) << c.stored;
  }
}

// UpdateSetting returns 0 when the key has no row. InsertSetting on an existing key falls back to
// an update. The result is one row holding the last value, 8.
TEST_F(TradeDatabaseTest, InsertFallsBackToUpdateAndUpdateNeedsAnExistingKey) {
  EXPECT_EQ(store_.UpdateSetting("in_count", 4), 0);  // nothing to update
  EXPECT_EQ(store_.InsertSetting("in_count", 4), 1);
  EXPECT_EQ(store_.InsertSetting("in_count", 6), 1);  // exists: updated
  EXPECT_EQ(store_.UpdateSetting("in_count", 8), 1);
  EXPECT_EQ(RawQuery(Account(), "select name, value from TvStrategy"), (Rows{{"in_count", "8"}}));
}

// The four records are written as one group. The row for in_count already existed, so it is
// updated in place and keeps rowid 1. The hostile and Korean names are stored exactly as given,
// and the common file still has only its two tables. A count of 0 succeeds without writing
// anything; a null array with a count of 1 fails.
TEST_F(TradeDatabaseTest, SaveSettingsWritesAGroupAndKeepsHostileNamesLiteral) {
  ASSERT_EQ(store_.InsertSetting("in_count", 1), 1);
  SettingRecord records[4] = {};
  std::snprintf(records[0].name, sizeof records[0].name, "%s", "in_count");
  records[0].value = 5;
  std::snprintf(records[1].name, sizeof records[1].name, "%s", "profit_guarantee3_trigger");
  records[1].value = -40;
  std::snprintf(records[2].name, sizeof records[2].name, "%s", kHostileText);
  records[2].value = 1;
  std::snprintf(records[3].name, sizeof records[3].name, "%s", "이름;'\"");
  records[3].value = 2;
  EXPECT_EQ(store_.SaveSettings(records, 4), 1);
  EXPECT_EQ(RawQuery(Account(), "select name, value from TvStrategy order by rowid"),
            (Rows{{"in_count", "5"},
                  {"profit_guarantee3_trigger", "-40"},
                  {kHostileText, "1"},
                  {"이름;'\"", "2"}}));
  EXPECT_EQ(UserTables(Common()), (std::vector<std::string>{"TvAccount", "TvItem"}));
  EXPECT_EQ(store_.SaveSettings(records, 0), 1);
  EXPECT_EQ(store_.SaveSettings(nullptr, 1), 0);
}

// The name field is filled to its last byte with no terminator. The saved name is 52 characters
// long, so exactly the field's bytes are read and nothing beyond it.
TEST_F(TradeDatabaseTest, SaveSettingsReadsAnUnterminatedNameOnlyWithinItsField) {
  SettingRecord record = {};
  std::memset(record.name, 'k', sizeof record.name);
  record.value = 3;
  EXPECT_EQ(store_.SaveSettings(&record, 1), 1);
  EXPECT_EQ(RawQuery(Account(), "select length(name) from TvStrategy"), (Rows{{"52"}}));
}

// ---- accounts and the administrator password ---------------------------------------------

AccountRecord MakeAccount(const std::string& id, const std::string& number, int server_type) {
  // Each secret is built from the id, so the fields of different rows can be told apart on
  // read-back.
  AccountRecord account;
  account.id = id;
  account.password = "pw-" + id;
  account.cert_password = "cert-" + id;
  account.account_number = number;
  account.account_password = "acct-" + id;
  account.server_type = server_type;
  account.trade_item = "NQZ20";
  account.admin_password = "admin-" + id;
  return account;
}

// Saving the same tid, id and account_number replaces that row. Every saved row gets login 1, but
// only the row saved last gets recent 1. tid is always stored as "qxvn". GetRecentServerType
// returns 1 with no rows and leaves its output alone; after the saves it reports server type 0,
// the type of the row saved last.
TEST_F(TradeDatabaseTest, SaveAccountReplacesItsRowAndMarksOnlyItAsRecent) {
  int server_type = 7;
  EXPECT_EQ(store_.GetRecentServerType(server_type), 1);
  EXPECT_EQ(server_type, 7);  // nothing stored: unchanged

  ASSERT_EQ(store_.SaveAccount(MakeAccount("real", "1111", 0)), 1);
  ASSERT_EQ(store_.SaveAccount(MakeAccount("mock", "2222", 1)), 1);
  AccountRecord again = MakeAccount("real", "1111", 0);
  again.password = "new password";
  ASSERT_EQ(store_.SaveAccount(again), 1);

  EXPECT_EQ(RawQuery(Common(),
                     "select tid, id, account_number, server_type, trade_item, login, recent "
                     "from TvAccount order by id"),
            (Rows{{"qxvn", "mock", "2222", "1", "NQZ20", "1", "0"},
                  {"qxvn", "real", "1111", "0", "NQZ20", "1", "1"}}));
  EXPECT_EQ(store_.GetRecentServerType(server_type), 1);
  EXPECT_EQ(server_type, 0);

  // GetRecentAccount picks by server type and returns the passwords in clear text again, including
  // the replaced password.
  AccountRecord real;
  EXPECT_EQ(store_.GetRecentAccount(0, real), 1);
  EXPECT_EQ(real.id, "real");
  EXPECT_EQ(real.password, "new password");
  EXPECT_EQ(real.cert_password, "cert-real");
  EXPECT_EQ(real.account_number, "1111");
  EXPECT_EQ(real.account_password, "acct-real");
  AccountRecord mock;
  EXPECT_EQ(store_.GetRecentAccount(1, mock), 1);
  EXPECT_EQ(mock.id, "mock");
  EXPECT_EQ(mock.password, "pw-mock");
  EXPECT_EQ(mock.server_type, 1);
}

// The recent mark is on the mock row, which has server type 1. Among the server type 0 rows, the
// one written last is offered. "older" was replaced after "newer" was written, so it counts as the
// latest.
TEST_F(TradeDatabaseTest, AmongRowsNotMarkedRecentTheLastWrittenIsOffered) {
  ASSERT_EQ(store_.SaveAccount(MakeAccount("older", "1", 0)), 1);
  ASSERT_EQ(store_.SaveAccount(MakeAccount("newer", "2", 0)), 1);
  ASSERT_EQ(store_.SaveAccount(MakeAccount("older", "1", 0)), 1);  // replaced: written last
  ASSERT_EQ(store_.SaveAccount(MakeAccount("mock", "3", 1)), 1);
  AccountRecord out;
  ASSERT_EQ(store_.GetRecentAccount(0, out), 1);
  EXPECT_EQ(out.id, "older");
  int server_type = 0;
  ASSERT_EQ(store_.GetRecentServerType(server_type), 1);
  EXPECT_EQ(server_type, 1);
}

// No row has server type 0, yet the call still returns 1 and leaves every field of the output as
// it was.
TEST_F(TradeDatabaseTest, GetRecentAccountLeavesTheOutputWhenNoRowHasThatServer) {
  ASSERT_EQ(store_.SaveAccount(MakeAccount("mock", "2222", 1)), 1);
  AccountRecord out;
  out.id = "typed";
  EXPECT_EQ(store_.GetRecentAccount(0, out), 1);
  EXPECT_EQ(out.id, "typed");
  EXPECT_TRUE(out.password.empty());
}

// Each protected column starts with "tvs1:" and does not contain its clear text. Checking the raw
// file bytes as well shows the clear text was not left anywhere else in the file.
TEST_F(TradeDatabaseTest, PasswordColumnsNeverHoldTheClearText) {
  AccountRecord account = MakeAccount("user", "1111", 0);
  account.password = "ClearPassword1";
  account.cert_password = "인증서비밀";
  account.account_password = "0000";
  account.admin_password = "AdminSecret9";
  ASSERT_EQ(store_.SaveAccount(account), 1);
  const Rows rows =
      RawQuery(Common(), "select passwd, cert_passwd, account_passwd, sub_password from TvAccount");
  ASSERT_EQ(rows.size(), 1U);
  const char* clear[] = {"ClearPassword1", "인증서비밀", "0000", "AdminSecret9"};
  for (int i = 0; i < 4; ++i) {
    // rfind with position 0 is a starts-with test: it returns 0 only when the prefix begins the
    // string.
    EXPECT_EQ(rows[0][static_cast<std::size_t>(i)].rfind("tvs1:", 0), 0U);
    EXPECT_EQ(rows[0][static_cast<std::size_t>(i)].find(clear[i]), std::string::npos);
  }
  const std::string bytes = FileBytes(Common());
  for (const char* text : clear) {
    EXPECT_EQ(bytes.find(text), std::string::npos) << text;
  }
}

// Quotes, SQL comment marks and Korean text in the id, password, account number and item code all
// read back unchanged. The common file gains no tables.
TEST_F(TradeDatabaseTest, HostileAndKoreanAccountTextsRoundTrip) {
  AccountRecord account = MakeAccount(kHostileText, "1-2';--", 1);
  account.password = kHostileText;
  account.trade_item = "한글'코드";
  ASSERT_EQ(store_.SaveAccount(account), 1);
  AccountRecord out;
  ASSERT_EQ(store_.GetRecentAccount(1, out), 1);
  EXPECT_EQ(out.id, kHostileText);
  EXPECT_EQ(out.password, kHostileText);
  EXPECT_EQ(out.account_number, "1-2';--");
  EXPECT_EQ(out.trade_item, "한글'코드");
  EXPECT_EQ(UserTables(Common()), (std::vector<std::string>{"TvAccount", "TvItem"}));
}

TEST_F(TradeDatabaseTest, AdministratorPasswordIsSetOnEveryRowAndReadBack) {
  std::string password = "unchanged";
  EXPECT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, "unchanged");
  EXPECT_EQ(store_.SetAdminPassword("secret"), 0);  // no stored account: nothing changed

  AccountRecord first = MakeAccount("a", "1", 0);
  first.admin_password.clear();
  ASSERT_EQ(store_.SaveAccount(first), 1);
  EXPECT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, "unchanged");  // only empty passwords stored

  ASSERT_EQ(store_.SaveAccount(MakeAccount("b", "2", 1)), 1);
  EXPECT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, "admin-b");

  EXPECT_EQ(store_.SetAdminPassword("관리자 비밀번호"), 1);
  EXPECT_EQ(RawQuery(Common(), "select count(*) from TvAccount where sub_password like 'tvs1:%'"),
            (Rows{{"2"}}));
  EXPECT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, "관리자 비밀번호");
}

// The store applies the same 29-character cut as SetAdminPasswordText. 31 three-byte characters
// keep 29 × 3 = 87 bytes, and 40 'p' keep 29.
TEST_F(TradeDatabaseTest, AdministratorPasswordIsCutTo29Characters) {
  ASSERT_EQ(store_.SaveAccount(MakeAccount("a", "1", 0)), 1);
  std::string long_korean;
  for (int i = 0; i < 31; ++i) {
    long_korean += "가";
  }
  ASSERT_EQ(store_.SetAdminPassword(long_korean), 1);
  std::string password;
  ASSERT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, long_korean.substr(0, 29 * 3));
  ASSERT_EQ(store_.SetAdminPassword(std::string(40, 'p')), 1);
  ASSERT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, std::string(29, 'p'));
}

TEST_F(TradeDatabaseTest, AdministratorPasswordIsTheSmallestClearTextNotTheSmallestStoredOne) {
  // Each stored value starts with a random nonce, so the stored texts sort at random. Pick
  // stored forms whose order is the reverse of the order of their clear texts.
  SecretBox box(key_file_);
  std::string stored_small;
  std::string stored_large;
  bool reversed = false;
  // Each Protect call uses a new random nonce, so either order of the two stored texts is equally
  // likely on each try. Needing all 200 tries to fail is practically impossible.
  for (int attempt = 0; attempt < 200 && !reversed; ++attempt) {
    ASSERT_TRUE(box.Protect("alpha", stored_small));
    ASSERT_TRUE(box.Protect("bravo", stored_large));
    reversed = stored_small > stored_large;
  }
  ASSERT_TRUE(reversed);
  ASSERT_EQ(store_.SaveAccount(MakeAccount("a", "1", 0)), 1);
  ASSERT_EQ(store_.SaveAccount(MakeAccount("b", "2", 0)), 1);
  ASSERT_EQ(store_.SaveAccount(MakeAccount("c", "3", 0)), 1);
  // The stored texts are pasted into SQL; this assumes Protect's output contains no single quote.
  RawExecute(Common(), "update TvAccount set sub_password = '" + stored_small + "' where id = 'a'");
  RawExecute(Common(), "update TvAccount set sub_password = '" + stored_large + "' where id = 'b'");
  // Sorts first as stored text but cannot be opened: it reads as empty and is passed over.
  RawExecute(Common(), "update TvAccount set sub_password = '0plain' where id = 'c'");

  // "alpha" comes out although its stored text sorts after the one for "bravo". So the choice is
  // made on the opened clear texts, and the unreadable row is skipped.
  std::string password = "unchanged";
  EXPECT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, "alpha");
}

// A row written without the tvs1: form still loads its plain columns such as id. Its password
// fields, however, come back empty, and its administrator password counts as absent.
TEST_F(TradeDatabaseTest, ValuesStoredInTheClearReadAsEmpty) {
  RawExecute(Common(),
             "insert into TvAccount (tid, id, passwd, cert_passwd, account_number, "
             "account_passwd, server_type, sub_password, recent) values ('qxvn', 'old', "
             "'plain', 'plain2', '9', 'plain3', 0, 'plainadmin', 1)");
  AccountRecord out;
  ASSERT_EQ(store_.GetRecentAccount(0, out), 1);
  EXPECT_EQ(out.id, "old");
  EXPECT_EQ(out.password, "");
  EXPECT_EQ(out.cert_password, "");
  EXPECT_EQ(out.account_password, "");
  std::string password = "unchanged";
  EXPECT_EQ(store_.GetAdminPassword(password), 1);
  EXPECT_EQ(password, "unchanged");
}

// ---- items -------------------------------------------------------------------------------

TEST_F(TradeDatabaseTest, ItemsRoundTripAndSavingKeepsTheCurrentIndex) {
  // A fresh list, saved, reloaded and compared field by field.
  ItemList list;
  // LoadItems returns the current index. With no row stored it returns 0, and SetCurrentItem has
  // no row to change, so it also returns 0.
  EXPECT_EQ(store_.LoadItems(list), 0);    // no row yet
  EXPECT_EQ(store_.SetCurrentItem(1), 0);  // no row to change

  SetItemEntry(list.entries[0], "미니 나스닥", "NQZ20");
  SetItemEntry(list.entries[1], kHostileText, "A'B;--");
  SetItemEntry(list.entries[9], "열번째", "LAST");
  ASSERT_EQ(store_.SaveItems(list), 1);
  ASSERT_EQ(store_.SetCurrentItem(2), 1);
  // Saving the list again keeps the index 2 that SetCurrentItem stored, rather than resetting it.
  ASSERT_EQ(store_.SaveItems(list), 1);

  ItemList loaded;
  EXPECT_EQ(store_.LoadItems(loaded), 2);
  EXPECT_EQ(loaded.current_index, 2);
  EXPECT_STREQ(loaded.entries[0].name, "미니 나스닥");
  EXPECT_STREQ(loaded.entries[1].name, kHostileText);
  EXPECT_STREQ(loaded.entries[1].code, "A'B;--");
  EXPECT_STREQ(loaded.entries[9].name, "열번째");
  // Entries never set load as empty strings.
  EXPECT_STREQ(loaded.entries[5].name, "");
  EXPECT_EQ(UserTables(Common()), (std::vector<std::string>{"TvAccount", "TvItem"}));

  // Only indexes 0 to 9 are accepted.
  EXPECT_EQ(store_.SetCurrentItem(-1), 0);
  EXPECT_EQ(store_.SetCurrentItem(10), 0);
}

// Names longer than the field are cut to 49 bytes and codes to 19, each leaving room for a
// terminator. An index outside 0 to 9, such as 57, loads as 0. A text index reads as its leading
// integer: 'abc' gives 0 and '4x' gives 4.
TEST_F(TradeDatabaseTest, StoredItemTextsAndIndexAreKeptWithinTheList) {
  RawExecute(Common(), "insert into TvItem (id, item_name1, item_code1, curr_idx) values (1, '" +
                           std::string(60, 'n') + "', '" + std::string(30, 'c') + "', 57)");
  ItemList list;
  EXPECT_EQ(store_.LoadItems(list), 0);  // index 57 has no entry
  EXPECT_EQ(std::strlen(list.entries[0].name), 49U);
  EXPECT_EQ(std::strlen(list.entries[0].code), 19U);
  RawExecute(Common(), "update TvItem set curr_idx = 'abc'");
  EXPECT_EQ(store_.LoadItems(list), 0);
  RawExecute(Common(), "update TvItem set curr_idx = '4x'");
  EXPECT_EQ(store_.LoadItems(list), 4);
}

// ---- position sets -----------------------------------------------------------------------

PositionSet MakeSet(int in_type, int quantity, double in_price, const char* in_time) {
  PositionSet set;
  set.in_id = 1001;
  set.in_type = in_type;
  set.in_volume = quantity;
  set.in_pricetype = 1;
  set.in_cheqty = quantity;
  std::snprintf(set.in_time, sizeof set.in_time, "%s", in_time);
  set.in_price = in_price;
  set.in_cheprice = in_price + 0.25;
  set.in_fee = 2.49 * quantity;
  set.in_profit = 12.5;
  set.in_profitmaxprice = 40.0;
  return set;
}

// With no stored sets, LoadSets returns 0 and zeroes the book's counts, including the open_count
// that was preset to 3. It then writes ten blank rows, sid 1 to 10, all with tr_id 0.
TEST_F(TradeDatabaseTest, FirstLoadFindsNothingAndWritesTenBlankRows) {
  StoredBook book;
  book.open_count = 3;
  EXPECT_EQ(store_.LoadSets(book), 0);
  EXPECT_EQ(book.trade_id, 0);
  EXPECT_EQ(book.open_count, 0);
  EXPECT_EQ(book.closed_count, 0);
  EXPECT_EQ(RawQuery(Account(), "select count(*), min(sid), max(sid), sum(tr_id) from TvTrading"),
            (Rows{{"10", "1", "10", "0"}}));
}

// Set saves and closed-set rows keep their connection between calls; every write must still
// land in the file that is there now: after the rows were rebuilt on another connection, after the
// file was removed and made again, beside a second store on the same file, and in another account's
// file once that account is opened.
TEST_F(TradeDatabaseTest, SetSavesReachTheFileThatIsThereNow) {
  // Reads one slot's tr_id through a separate connection.
  const auto saved_trade_id = [](const fs::path& file, int sid) {
    return RawQuery(file, "select tr_id from TvTrading where sid = " + std::to_string(sid));
  };
  ASSERT_EQ(store_.ResetSets(), 1);
  ASSERT_EQ(store_.SaveSet(1, 7, MakeSet(2, 1, 100.0, "20201201070000")), 1);
  EXPECT_EQ(saved_trade_id(Account(), 1), (Rows{{"7"}}));

  // ResetSets rewrites all ten rows. SaveSet keeps its connection between calls, yet its next
  // write lands in the rewritten rows, and slot 1 is back to 0.
  ASSERT_EQ(store_.ResetSets(), 1);  // the rows are written anew by another connection
  ASSERT_EQ(store_.SaveSet(2, 8, MakeSet(1, 2, 101.0, "20201201071000")), 1);
  EXPECT_EQ(saved_trade_id(Account(), 1), (Rows{{"0"}}));
  EXPECT_EQ(saved_trade_id(Account(), 2), (Rows{{"8"}}));

  const fs::path account_file = Account();
  ASSERT_TRUE(fs::remove(account_file));
  // The account file is deleted, so this write opens a fresh, empty file that has no table and
  // returns 0. The second remove only succeeds because that failed call made the file again.
  EXPECT_EQ(store_.SaveSet(1, 9, MakeSet(2, 1, 100.0, "20201201072000")), 0);  // no table
  ASSERT_TRUE(fs::remove(account_file));
  // Reopening the account creates the tables anew in the recreated file.
  ASSERT_EQ(store_.OpenAccount(kAccount), 1);
  ASSERT_EQ(store_.ResetSets(), 1);
  ASSERT_EQ(store_.SaveSet(3, 10, MakeSet(2, 1, 100.0, "20201201073000")), 1);
  EXPECT_EQ(saved_trade_id(Account(), 3), (Rows{{"10"}}));
  const auto logged = [](const fs::path& file) {
    return RawQuery(file, "select count(*), max(tr_id) from TvTradingLog");
  };
  // The arguments are account, code, trade id, sequence, set id and the set. The log row goes to
  // the file that is open now.
  ASSERT_EQ(store_.LogClosedSet(kAccount, "NQZ20", 10, 1, 3, MakeSet(2, 1, 100.0, "20201201")), 1);
  EXPECT_EQ(logged(Account()), (Rows{{"1", "10"}}));

  // A second store on the same files: writes from both stores land in one table.
  CTradeDataBase second{home_, key_file_};
  ASSERT_EQ(second.OpenAccount(kAccount), 1);
  ASSERT_EQ(second.SaveSet(4, 11, MakeSet(1, 1, 99.0, "20201201074000")), 1);
  ASSERT_EQ(store_.SaveSet(5, 12, MakeSet(1, 1, 99.0, "20201201075000")), 1);
  EXPECT_EQ(saved_trade_id(Account(), 4), (Rows{{"11"}}));
  EXPECT_EQ(saved_trade_id(Account(), 5), (Rows{{"12"}}));

  // After another account is opened, saves and log rows go only to its file. The first account's
  // file keeps slot 1 at 0 and its single log row.
  ASSERT_EQ(store_.OpenAccount("7654-32"), 1);
  const fs::path other_file = Account();
  ASSERT_NE(other_file, account_file);
  ASSERT_EQ(store_.ResetSets(), 1);
  ASSERT_EQ(store_.SaveSet(1, 13, MakeSet(2, 1, 100.0, "20201201080000")), 1);
  EXPECT_EQ(saved_trade_id(other_file, 1), (Rows{{"13"}}));
  EXPECT_EQ(saved_trade_id(account_file, 1), (Rows{{"0"}}));
  ASSERT_EQ(store_.LogClosedSet(kAccount, "NQZ20", 13, 1, 1, MakeSet(2, 1, 100.0, "20201201")), 1);
  EXPECT_EQ(logged(other_file), (Rows{{"1", "13"}}));
  EXPECT_EQ(logged(account_file), (Rows{{"1", "10"}}));
}

TEST_F(TradeDatabaseTest, SavedSetsAreRestoredWithTheirClosedSets) {
  ASSERT_EQ(store_.ResetSets(), 1);
  PositionSet first = MakeSet(2, 2, 100.0, "20201201070000");
  first.out_type = 1;
  first.out_volume = 2;
  first.out_cheqty = 1;
  first.out_cheprice = 101.0;
  first.out_profit = 20.0;
  first.out_fee = 2.49;
  std::snprintf(first.out_time, sizeof first.out_time, "%s", "20201201080000");
  const PositionSet second = MakeSet(2, 3, 99.5, "20201201073000");
  ASSERT_EQ(store_.SaveSet(1, 7, first), 1);
  ASSERT_EQ(store_.SaveSet(2, 7, second), 1);

  PositionSet closed = MakeSet(2, 1, 98.0, "20201201060000");
  closed.out_cheqty = 1;
  closed.out_cheprice = 99.0;
  closed.out_profit = 20.0;
  closed.in_fee = 2.5;
  closed.out_fee = 1.5;
  std::snprintf(closed.out_time, sizeof closed.out_time, "%s", "20201201065959");
  ASSERT_EQ(store_.LogClosedSet(kAccount, "NQZ20", 7, 1, 3, closed), 1);
  ASSERT_EQ(store_.LogClosedSet(kAccount, "NQZ20", 6, 1, 1, closed), 1);  // another position

  StoredBook book;
  EXPECT_EQ(store_.LoadSets(book), 2 - 1 + 3);
  EXPECT_EQ(book.trade_id, 7);
  ASSERT_EQ(book.open_count, 2);
  EXPECT_EQ(book.open_sets[0].in_id, first.in_id);
  EXPECT_EQ(book.open_sets[0].in_cheqty, 2);
  EXPECT_EQ(book.open_sets[0].out_cheqty, 1);
  EXPECT_DOUBLE_EQ(book.open_sets[0].in_cheprice, 100.25);
  EXPECT_DOUBLE_EQ(book.open_sets[0].in_fee, 4.98);
  EXPECT_DOUBLE_EQ(book.open_sets[0].out_cheprice, 101.0);
  EXPECT_DOUBLE_EQ(book.open_sets[0].in_profitmaxprice, 40.0);
  EXPECT_STREQ(book.open_sets[0].in_time, "20201201070000");
  EXPECT_STREQ(book.open_sets[0].out_time, "20201201080000");
  EXPECT_EQ(book.open_sets[1].in_volume, 3);
  ASSERT_EQ(book.closed_count, 1);
  ASSERT_EQ(book.closed_sets.size(), 1U);
  const PositionSet& restored = book.closed_sets[0];
  EXPECT_EQ(restored.in_type, 2);
  EXPECT_EQ(restored.in_volume, 1);
  EXPECT_EQ(restored.out_cheqty, 1);
  EXPECT_DOUBLE_EQ(restored.in_cheprice, 98.25);
  EXPECT_DOUBLE_EQ(restored.out_cheprice, 99.0);
  EXPECT_DOUBLE_EQ(restored.out_profit, 20.0);
  EXPECT_DOUBLE_EQ(restored.in_fee, 2.0);  // half of the logged 4.0
  EXPECT_DOUBLE_EQ(restored.out_fee, 2.0);
  EXPECT_STREQ(restored.in_time, "20201201060000");
  EXPECT_STREQ(restored.out_time, "20201201065959");
  EXPECT_EQ(book.entered_quantity, 2 + 3 + 1);
}

// Slot 2 is still blank, so the restore stops there, and the set saved in slot 3 after the gap is
// not read.
TEST_F(TradeDatabaseTest, ABlankRowEndsTheRestore) {
  ASSERT_EQ(store_.ResetSets(), 1);
  ASSERT_EQ(store_.SaveSet(1, 4, MakeSet(1, 1, 100.0, "20201201070000")), 1);
  ASSERT_EQ(store_.SaveSet(3, 4, MakeSet(1, 5, 100.0, "20201201070000")), 1);  // after a gap
  StoredBook book;
  EXPECT_EQ(store_.LoadSets(book), 1);
  EXPECT_EQ(book.open_count, 1);
  EXPECT_EQ(book.trade_id, 4);
}

// Twelve filled rows are written by hand, but only ten open sets are taken.
TEST_F(TradeDatabaseTest, RestoreReadsAtMostTenOpenSets) {
  std::string sql = "delete from TvTrading;";
  for (int sid = 1; sid <= 12; ++sid) {
    sql +=
        "insert into TvTrading (sid, tr_id, in_cheqty) values (" + std::to_string(sid) + ", 2, 1);";
  }
  RawExecute(Account(), sql);
  StoredBook book;
  EXPECT_EQ(store_.LoadSets(book), 10);
  EXPECT_EQ(book.open_count, 10);
}

// Slots run from 1 to 10, so 0 and 11 fail without writing. With the rows deleted there is nothing
// to update, and the call fails for slot 1 as well.
TEST_F(TradeDatabaseTest, SaveSetOutsideTheTenRowsChangesNothingAndFails) {
  ASSERT_EQ(store_.ResetSets(), 1);
  EXPECT_EQ(store_.SaveSet(11, 1, MakeSet(1, 1, 1.0, "20201201070000")), 0);
  EXPECT_EQ(store_.SaveSet(0, 1, MakeSet(1, 1, 1.0, "20201201070000")), 0);
  RawExecute(Account(), "delete from TvTrading");
  EXPECT_EQ(store_.SaveSet(1, 1, MakeSet(1, 1, 1.0, "20201201070000")), 0);
}

// LastTradeId is the largest tr_id in the log, 12, even though 9 was logged after it. An empty
// restore takes that id and writes the ten blank rows again.
TEST_F(TradeDatabaseTest, EmptyRestoreTakesTheLastTradeIdAndResetsTheRows) {
  PositionSet closed = MakeSet(1, 1, 10.0, "20201201060000");
  std::snprintf(closed.out_time, sizeof closed.out_time, "%s", "20201201070000");
  ASSERT_EQ(store_.LogClosedSet(kAccount, "NQZ20", 12, 1, 1, closed), 1);
  ASSERT_EQ(store_.LogClosedSet(kAccount, "NQZ20", 9, 1, 1, closed), 1);
  EXPECT_EQ(store_.LastTradeId(), 12);
  RawExecute(Account(), "delete from TvTrading");
  StoredBook book;
  EXPECT_EQ(store_.LoadSets(book), 0);
  EXPECT_EQ(book.trade_id, 12);
  EXPECT_EQ(RawQuery(Account(), "select count(*) from TvTrading"), (Rows{{"10"}}));
}

// The date parts come from out_time, not in_time. "20201201000102" gives tr_year 2020, tr_month
// 202012 and tr_day 20201201. tr_position is in_type and tr_volume is out_cheqty. The prices are
// the fill prices; tr_in_price is 10.0 + 0.25 from MakeSet. tr_fee is in_fee plus out_fee, 1.0 +
// 1.5 = 2.5.
TEST_F(TradeDatabaseTest, LoggedSetCarriesItsDateParts) {
  PositionSet set = MakeSet(1, 2, 10.0, "20201130235959");
  set.out_cheqty = 2;
  set.out_cheprice = 9.5;
  set.out_profit = 30.0;
  set.in_fee = 1.0;
  set.out_fee = 1.5;
  std::snprintf(set.out_time, sizeof set.out_time, "%s", "20201201000102");
  ASSERT_EQ(store_.LogClosedSet("한글'계좌", "MNQ'Z20", 3, 2, 4, set), 1);
  EXPECT_EQ(RawQuery(Account(),
                     "select tr_account, tr_code, tr_id, tr_seq, tr_set_id, tr_in_time, "
                     "tr_out_time, tr_year, tr_month, tr_day, tr_position, tr_volume, "
                     "tr_in_price, tr_out_price, tr_profit, tr_fee from TvTradingLog"),
            (Rows{{"한글'계좌", "MNQ'Z20", "3", "2", "4", "20201130235959", "20201201000102",
                   "2020", "202012", "20201201", "1", "2", "10.25", "9.5", "30.0", "2.5"}}));
}

// Text and NULL in numeric columns are read like the settings: '5x' gives 5, '101.5abc' gives
// 101.5, and NULL gives 0 or an empty time.
TEST_F(TradeDatabaseTest, StoredSetColumnsOfOtherTypesReadAsNumbers) {
  ASSERT_EQ(store_.ResetSets(), 1);
  RawExecute(Account(),
             "update TvTrading set tr_id = '5x', in_cheqty = '2 lots', in_cheprice = '101.5abc',"
             " in_fee = NULL, in_time = NULL, out_cheqty = 'none' where sid = 1");
  StoredBook book;
  EXPECT_EQ(store_.LoadSets(book), 2);
  EXPECT_EQ(book.trade_id, 5);
  EXPECT_DOUBLE_EQ(book.open_sets[0].in_cheprice, 101.5);
  EXPECT_DOUBLE_EQ(book.open_sets[0].in_fee, 0.0);
  EXPECT_STREQ(book.open_sets[0].in_time, "");
}

// ---- closed-trade queries ----------------------------------------------------------------

void LogExit(CTradeDataBase& store, const char* account, const char* out_time, double profit,
             double fee, int trade_id = 1) {
  // The entry time is set to the exit time as well. LogExit calls ASSERT inside a void helper, so
  // a failure returns only from this helper, not from the calling test.
  PositionSet set;
  set.in_type = 2;
  set.out_cheqty = 1;
  set.out_profit = profit;
  set.in_fee = fee;
  std::snprintf(set.in_time, sizeof set.in_time, "%s", out_time);
  std::snprintf(set.out_time, sizeof set.out_time, "%s", out_time);
  ASSERT_EQ(store.LogClosedSet(account, "NQZ20", trade_id, 1, 1, set), 1);
}

// The boolean picks grouping by month (true) or by day (false). Groups come in ascending order of
// period, with a count and the sums of profit and fee. For 20201202, two trades give profit 10 - 3
// = 7 and fee 1 + 1 = 2. An empty log, a capacity of 0 and a null array each return 0.
TEST_F(TradeDatabaseTest, TradeStatsGroupByDayOrMonthInAscendingOrder) {
  TradeStatRow rows[10];
  EXPECT_EQ(store_.GetTradeStats(rows, 10, false), 0);
  LogExit(store_, kAccount, "20201202100000", 10.0, 1.0);
  LogExit(store_, kAccount, "20201130100000", 5.0, 0.5);
  LogExit(store_, kAccount, "20201202110000", -3.0, 1.0);
  LogExit(store_, kAccount, "20210105090000", 7.0, 2.0);

  ASSERT_EQ(store_.GetTradeStats(rows, 10, false), 3);
  EXPECT_STREQ(rows[0].period, "20201130");
  EXPECT_STREQ(rows[1].period, "20201202");
  EXPECT_EQ(rows[1].count, 2);
  EXPECT_DOUBLE_EQ(rows[1].profit, 7.0);
  EXPECT_DOUBLE_EQ(rows[1].fee, 2.0);
  EXPECT_STREQ(rows[2].period, "20210105");

  ASSERT_EQ(store_.GetTradeStats(rows, 10, true), 3);
  EXPECT_STREQ(rows[0].period, "202011");
  EXPECT_STREQ(rows[1].period, "202012");
  EXPECT_EQ(rows[1].count, 2);
  EXPECT_STREQ(rows[2].period, "202101");
  EXPECT_EQ(store_.GetTradeStats(rows, 0, true), 0);
  EXPECT_EQ(store_.GetTradeStats(nullptr, 5, true), 0);
}

TEST_F(TradeDatabaseTest, TradeStatsStopAtTheCapacity) {
  // 1,200 distinct days, written in one go for speed.
  std::string sql = "BEGIN;";
  // %08d pads the number to eight digits, so 20000000 + day gives eight-character texts that sort
  // in numeric order.
  for (int day = 0; day < 1200; ++day) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", 20000000 + day);
    sql += "insert into TvTradingLog (tr_day, tr_profit) values ('" + std::string(text) + "', 1);";
  }
  sql += "COMMIT;";
  RawExecute(Account(), sql);
  std::vector<TradeStatRow> rows(1000);
  // Only as many groups as the capacity are written, taken from the start of the ascending order.
  ASSERT_EQ(store_.GetTradeStats(rows.data(), 1000, false), 1000);
  EXPECT_STREQ(rows[0].period, "20000000");
  EXPECT_STREQ(rows[999].period, "20000999");
}

// Periods are cut to 15 bytes without splitting a character. Twenty '7' keep 15. The six
// three-byte Korean characters make 18 bytes and keep five characters, 15 bytes. The '7' row comes
// first because its bytes sort below the Korean ones.
TEST_F(TradeDatabaseTest, StatPeriodsAreCutTo15Bytes) {
  RawExecute(Account(), "insert into TvTradingLog (tr_day) values ('" + std::string(20, '7') +
                            "'), ('가나다라마바')");
  TradeStatRow rows[2];
  ASSERT_EQ(store_.GetTradeStats(rows, 2, false), 2);
  EXPECT_EQ(std::string(rows[0].period), std::string(15, '7'));
  EXPECT_EQ(std::string(rows[1].period), "가나다라마");  // 18 bytes cut to 15: whole characters
}

// Each bound is its day text followed by its time text, and rows are kept when their exit time
// lies between the two bounds, both ends included. Only the given account counts. The rows come
// back in the order they were logged, not by time, which is why profit 5.0 is last. 060001 is
// above the upper bound, and the "9999" row belongs to another account.
TEST_F(TradeDatabaseTest, TradeListBoundsAreComparedAsText) {
  LogExit(store_, kAccount, "20201201055959", 1.0, 0.0);
  LogExit(store_, kAccount, "20201201060000", 2.0, 0.0);
  LogExit(store_, kAccount, "20201201060001", 3.0, 0.0);
  LogExit(store_, "9999", "20201201060000", 4.0, 0.0);
  LogExit(store_, kAccount, "20201130070000", 5.0, 0.0);

  TradeRow rows[10];
  ASSERT_EQ(store_.GetTrades(rows, 10, kAccount, "20201130", "070000", "20201201", "060000"), 3);
  EXPECT_DOUBLE_EQ(rows[0].profit, 1.0);
  EXPECT_DOUBLE_EQ(rows[1].profit, 2.0);
  EXPECT_STREQ(rows[1].out_time, "20201201060000");
  EXPECT_DOUBLE_EQ(rows[2].profit, 5.0);
  EXPECT_STREQ(rows[0].code, "NQZ20");
  EXPECT_EQ(rows[0].side, 2);
  EXPECT_EQ(rows[0].volume, 1);

  EXPECT_EQ(store_.GetTrades(rows, 10, kAccount, "00000000", "000000", "99999999", "999999"), 4);
  EXPECT_EQ(store_.GetTrades(rows, 2, kAccount, "00000000", "000000", "99999999", "999999"), 2);
  // The quoted text is matched as a literal account number, so no row comes back.
  EXPECT_EQ(store_.GetTrades(rows, 10, "x' or '1'='1", "00000000", "000000", "99999999", "999999"),
            0);
}

// Texts are cut to their field sizes: the code to 22 bytes and each time to 16. Empty time parts
// leave the bounds "2020" and "2021", which the stored exit time lies between as text.
TEST_F(TradeDatabaseTest, TradeRowTextsAreCutToTheirFields) {
  RawExecute(Account(),
             "insert into TvTradingLog (tr_account, tr_code, tr_in_time, tr_out_time) values "
             "('" +
                 std::string(kAccount) + "', '" + std::string(30, 'c') + "', '" +
                 std::string(20, '1') + "', '2020120106000000000')");
  TradeRow rows[1];
  ASSERT_EQ(store_.GetTrades(rows, 1, kAccount, "2020", "", "2021", ""), 1);
  EXPECT_EQ(std::string(rows[0].code), std::string(22, 'c'));
  EXPECT_EQ(std::string(rows[0].in_time), std::string(16, '1'));
  EXPECT_EQ(std::string(rows[0].out_time), "2020120106000000");
}

// Each account number has its own file, so settings and log rows do not cross. Saving the second
// account moves the recent mark to it, and reopening the first account finds its own values again.
TEST_F(TradeDatabaseTest, TwoAccountsKeepTheirOwnDatabases) {
  ASSERT_EQ(store_.SaveAccount(MakeAccount("user", kAccount, 1)), 1);
  ASSERT_EQ(store_.InsertSetting("in_count", 2), 1);
  LogExit(store_, kAccount, "20201201060000", 1.0, 0.0, 3);

  ASSERT_EQ(store_.SaveAccount(MakeAccount("user", "7777", 1)), 1);
  ASSERT_EQ(store_.OpenAccount("7777"), 1);
  std::int32_t value = 0;
  EXPECT_EQ(store_.GetSetting("in_count", 1, value), 1);
  EXPECT_EQ(value, 1);  // the other account's value is not seen
  EXPECT_EQ(store_.LastTradeId(), 0);

  EXPECT_TRUE(fs::exists(home_ / "DataBase" / "qxvn_trevik2_1234-56.db"));
  EXPECT_TRUE(fs::exists(home_ / "DataBase" / "qxvn_trevik2_7777.db"));
  EXPECT_EQ(RawQuery(Common(), "select account_number, recent from TvAccount order by 1"),
            (Rows{{"1234-56", "0"}, {"7777", "1"}}));
  ASSERT_EQ(store_.OpenAccount(kAccount), 1);
  EXPECT_EQ(store_.GetSetting("in_count", 1, value), 1);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(store_.LastTradeId(), 3);
}

// CloseAll reports success even when nothing is left open.
TEST_F(TradeDatabaseTest, CloseAllAlwaysSucceeds) {
  EXPECT_EQ(store_.CloseAll(), 1);
  EXPECT_EQ(store_.CloseAll(), 1);
}

// ---- statements that fail inside a readable database --------------------------------------

// A trigger makes the chosen statement fail the way a full disk or a broken row would.
void RefuseInserts(const fs::path& file, const std::string& table) {
  // One trigger per table makes every INSERT on that table abort, while UPDATE still works.
  RawExecute(file, "create trigger refuse_" + table + " before insert on " + table +
                       " begin select raise(abort, 'refused'); end");
}

// A missing key that cannot be inserted makes GetSetting fail with value 0, while a stored key
// still reads. InsertSetting on an existing key succeeds through its update fallback. SaveSettings
// keeps the rows it could write, updating stored to 6, but returns 0.
TEST_F(TradeDatabaseTest, SettingThatCannotBeInsertedReadsAsAFailure) {
  ASSERT_EQ(store_.InsertSetting("stored", 4), 1);
  RefuseInserts(Account(), "TvStrategy");
  std::int32_t value = 9;
  EXPECT_EQ(store_.GetSetting("missing", 3, value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(store_.GetSetting("stored", 3, value), 1);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(store_.InsertSetting("missing", 1), 0);
  EXPECT_EQ(store_.InsertSetting("stored", 5), 1);  // falls back to the update

  // The group is committed with the rows that could be written, and says it was not whole.
  const SettingRecord records[2] = {{"stored", 6}, {"missing", 7}};
  EXPECT_EQ(store_.SaveSettings(records, 2), 0);
  EXPECT_EQ(RawQuery(Account(), "select name, value from TvStrategy"), (Rows{{"stored", "6"}}));
}

// The refused insert leaves the first row with its recent mark still set, so the mark is not lost
// when the new row cannot be added.
TEST_F(TradeDatabaseTest, FailedAccountInsertKeepsTheRecentMarks) {
  ASSERT_EQ(store_.SaveAccount(MakeAccount("first", "1", 0)), 1);
  RefuseInserts(Common(), "TvAccount");
  EXPECT_EQ(store_.SaveAccount(MakeAccount("second", "2", 0)), 0);
  EXPECT_EQ(RawQuery(Common(), "select id, recent from TvAccount"), (Rows{{"first", "1"}}));
}

// When the blank rows cannot be written, the old ten rows stay in place, including the set saved
// in slot 1.
TEST_F(TradeDatabaseTest, FailedResetKeepsTheStoredSets) {
  ASSERT_EQ(store_.ResetSets(), 1);
  ASSERT_EQ(store_.SaveSet(1, 4, MakeSet(2, 1, 100.0, "20201201070000")), 1);
  RefuseInserts(Account(), "TvTrading");
  EXPECT_EQ(store_.ResetSets(), 0);
  EXPECT_EQ(RawQuery(Account(), "select count(*), sum(tr_id) from TvTrading"), (Rows{{"10", "4"}}));
  StoredBook book;
  EXPECT_EQ(store_.LoadSets(book), 1);  // the stored set is still there to restore
}

// An empty restore must write the blank rows, so when it cannot, LoadSets returns -1 instead of 0.
TEST_F(TradeDatabaseTest, EmptyRestoreThatCannotWriteTheBlankRowsFails) {
  RefuseInserts(Account(), "TvTrading");
  StoredBook book;
  EXPECT_EQ(store_.LoadSets(book), -1);
}

// A five-byte key file with private permissions still cannot be used. An account with passwords
// fails to save and leaves no row. An account with only empty passwords saves, since nothing needs
// protecting. Setting an administrator password fails and leaves sub_password ''.
TEST_F(TradeDatabaseTest, UnusableKeyStoresNoAccountAndNoClearText) {
  const fs::path bad_key = temp_.path() / "bad.key";
  testing::WriteFileBytes(bad_key, "short");
  ASSERT_EQ(::chmod(bad_key.c_str(), 0600), 0);
  CTradeDataBase store(home_, bad_key);
  EXPECT_EQ(store.SaveAccount(MakeAccount("user", "1", 0)), 0);
  EXPECT_EQ(RawQuery(Common(), "select count(*) from TvAccount"), (Rows{{"0"}}));

  AccountRecord empty_passwords = MakeAccount("user", "1", 1);
  empty_passwords.password.clear();
  empty_passwords.cert_password.clear();
  empty_passwords.account_password.clear();
  empty_passwords.admin_password.clear();
  EXPECT_EQ(store.SaveAccount(empty_passwords), 1);  // nothing to protect
  EXPECT_EQ(store.SetAdminPassword("secret"), 0);
  EXPECT_EQ(RawQuery(Common(), "select sub_password from TvAccount"), (Rows{{""}}));
}

// ---- damaged and unusable files ----------------------------------------------------------

// Every operation of the store against files it cannot use: all fail, none crashes.
void ExpectEveryOperationFails(CTradeDataBase& store) {
  EXPECT_EQ(store.CreateCommonTables(), 0);
  EXPECT_EQ(store.SaveAccount(MakeAccount("u", "1", 0)), 0);
  int server_type = 5;
  EXPECT_EQ(store.GetRecentServerType(server_type), 0);
  EXPECT_EQ(server_type, 5);
  AccountRecord account;
  EXPECT_EQ(store.GetRecentAccount(0, account), 0);
  std::string password = "kept";
  EXPECT_EQ(store.GetAdminPassword(password), 0);
  EXPECT_EQ(password, "kept");
  EXPECT_EQ(store.SetAdminPassword("x"), 0);
  ItemList list;
  EXPECT_EQ(store.LoadItems(list), -1);
  EXPECT_EQ(store.SaveItems(list), 0);
  EXPECT_EQ(store.SetCurrentItem(1), 0);
  ExpectEveryAccountOperationFails(store);
  EXPECT_EQ(store.CloseAll(), 1);
}

// Three contents that are not databases: junk text longer than a page, four bytes, and a page of
// zeros. Both files keep every byte, and no journal file appears, so the store never wrote to
// them.
TEST(TradeDatabaseDamaged, FilesThatAreNotDatabasesAreLeftUntouched) {
  for (const std::string& junk : {JunkBytes(), std::string("junk"), std::string(4096, '\0')}) {
    TempFolder temp;
    const fs::path folder = temp.path() / "home" / "DataBase";
    fs::create_directories(folder);
    WriteFileBytes(folder / "qxvn_trevik2.db", junk);
    WriteFileBytes(folder / "qxvn_trevik2_5555.db", junk);
    CTradeDataBase store(temp.path() / "home", temp.path() / "key");
    EXPECT_EQ(store.OpenAccount("5555"), 0);
    ExpectEveryOperationFails(store);
    EXPECT_EQ(FileBytes(folder / "qxvn_trevik2.db"), junk);
    EXPECT_EQ(FileBytes(folder / "qxvn_trevik2_5555.db"), junk);
    EXPECT_FALSE(fs::exists(folder / "qxvn_trevik2.db-journal"));
  }
}

// A plain file stands where the DataBase folder should be. Every operation fails, and the file's
// contents are left as they were.
TEST(TradeDatabaseDamaged, DataBasePathThatIsAFileFailsEverywhere) {
  // Works for every user, root included: no folder can be made where a file stands.
  TempFolder temp;
  fs::create_directories(temp.path() / "home");
  WriteFileBytes(temp.path() / "home" / "DataBase", "a file, not a folder");
  CTradeDataBase store(temp.path() / "home", temp.path() / "key");
  EXPECT_EQ(store.OpenAccount("5555"), 0);
  ExpectEveryOperationFails(store);
  EXPECT_EQ(FileBytes(temp.path() / "home" / "DataBase"), "a file, not a folder");
}

// The DataBase folder gets mode 0555, so the store can enter it but cannot create files in it. The
// folder must still be empty at the end. The check must run without root, because root is not held
// back by permission bits.
void ReadOnlyDataBaseFolderCheck(const fs::path& temp) {
  const fs::path folder = temp / "home" / "DataBase";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  CTradeDataBase store(temp / "home", temp / "key");
  EXPECT_EQ(store.OpenAccount("5555"), 0);
  ExpectEveryOperationFails(store);
  EXPECT_TRUE(fs::is_empty(folder));
}

// The exit is checked in a child process. The "threadsafe" style starts that child by re-running
// the test binary, and the check must end with the exit code kCheckPassed.
TEST(TradeDatabaseDamaged, ReadOnlyDataBaseFolderFailsCleanly) {
  // Runs for root too: the check then runs as nobody.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(testing::RunUnprivilegedCheck(ReadOnlyDataBaseFolderCheck),
              ::testing::ExitedWithCode(testing::kCheckPassed), "");
}

// The account file is overwritten with junk after the store has opened it. Reads then fail with
// value 0, the save fails, and the junk bytes are left as written.
TEST_F(TradeDatabaseTest, AccountDatabaseDamagedAfterOpeningMakesSettingsReadsFail) {
  ASSERT_EQ(store_.InsertSetting("in_count", 3), 1);
  const std::string junk = JunkBytes();
  WriteFileBytes(Account(), junk);
  std::int32_t value = 1;
  EXPECT_EQ(store_.GetSetting("in_count", 1, value), 0);
  EXPECT_EQ(value, 0);
  const SettingRecord record = {"in_count", 2};
  EXPECT_EQ(store_.SaveSettings(&record, 1), 0);
  EXPECT_EQ(FileBytes(Account()), junk);
}

}  // namespace
}  // namespace trevik
