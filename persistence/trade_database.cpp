/*
 * Keeps the trading engine's SQLite stores in a DataBase folder under the home folder. The common
 * file holds saved logins, with secrets passed through secrets_ before writing and after reading,
 * plus the administrator password and the ten-entry item list. One file per account holds strategy
 * settings as name/value rows, a fixed set of open position rows, and the log of closed sets.
 * OpenAccount must run first, because it sets account_number_; every account operation returns a
 * failure value while that is empty. Most calls open and close their own connection. SaveSet and
 * LogClosedSet share one kept connection under a mutex. Results are 1/0 unless a method returns a
 * count or an index.
 */
#include "persistence/trade_database.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "base/home_folder.h"
#include "base/text_encoding.h"
#include "persistence/sqlite_handle.h"

namespace trevik {

namespace {

constexpr const char* kDatabaseFolderName = "DataBase";
constexpr const char* kCommonFileName = "qxvn_trevik2.db";
constexpr const char* kAccountFilePrefix = "qxvn_trevik2_";
constexpr const char* kAccountFileSuffix = ".db";
constexpr std::string_view kBrokerTag = "qxvn";
// ResetSets creates one row per set number from 1 to this count. SaveSet can only update rows that
// already exist, and LoadSets reads at most this many.
constexpr int kStoredSetRows = kMaxOpenSets;

// ---- common database --------------------------------------------------------------------

constexpr const char* kCreateAccountTable =
    "CREATE TABLE IF NOT EXISTS TvAccount (tid char(20), id char(20), passwd char(20), "
    "cert_passwd char(20), account_number char(20), account_passwd char(20), "
    "server_type integer DEFAULT 1, trade_item char(10) DEFAULT '', "
    "sub_password char(30) DEFAULT '', extra char(20) DEFAULT '', login integer DEFAULT 0, "
    "recent integer DEFAULT 0, "
    "CONSTRAINT PK_TID_ACCOUNT PRIMARY KEY (tid, id, account_number))";

// LoadItems reads pair i from columns 2i and 2i+1 and the index from column 2*kItemCount, so the
// column list must stay in step with kItemCount.
constexpr const char* kCreateItemTable =
    "CREATE TABLE IF NOT EXISTS TvItem (id integer, "
    "item_name1 char(20), item_code1 char(20), item_name2 char(20), item_code2 char(20), "
    "item_name3 char(20), item_code3 char(20), item_name4 char(20), item_code4 char(20), "
    "item_name5 char(20), item_code5 char(20), item_name6 char(20), item_code6 char(20), "
    "item_name7 char(20), item_code7 char(20), item_name8 char(20), item_code8 char(20), "
    "item_name9 char(20), item_code9 char(20), item_name10 char(20), item_code10 char(20), "
    "curr_idx integer DEFAULT 0, CONSTRAINT PK_ID_ITEM PRIMARY KEY (id))";

// Clears the flag on every row, of any tid. Run in the same transaction as kSaveAccount, this
// leaves the account just saved as the only row with recent = 1.
constexpr const char* kResetRecent = "update TvAccount set recent = 0";

// The key is (tid, id, account_number). Replacing a row deletes and reinserts it, so an unlisted
// column such as extra returns to its default.
constexpr const char* kSaveAccount =
    "insert or replace into TvAccount (tid, id, passwd, cert_passwd, account_number, "
    "account_passwd, server_type, trade_item, sub_password, login, recent) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)";

// Ties of `recent` go to the row written last (a replaced row gets a new rowid).
constexpr const char* kSelectRecentServerType =
    "select server_type from TvAccount where tid = ? order by recent desc, rowid desc limit 1";

// The recent flag wins first, then the newest rowid, but only among rows of the requested server
// type.
constexpr const char* kSelectRecentAccount =
    "select id, passwd, cert_passwd, account_number, account_passwd, server_type, trade_item "
    "from TvAccount where tid = ? and server_type = ? "
    "order by recent desc, rowid desc limit 1";

// The stored values begin with a random nonce, so their order says nothing about the order of
// the clear texts: every value is opened and the smallest clear text is chosen.
constexpr const char* kSelectAdminPasswords =
    "select sub_password from TvAccount where tid = ? and sub_password <> ''";

// Writes the same value into every row of the tid. With no row, Changes is 0 and SetAdminPassword
// fails.
constexpr const char* kUpdateAdminPassword = "update TvAccount set sub_password = ? where tid = ?";

// Reads the row with the lowest id. SaveItems always writes id 1, so this is that row once it
// exists.
constexpr const char* kSelectItems =
    "select item_name1, item_code1, item_name2, item_code2, item_name3, item_code3, "
    "item_name4, item_code4, item_name5, item_code5, item_name6, item_code6, "
    "item_name7, item_code7, item_name8, item_code8, item_name9, item_code9, "
    "item_name10, item_code10, curr_idx from TvItem order by id limit 1";

// Row 1 gets the ten pairs; an existing row keeps its current index, which only
// SetCurrentItem changes.
constexpr const char* kSaveItems =
    "insert into TvItem (id, item_name1, item_code1, item_name2, item_code2, item_name3, "
    "item_code3, item_name4, item_code4, item_name5, item_code5, item_name6, item_code6, "
    "item_name7, item_code7, item_name8, item_code8, item_name9, item_code9, item_name10, "
    "item_code10) values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "on conflict(id) do update set item_name1 = excluded.item_name1, "
    "item_code1 = excluded.item_code1, item_name2 = excluded.item_name2, "
    "item_code2 = excluded.item_code2, item_name3 = excluded.item_name3, "
    "item_code3 = excluded.item_code3, item_name4 = excluded.item_name4, "
    "item_code4 = excluded.item_code4, item_name5 = excluded.item_name5, "
    "item_code5 = excluded.item_code5, item_name6 = excluded.item_name6, "
    "item_code6 = excluded.item_code6, item_name7 = excluded.item_name7, "
    "item_code7 = excluded.item_code7, item_name8 = excluded.item_name8, "
    "item_code8 = excluded.item_code8, item_name9 = excluded.item_name9, "
    "item_code9 = excluded.item_code9, item_name10 = excluded.item_name10, "
    "item_code10 = excluded.item_code10";

// Touches only row 1. Before SaveItems has run, no row changes and SetCurrentItem returns 0.
constexpr const char* kSetCurrentItem = "update TvItem set curr_idx = ? where id = 1";

// ---- account database -------------------------------------------------------------------

constexpr const char* kCreateStrategyTable =
    "Create TABLE IF NOT EXISTS TvStrategy (name char(20) PRIMARY KEY, value integer DEFAULT 0)";

// Column order matters: select * puts sid at 0 and tr_id at 1, and ReadStoredSet reads in_id
// onward from column 2 in the order kUpdateSet binds them.
constexpr const char* kCreateTradingTable =
    "CREATE TABLE IF NOT EXISTS TvTrading (sid INTEGER PRIMARY KEY, tr_id INTEGER DEFAULT 0, "
    "in_id INTEGER DEFAULT 0, in_type INTEGER DEFAULT 0, in_volume INTEGER DEFAULT 0, "
    "in_pricetype INTEGER DEFAULT 0, in_pending INTEGER DEFAULT 0, "
    "in_cheqty INTEGER DEFAULT 0, in_cancel INTEGER DEFAULT 0, in_time CHAR(16) DEFAULT '', "
    "in_price REAL DEFAULT 0, in_cheprice REAL DEFAULT 0, in_fee REAL DEFAULT 0, "
    "in_profit REAL DEFAULT 0, in_profitmaxprice REAL DEFAULT 0, out_id INTEGER DEFAULT 0, "
    "out_type INTEGER DEFAULT 0, out_volume INTEGER DEFAULT 0, "
    "out_pricetype INTEGER DEFAULT 0, out_pending INTEGER DEFAULT 0, "
    "out_cheqty INTEGER DEFAULT 0, out_cancel INTEGER DEFAULT 0, "
    "out_time CHAR(16) DEFAULT '', out_price REAL DEFAULT 0, out_cheprice REAL DEFAULT 0, "
    "out_fee REAL DEFAULT 0, out_profit REAL DEFAULT 0, out_profitmaxprice REAL DEFAULT 0)";

// LogColumn numbers follow this order, counting tid as column 0.
constexpr const char* kCreateTradingLogTable =
    "CREATE TABLE IF NOT EXISTS TvTradingLog (tid INTEGER PRIMARY KEY AUTOINCREMENT, "
    "tr_account CHAR(20) DEFAULT '', tr_code CHAR(10) DEFAULT '', tr_id INTEGER DEFAULT 0, "
    "tr_seq INTEGER DEFAULT 0, tr_set_id INTEGER DEFAULT 0, "
    "tr_in_time CHAR(16) DEFAULT '', tr_out_time CHAR(16) DEFAULT '', "
    "tr_year CHAR(4) DEFAULT '', tr_month CHAR(6) DEFAULT '', tr_day CHAR(8) DEFAULT '', "
    "tr_position INTEGER DEFAULT 0, tr_volume INTEGER DEFAULT 0, "
    "tr_in_price REAL DEFAULT 0, tr_out_price REAL DEFAULT 0, tr_profit REAL DEFAULT 0, "
    "tr_fee REAL DEFAULT 0)";

// Used by GetSettingRow; a missing name yields SQLITE_DONE and triggers an insert of the default.
constexpr const char* kSelectSetting = "select value from TvStrategy where name = ?";
// name is the primary key, so this fails for a name already stored; callers then fall back to
// kUpdateSetting.
constexpr const char* kInsertSetting = "insert into TvStrategy (name, value) values (?, ?)";
// Changes nothing when the name is absent, which RunWithChanges reports as failure.
constexpr const char* kUpdateSetting = "update TvStrategy set value = ? where name = ?";

constexpr const char* kSelectStoredSets = "select * from TvTrading";
// Returns every logged set of one trade, ordered by the sequence LogClosedSet was given.
constexpr const char* kSelectClosedSets =
    "select * from TvTradingLog where tr_id = ? order by tr_seq";
constexpr const char* kDeleteSets = "delete from TvTrading";
// ResetSets runs this once per set number to leave blank rows with tr_id 0, which LoadSets treats
// as the end of the stored sets.
constexpr const char* kInsertSetRow = "Insert into TvTrading(sid) values (?)";

// Parameter 1 is tr_id, parameters 2 to 27 are the 26 set fields from BindStoredSet, and parameter
// 28 is the sid.
constexpr const char* kUpdateSet =
    "update TvTrading set tr_id = ?, in_id = ?, in_type = ?, in_volume = ?, "
    "in_pricetype = ?, in_pending = ?, in_cheqty = ?, in_cancel = ?, in_time = ?, "
    "in_price = ?, in_cheprice = ?, in_fee = ?, in_profit = ?, in_profitmaxprice = ?, "
    "out_id = ?, out_type = ?, out_volume = ?, out_pricetype = ?, out_pending = ?, "
    "out_cheqty = ?, out_cancel = ?, out_time = ?, out_price = ?, out_cheprice = ?, "
    "out_fee = ?, out_profit = ?, out_profitmaxprice = ? where sid = ?";

// tr_year, tr_month and tr_day are filled from out_time through CutUtf8 with 4, 6 and 8.
// GetTradeStats groups by tr_month or tr_day.
constexpr const char* kInsertClosedSet =
    "insert into TvTradingLog (tr_account, tr_code, tr_id, tr_seq, tr_set_id, tr_in_time, "
    "tr_out_time, tr_year, tr_month, tr_day, tr_position, tr_volume, tr_in_price, "
    "tr_out_price, tr_profit, tr_fee) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// LoadSets uses this when no open set is stored, to carry on from the highest trade id in the log.
constexpr const char* kSelectLastTradeId = "select max(tr_id) from TvTradingLog";

// All three %s take the same column name. With "tr_month" the composed text is a little over 110
// bytes, well within the 256-byte buffer in GetTradeStats.
constexpr const char* kTradeStatsFormat =
    "select %s, count(*), sum(tr_profit), sum(tr_fee) from TvTradingLog group by %s "
    "order by %s asc";

// out_time is compared as text, so the range works only when the bounds use the same fixed-width
// layout as the stored times.
constexpr const char* kSelectTrades =
    "select tr_code, tr_in_time, tr_out_time, tr_position, tr_volume, tr_in_price, "
    "tr_out_price, tr_profit, tr_fee from TvTradingLog "
    "where tr_account = ? and tr_out_time >= ? and tr_out_time <= ? order by tid asc";

// Column numbers of a TvTradingLog row.
enum LogColumn {
  // Column 0 is tid, so the in time is the seventh column of the table.
  kLogInTime = 6,
  kLogOutTime = 7,
  kLogPosition = 11,
  kLogVolume = 12,
  kLogInPrice = 13,
  kLogOutPrice = 14,
  kLogProfit = 15,
  kLogFee = 16,
};

// Text of a fixed field that may lack its terminator.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  // A field filled to all N bytes yields N bytes rather than running on past the array.
  return {field, ::strnlen(field, N)};
}

// Bytes of the first kAdminPasswordLength UTF-8 characters of the text.
std::size_t AdminPasswordCut(std::string_view text) {
  // The post-increment compares the count before adding to it, so the test is true on the lead
  // byte that would start one character too many. The cut falls there, and the continuation bytes
  // of the last kept character stay. Shorter text is kept whole.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0U) != 0x80U;
    if (starts_character && characters++ == kAdminPasswordLength) {
      return i;
    }
  }
  return text.size();
}

// Runs the statements in one transaction; on any failure the transaction is rolled back.
class Transaction {
 public:
  // If BEGIN fails, begun_ is false: Commit then returns false and the destructor issues no
  // ROLLBACK.
  explicit Transaction(SqliteConnection& connection)
      : connection_(connection), begun_(connection.Execute("BEGIN;")) {}
  // Any early return between BEGIN and Commit ends here, so half-done writes are rolled back.
  ~Transaction() {
    if (begun_ && !committed_) {
      connection_.Execute("ROLLBACK;");
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool Begun() const { return begun_; }
  bool Commit() {
    // A failed COMMIT leaves committed_ false, so the destructor still tries a ROLLBACK.
    committed_ = begun_ && connection_.Execute("COMMIT;");
    return committed_;
  }

 private:
  SqliteConnection& connection_;
  bool begun_;
  bool committed_ = false;
};

// A statement that runs but touches no row counts as failure. That is how an update of a missing
// name, or of a missing set row, is detected.
bool RunWithChanges(SqliteStatement& statement, const SqliteConnection& connection) {
  return statement.Run() && connection.Changes() > 0;
}

bool InsertSettingRow(const SqliteConnection& connection, std::string_view name,
                      std::int32_t value) {
  SqliteStatement statement;
  return statement.Prepare(connection, kInsertSetting) && statement.BindText(1, name) &&
         statement.BindInt(2, value) && RunWithChanges(statement, connection);
}

bool UpdateSettingRow(const SqliteConnection& connection, std::string_view name,
                      std::int32_t value) {
  SqliteStatement statement;
  return statement.Prepare(connection, kUpdateSetting) && statement.BindInt(1, value) &&
         statement.BindText(2, name) && RunWithChanges(statement, connection);
}

// The stored value of a key; a missing key is inserted with its default value.
bool GetSettingRow(const SqliteConnection& connection, std::string_view name,
                   std::int32_t default_value, std::int32_t& value) {
  // Set first so every failure path leaves the value at 0.
  value = 0;
  SqliteStatement statement;
  if (!statement.Prepare(connection, kSelectSetting) || !statement.BindText(1, name)) {
    return false;
  }
  const int rc = statement.Step();
  if (rc == SQLITE_ROW) {
    value = statement.ColumnInt(0);
    return true;
  }
  if (rc != SQLITE_DONE) {
    return false;
  }
  // Ends the finished read before the insert on the same connection.
  statement.Finalize();
  if (!InsertSettingRow(connection, name, default_value)) {
    return false;
  }
  value = default_value;
  return true;
}

// Fields of a TvTrading row, starting at the in_id column.
void ReadStoredSet(const SqliteStatement& row, int first_column, PositionSet& set) {
  // first_column is 2 for a TvTrading row (sid at 0, tr_id at 1); the columns must follow the
  // table's order.
  int c = first_column;
  set.in_id = row.ColumnInt(c++);
  set.in_type = row.ColumnInt(c++);
  set.in_volume = row.ColumnInt(c++);
  set.in_pricetype = row.ColumnInt(c++);
  set.in_pending = row.ColumnInt(c++);
  set.in_cheqty = row.ColumnInt(c++);
  set.in_cancel = row.ColumnInt(c++);
  CopyUtf8ToField(row.ColumnText(c++), set.in_time);
  set.in_price = row.ColumnReal(c++);
  set.in_cheprice = row.ColumnReal(c++);
  set.in_fee = row.ColumnReal(c++);
  set.in_profit = row.ColumnReal(c++);
  set.in_profitmaxprice = row.ColumnReal(c++);
  set.out_id = row.ColumnInt(c++);
  set.out_type = row.ColumnInt(c++);
  set.out_volume = row.ColumnInt(c++);
  set.out_pricetype = row.ColumnInt(c++);
  set.out_pending = row.ColumnInt(c++);
  set.out_cheqty = row.ColumnInt(c++);
  set.out_cancel = row.ColumnInt(c++);
  CopyUtf8ToField(row.ColumnText(c++), set.out_time);
  set.out_price = row.ColumnReal(c++);
  set.out_cheprice = row.ColumnReal(c++);
  set.out_fee = row.ColumnReal(c++);
  set.out_profit = row.ColumnReal(c++);
  // The last field uses c without advancing it.
  set.out_profitmaxprice = row.ColumnReal(c);
}

bool BindStoredSet(SqliteStatement& statement, int first_parameter, const PositionSet& set) {
  int p = first_parameter;
  // Binds 26 values from first_parameter; with 2 the last lands on 27. The chain stops at the
  // first failed bind.
  return statement.BindInt(p++, set.in_id) && statement.BindInt(p++, set.in_type) &&
         statement.BindInt(p++, set.in_volume) && statement.BindInt(p++, set.in_pricetype) &&
         statement.BindInt(p++, set.in_pending) && statement.BindInt(p++, set.in_cheqty) &&
         statement.BindInt(p++, set.in_cancel) && statement.BindText(p++, FieldText(set.in_time)) &&
         statement.BindReal(p++, set.in_price) && statement.BindReal(p++, set.in_cheprice) &&
         statement.BindReal(p++, set.in_fee) && statement.BindReal(p++, set.in_profit) &&
         statement.BindReal(p++, set.in_profitmaxprice) && statement.BindInt(p++, set.out_id) &&
         statement.BindInt(p++, set.out_type) && statement.BindInt(p++, set.out_volume) &&
         statement.BindInt(p++, set.out_pricetype) && statement.BindInt(p++, set.out_pending) &&
         statement.BindInt(p++, set.out_cheqty) && statement.BindInt(p++, set.out_cancel) &&
         statement.BindText(p++, FieldText(set.out_time)) &&
         statement.BindReal(p++, set.out_price) && statement.BindReal(p++, set.out_cheprice) &&
         statement.BindReal(p++, set.out_fee) && statement.BindReal(p++, set.out_profit) &&
         statement.BindReal(p, set.out_profitmaxprice);
}

// A closed set as the log keeps it: the fee is split evenly between entry and exit.
PositionSet ClosedSetFromLog(const SqliteStatement& row) {
  // The log keeps one volume, so it fills all four quantity fields. Example: a logged fee of 3.0
  // becomes 1.5 on entry and 1.5 on exit. LogClosedSet stores in_fee + out_fee, so only the sum
  // survives the round trip.
  PositionSet set;
  CopyUtf8ToField(row.ColumnText(kLogInTime), set.in_time);
  CopyUtf8ToField(row.ColumnText(kLogOutTime), set.out_time);
  set.in_type = row.ColumnInt(kLogPosition);
  const std::int32_t volume = row.ColumnInt(kLogVolume);
  set.in_volume = volume;
  set.in_cheqty = volume;
  set.out_volume = volume;
  set.out_cheqty = volume;
  set.in_cheprice = row.ColumnReal(kLogInPrice);
  set.out_cheprice = row.ColumnReal(kLogOutPrice);
  set.out_profit = row.ColumnReal(kLogProfit);
  const double fee = row.ColumnReal(kLogFee);
  set.in_fee = fee / 2.0;
  set.out_fee = fee / 2.0;
  return set;
}

}  // namespace

// The number becomes part of the account file name, so only digits and '-' are accepted. Example:
// "123-45" passes; "12/3" and "" do not.
bool IsValidAccountNumber(std::string_view account_number) {
  if (account_number.empty() || account_number.size() > kMaxAccountNumberLength) {
    return false;
  }
  for (char c : account_number) {
    if (!((c >= '0' && c <= '9') || c == '-')) {
      return false;
    }
  }
  return true;
}

// The open set rows change with every order and fill, and every closed set adds a log row.
// Opening the account database reads its whole schema, which costs far more than the write
// itself, so one connection with those two statements prepared is kept between writes. Every
// write still commits on its own at once. Before each write the file is looked up again:
// when it is not the file the connection was opened on (removed, replaced, another
// account's), the connection is opened afresh.
struct CTradeDataBase::KeptWriter {
  // kNoFile means stat found nothing at the path, kFailed means opening or preparing failed, and
  // kReady means the connection and statement can be used.
  enum class State { kNoFile, kFailed, kReady };

  // Held for the whole of SaveSet and LogClosedSet, because both use the one connection and its
  // two statements.
  std::mutex mutex;
  std::filesystem::path path;
  // Device and inode of the file the connection was opened on; with the path they tell whether the
  // path still names that file.
  dev_t device = 0;
  ino_t inode = 0;
  SqliteConnection connection;
  SqliteStatement update_set;
  SqliteStatement insert_closed_set;

  void Close() {
    // Both statements are finalized before the connection closes, and both are prepared again
    // lazily after a reopen.
    update_set.Finalize();
    insert_closed_set.Finalize();
    connection.Close();
  }

  // The connection to the file now at `file_path`, with `statement` prepared from `sql`.
  State Ready(const std::filesystem::path& file_path, SqliteStatement& statement, const char* sql) {
    struct stat file {};
    // Looked up on every write. If the file is gone, the kept connection is dropped and the caller
    // falls back to a one-off connection.
    if (::stat(file_path.c_str(), &file) != 0) {
      Close();
      return State::kNoFile;
    }
    // Example: a file replaced at the same path has a new inode, and another account has another
    // path; either case reopens the connection.
    if (!connection.IsOpen() || path != file_path || device != file.st_dev ||
        inode != file.st_ino) {
      Close();
      if (!connection.Open(file_path)) {
        Close();
        return State::kFailed;
      }
      path = file_path;
      device = file.st_dev;
      inode = file.st_ino;
    }
    // Only the statement this caller needs is prepared. The other stays unprepared until its own
    // first use on this connection.
    if (!statement.IsPrepared() && !statement.Prepare(connection, sql)) {
      return State::kFailed;
    }
    return State::kReady;
  }
};

CTradeDataBase::CTradeDataBase(const std::filesystem::path& home_folder,
                               std::filesystem::path key_file)
    : database_folder_(home_folder / kDatabaseFolderName),
      secrets_(std::move(key_file)),
      kept_writer_(std::make_unique<KeptWriter>()) {
  std::string error_text;  // a folder that cannot be made shows up as failing operations
  // The error text is dropped; a missing folder shows up later as failed opens.
  CreateFolderPath(database_folder_.string(), error_text);
}

// Defined here, where KeptWriter is a complete type, so the unique_ptr can destroy it.
CTradeDataBase::~CTradeDataBase() = default;

std::filesystem::path CTradeDataBase::CommonDatabasePath() const {
  return database_folder_ / kCommonFileName;
}

std::filesystem::path CTradeDataBase::AccountDatabasePath() const {
  if (account_number_.empty()) {
    // Empty when no account is open; every account operation checks account_number_ before it gets
    // here.
    return {};
  }
  return database_folder_ / (kAccountFilePrefix + account_number_ + kAccountFileSuffix);
}

// ---- common database --------------------------------------------------------------------

int CTradeDataBase::CreateCommonTables() {
  SqliteConnection connection;
  // Each common-database call opens its own connection, which closes when the method returns.
  if (!connection.Open(CommonDatabasePath())) {
    return 0;
  }
  // Both tables or neither: a program stopped in between must not leave a store without its
  // item list.
  Transaction transaction(connection);
  return transaction.Begun() && connection.Execute(kCreateAccountTable) &&
                 connection.Execute(kCreateItemTable) && transaction.Commit()
             ? 1
             : 0;
}

int CTradeDataBase::SaveAccount(const AccountRecord& account) {
  std::string password;
  std::string cert_password;
  std::string account_password;
  std::string admin_password;
  // All four secrets are protected before the store is touched, so a failure here changes nothing.
  if (!secrets_.Protect(account.password, password) ||
      !secrets_.Protect(account.cert_password, cert_password) ||
      !secrets_.Protect(account.account_password, account_password) ||
      !secrets_.Protect(account.admin_password, admin_password)) {
    return 0;
  }
  SqliteConnection connection;
  if (!connection.Open(CommonDatabasePath())) {
    return 0;
  }
  Transaction transaction(connection);
  // The reset and the insert share the transaction. If the insert fails, the rollback also
  // restores the earlier recent flags.
  if (!transaction.Begun() || !connection.Execute(kResetRecent)) {
    return 0;
  }
  SqliteStatement statement;
  const bool saved =
      statement.Prepare(connection, kSaveAccount) && statement.BindText(1, kBrokerTag) &&
      statement.BindText(2, account.id) && statement.BindText(3, password) &&
      statement.BindText(4, cert_password) && statement.BindText(5, account.account_number) &&
      statement.BindText(6, account_password) && statement.BindInt(7, account.server_type) &&
      statement.BindText(8, account.trade_item) && statement.BindText(9, admin_password) &&
      statement.Run();
  // Finalized before Commit so no statement of this connection is still active when committing.
  statement.Finalize();
  return saved && transaction.Commit() ? 1 : 0;
}

int CTradeDataBase::GetRecentServerType(int& server_type) {
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(CommonDatabasePath()) ||
      !statement.Prepare(connection, kSelectRecentServerType) ||
      !statement.BindText(1, kBrokerTag)) {
    return 0;
  }
  const int rc = statement.Step();
  if (rc == SQLITE_ROW) {
    server_type = statement.ColumnInt(0);
    return 1;
  }
  // With no row, the call still succeeds and server_type keeps the value the caller passed in.
  return rc == SQLITE_DONE ? 1 : 0;
}

int CTradeDataBase::GetRecentAccount(int server_type, AccountRecord& out) {
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(CommonDatabasePath()) ||
      !statement.Prepare(connection, kSelectRecentAccount) || !statement.BindText(1, kBrokerTag) ||
      !statement.BindInt(2, server_type)) {
    return 0;
  }
  const int rc = statement.Step();
  if (rc == SQLITE_ROW) {
    out.id = statement.ColumnText(0);
    // Each secret is opened from its protected form. The stored administrator password is not read
    // here.
    out.password = secrets_.Open(statement.ColumnText(1));
    out.cert_password = secrets_.Open(statement.ColumnText(2));
    out.account_number = statement.ColumnText(3);
    out.account_password = secrets_.Open(statement.ColumnText(4));
    out.server_type = statement.ColumnInt(5);
    out.trade_item = statement.ColumnText(6);
    return 1;
  }
  // No matching row is a success with out left unchanged.
  return rc == SQLITE_DONE ? 1 : 0;
}

int CTradeDataBase::GetAdminPassword(std::string& password) {
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(CommonDatabasePath()) ||
      !statement.Prepare(connection, kSelectAdminPasswords) || !statement.BindText(1, kBrokerTag)) {
    return 0;
  }
  // The first in ascending byte order of the clear texts (a value that cannot be opened reads
  // as empty and is passed over).
  std::string smallest;
  int rc = SQLITE_ROW;
  // Every row is read because the order of the protected values does not follow the order of the
  // clear texts.
  while ((rc = statement.Step()) == SQLITE_ROW) {
    std::string clear = secrets_.Open(statement.ColumnText(0));
    if (!clear.empty() && (smallest.empty() || clear < smallest)) {
      smallest = std::move(clear);
    }
  }
  if (rc != SQLITE_DONE) {
    return 0;
  }
  if (!smallest.empty()) {
    // The result is cut to the character limit without splitting a UTF-8 character. With no usable
    // value, password is left unchanged and 1 is still returned.
    password = smallest.substr(0, AdminPasswordCut(smallest));
  }
  return 1;
}

int CTradeDataBase::SetAdminPassword(std::string_view password) {
  std::string protected_password;
  if (!secrets_.Protect(password, protected_password)) {
    return 0;
  }
  SqliteConnection connection;
  SqliteStatement statement;
  // Succeeds only if at least one row of the tid existed to update, so a password cannot be set
  // before an account is saved.
  return connection.Open(CommonDatabasePath()) &&
                 statement.Prepare(connection, kUpdateAdminPassword) &&
                 statement.BindText(1, protected_password) && statement.BindText(2, kBrokerTag) &&
                 RunWithChanges(statement, connection)
             ? 1
             : 0;
}

int CTradeDataBase::LoadItems(ItemList& list) {
  // Cleared first, so a failure or an empty store leaves an empty list.
  list = ItemList{};
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(CommonDatabasePath()) || !statement.Prepare(connection, kSelectItems)) {
    return -1;
  }
  const int rc = statement.Step();
  if (rc == SQLITE_DONE) {
    // No row returns 0, the same value as a stored row whose current index is 0; only -1 marks
    // failure.
    return 0;
  }
  if (rc != SQLITE_ROW) {
    return -1;
  }
  for (int i = 0; i < kItemCount; ++i) {
    SetItemEntry(list.entries[i], statement.ColumnText(2 * i), statement.ColumnText(2 * i + 1));
  }
  int index = statement.ColumnInt(2 * kItemCount);
  if (index < 0 || index >= kItemCount) {
    index = 0;  // an index no entry has would make the caller read past the list
  }
  list.current_index = index;
  // Returns the current index after the range check.
  return index;
}

int CTradeDataBase::SaveItems(const ItemList& list) {
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(CommonDatabasePath()) || !statement.Prepare(connection, kSaveItems)) {
    return 0;
  }
  for (int i = 0; i < kItemCount; ++i) {
    // Parameters start at 1 for the first name, since id is the literal 1 in kSaveItems.
    if (!statement.BindText(2 * i + 1, FieldText(list.entries[i].name)) ||
        !statement.BindText(2 * i + 2, FieldText(list.entries[i].code))) {
      return 0;
    }
  }
  // The upsert always changes one row, so a false here means the run itself failed.
  return RunWithChanges(statement, connection) ? 1 : 0;
}

int CTradeDataBase::SetCurrentItem(int index) {
  // Rejected before any I/O, so the stored index always falls within the list.
  if (index < 0 || index >= kItemCount) {
    return 0;
  }
  SqliteConnection connection;
  SqliteStatement statement;
  return connection.Open(CommonDatabasePath()) && statement.Prepare(connection, kSetCurrentItem) &&
                 statement.BindInt(1, index) && RunWithChanges(statement, connection)
             ? 1
             : 0;
}

// ---- account database -------------------------------------------------------------------

int CTradeDataBase::OpenAccount(std::string_view account_number) {
  if (!IsValidAccountNumber(account_number)) {
    // Clearing the old number makes later account calls fail instead of writing to the previous
    // account's file.
    account_number_.clear();
    return 0;
  }
  // Kept even if the open below fails, so later calls still try this account's file.
  account_number_ = account_number;
  SqliteConnection connection;
  if (!connection.Open(AccountDatabasePath())) {
    return 0;
  }
  // Each CREATE runs on its own, outside a transaction; tables created before a failure remain.
  return connection.Execute(kCreateStrategyTable) && connection.Execute(kCreateTradingTable) &&
                 connection.Execute(kCreateTradingLogTable)
             ? 1
             : 0;
}

int CTradeDataBase::GetSetting(std::string_view name, std::int32_t default_value,
                               std::int32_t& value) {
  value = 0;
  if (account_number_.empty()) {
    return 0;
  }
  SqliteConnection connection;
  if (!connection.Open(AccountDatabasePath())) {
    return 0;
  }
  // A missing key is stored with its default on this single call.
  return GetSettingRow(connection, name, default_value, value) ? 1 : 0;
}

int CTradeDataBase::ReadSettings(const std::function<bool(const SettingGetter& get)>& reads) {
  if (account_number_.empty() || !reads) {
    return 0;
  }
  SqliteConnection connection;
  if (!connection.Open(AccountDatabasePath())) {
    return 0;
  }
  // All reads share this transaction. Defaults inserted for missing keys are committed together,
  // or rolled back if reads returns false.
  Transaction transaction(connection);
  if (!transaction.Begun()) {
    return 0;
  }
  // Captures the local connection by reference, so get must not be kept past the call to reads.
  const SettingGetter get = [&connection](std::string_view name, std::int32_t default_value,
                                          std::int32_t& value) {
    return GetSettingRow(connection, name, default_value, value);
  };
  return reads(get) && transaction.Commit() ? 1 : 0;
}

int CTradeDataBase::InsertSetting(std::string_view name, std::int32_t value) {
  if (account_number_.empty()) {
    return 0;
  }
  SqliteConnection connection;
  if (!connection.Open(AccountDatabasePath())) {
    return 0;
  }
  // Insert first; if the name exists, the insert fails and the update runs instead.
  return InsertSettingRow(connection, name, value) || UpdateSettingRow(connection, name, value) ? 1
                                                                                                : 0;
}

int CTradeDataBase::UpdateSetting(std::string_view name, std::int32_t value) {
  if (account_number_.empty()) {
    return 0;
  }
  SqliteConnection connection;
  if (!connection.Open(AccountDatabasePath())) {
    return 0;
  }
  return UpdateSettingRow(connection, name, value) ? 1 : 0;
}

int CTradeDataBase::SaveSettings(const SettingRecord* records, int count) {
  // A count of 0 opens, begins and commits nothing, and returns 1.
  if (account_number_.empty() || count < 0 || (records == nullptr && count > 0)) {
    return 0;
  }
  SqliteConnection connection;
  if (!connection.Open(AccountDatabasePath())) {
    return 0;
  }
  Transaction transaction(connection);
  if (!transaction.Begun()) {
    return 0;
  }
  bool all_stored = true;
  for (int i = 0; i < count; ++i) {
    const std::string_view name = FieldText(records[i].name);
    if (!InsertSettingRow(connection, name, records[i].value) &&
        !UpdateSettingRow(connection, name, records[i].value)) {
      // The loop goes on after a failed record; rows that were written are committed anyway.
      all_stored = false;  // the rows that were written are still committed
    }
  }
  return transaction.Commit() && all_stored ? 1 : 0;
}

int CTradeDataBase::LoadSets(StoredBook& book) {
  // Cleared first, so every -1 return hands back an empty book.
  book = StoredBook{};
  if (account_number_.empty()) {
    return -1;
  }
  int open_quantity = 0;
  {
    SqliteConnection connection;
    SqliteStatement statement;
    if (!connection.Open(AccountDatabasePath()) ||
        !statement.Prepare(connection, kSelectStoredSets)) {
      return -1;
    }
    int rc = SQLITE_ROW;
    // The loop stops at kMaxOpenSets, at the end of the table, or at the first row with tr_id
    // below 1.
    while (book.open_count < kMaxOpenSets && (rc = statement.Step()) == SQLITE_ROW) {
      const std::int32_t trade_id = statement.ColumnInt(1);
      if (trade_id < 1) {
        rc = SQLITE_DONE;  // a blank row ends the stored sets
        break;
      }
      PositionSet& set = book.open_sets[book.open_count];
      ReadStoredSet(statement, 2, set);
      // Ends as the tr_id of the last set read.
      book.trade_id = trade_id;
      ++book.open_count;
      book.entered_quantity += set.in_cheqty;
      // Example: sets with in_cheqty 3/out_cheqty 1 and 2/0 give an open quantity of 4 and an
      // entered quantity of 5, before closed sets are added.
      open_quantity += set.in_cheqty - set.out_cheqty;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      book = StoredBook{};
      return -1;
    }
  }
  // No stored set: the trade id continues from the log's highest, and the blank rows are recreated
  // so SaveSet can update them. The result is 0 on success.
  if (book.trade_id == 0) {
    book.trade_id = LastTradeId();
    return ResetSets() ? 0 : -1;
  }
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(AccountDatabasePath()) ||
      !statement.Prepare(connection, kSelectClosedSets) || !statement.BindInt(1, book.trade_id)) {
    return -1;
  }
  int rc = SQLITE_ROW;
  while ((rc = statement.Step()) == SQLITE_ROW) {
    book.closed_sets.push_back(ClosedSetFromLog(statement));
    ++book.closed_count;
    // A closed set's in_cheqty equals its logged volume.
    book.entered_quantity += book.closed_sets.back().in_cheqty;
  }
  // Returns the open quantity from the first pass. Any step error returns -1, with the sets read
  // so far left in the book.
  return rc == SQLITE_DONE ? open_quantity : -1;
}

int CTradeDataBase::ResetSets() {
  if (account_number_.empty()) {
    return 0;
  }
  SqliteConnection connection;
  if (!connection.Open(AccountDatabasePath())) {
    return 0;
  }
  Transaction transaction(connection);
  // The delete and all inserts share one transaction, so a failure leaves the previous rows in
  // place.
  if (!transaction.Begun() || !connection.Execute(kDeleteSets)) {
    return 0;
  }
  for (int sid = 1; sid <= kStoredSetRows; ++sid) {
    SqliteStatement statement;
    if (!statement.Prepare(connection, kInsertSetRow) || !statement.BindInt(1, sid) ||
        !statement.Run()) {
      return 0;
    }
  }
  return transaction.Commit() ? 1 : 0;
}

int CTradeDataBase::SaveSet(int set_number, int trade_id, const PositionSet& set) {
  if (account_number_.empty()) {
    return 0;
  }
  // set_number selects the row (parameter 28). A row not made by ResetSets gives no change, and
  // the call returns 0.
  const auto write = [&](SqliteStatement& statement, const SqliteConnection& connection) {
    return statement.BindInt(1, trade_id) && BindStoredSet(statement, 2, set) &&
           statement.BindInt(28, set_number) && RunWithChanges(statement, connection);
  };
  const std::filesystem::path path = AccountDatabasePath();
  KeptWriter& kept = *kept_writer_;
  const std::lock_guard lock(kept.mutex);
  switch (kept.Ready(path, kept.update_set, kUpdateSet)) {
    case KeptWriter::State::kReady: {
      const bool saved = write(kept.update_set, kept.connection);
      // Reset after each run so the kept statement can be bound and run again on the next call.
      kept.update_set.Reset();
      return saved ? 1 : 0;
    }
    case KeptWriter::State::kFailed:
      return 0;
    // No file at the path: fall through to a one-off connection below.
    case KeptWriter::State::kNoFile:
      break;
  }
  // No file: opened the way every other operation opens it (creating an empty file, in which
  // the update then finds no table).
  SqliteConnection connection;
  SqliteStatement statement;
  return connection.Open(path) && statement.Prepare(connection, kUpdateSet) &&
                 write(statement, connection)
             ? 1
             : 0;
}

// The logged volume is out_cheqty and the logged fee is in_fee + out_fee; ClosedSetFromLog reads
// them back this way.
int CTradeDataBase::LogClosedSet(std::string_view account, std::string_view item_code, int trade_id,
                                 int sequence, int set_number, const PositionSet& set) {
  if (account_number_.empty()) {
    return 0;
  }
  const std::string_view out_time = FieldText(set.out_time);
  const auto write = [&](SqliteStatement& statement, const SqliteConnection& connection) {
    return statement.BindText(1, account) && statement.BindText(2, item_code) &&
           statement.BindInt(3, trade_id) && statement.BindInt(4, sequence) &&
           statement.BindInt(5, set_number) && statement.BindText(6, FieldText(set.in_time)) &&
           statement.BindText(7, out_time) && statement.BindText(8, CutUtf8(out_time, 4)) &&
           statement.BindText(9, CutUtf8(out_time, 6)) &&
           statement.BindText(10, CutUtf8(out_time, 8)) && statement.BindInt(11, set.in_type) &&
           statement.BindInt(12, set.out_cheqty) && statement.BindReal(13, set.in_cheprice) &&
           statement.BindReal(14, set.out_cheprice) && statement.BindReal(15, set.out_profit) &&
           statement.BindReal(16, set.in_fee + set.out_fee) &&
           RunWithChanges(statement, connection);
  };
  const std::filesystem::path path = AccountDatabasePath();
  KeptWriter& kept = *kept_writer_;
  const std::lock_guard lock(kept.mutex);
  switch (kept.Ready(path, kept.insert_closed_set, kInsertClosedSet)) {
    case KeptWriter::State::kReady: {
      const bool logged = write(kept.insert_closed_set, kept.connection);
      // Reset for the next LogClosedSet, as in SaveSet.
      kept.insert_closed_set.Reset();
      return logged ? 1 : 0;
    }
    case KeptWriter::State::kFailed:
      return 0;
    case KeptWriter::State::kNoFile:
      break;
  }
  SqliteConnection connection;
  SqliteStatement statement;
  return connection.Open(path) && statement.Prepare(connection, kInsertClosedSet) &&
                 write(statement, connection)
             ? 1
             : 0;
}

int CTradeDataBase::LastTradeId() {
  if (account_number_.empty()) {
    return 0;
  }
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(AccountDatabasePath()) ||
      !statement.Prepare(connection, kSelectLastTradeId) || statement.Step() != SQLITE_ROW) {
    // No account, a failed open or prepare, or no result row all give 0.
    return 0;
  }
  return statement.ColumnInt(0);
}

int CTradeDataBase::GetTradeStats(TradeStatRow* rows, int capacity, bool by_month) {
  // rows must hold at least capacity entries; at most that many periods are written.
  if (account_number_.empty() || rows == nullptr || capacity <= 0) {
    return 0;
  }
  // The grouping column is one of two fixed names, never outside text.
  const char* period_column = by_month ? "tr_month" : "tr_day";
  char sql[256];
  std::snprintf(sql, sizeof sql, kTradeStatsFormat, period_column, period_column, period_column);
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(AccountDatabasePath()) || !statement.Prepare(connection, sql)) {
    return 0;
  }
  int filled = 0;
  int rc = SQLITE_ROW;
  // Periods arrive in ascending text order. Filling stops at capacity even if more groups remain.
  while (filled < capacity && (rc = statement.Step()) == SQLITE_ROW) {
    TradeStatRow& row = rows[filled];
    row = TradeStatRow{};
    // Each row is cleared before filling, so fields not set here read as zero or empty.
    CopyUtf8ToField(statement.ColumnText(0), row.period);
    row.count = statement.ColumnInt(1);
    row.profit = statement.ColumnReal(2);
    row.fee = statement.ColumnReal(3);
    ++filled;
  }
  // Stopping at capacity leaves rc at SQLITE_ROW, which still counts as success. Any other code
  // drops all rows read and returns 0.
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? filled : 0;
}

int CTradeDataBase::GetTrades(TradeRow* rows, int capacity, std::string_view account,
                              std::string_view start_day, std::string_view start_time,
                              std::string_view end_day, std::string_view end_time) {
  if (account_number_.empty() || rows == nullptr || capacity <= 0) {
    return 0;
  }
  // Each day text is joined to its time text so the bounds compare, as text, with stored out_time
  // values, both ends inclusive.
  const std::string lower = std::string(start_day) + std::string(start_time);
  const std::string upper = std::string(end_day) + std::string(end_time);
  SqliteConnection connection;
  SqliteStatement statement;
  if (!connection.Open(AccountDatabasePath()) || !statement.Prepare(connection, kSelectTrades) ||
      !statement.BindText(1, account) || !statement.BindText(2, lower) ||
      !statement.BindText(3, upper)) {
    return 0;
  }
  int filled = 0;
  int rc = SQLITE_ROW;
  // Rows come in insertion order (ascending tid) and only for the given account; filling stops at
  // capacity.
  while (filled < capacity && (rc = statement.Step()) == SQLITE_ROW) {
    TradeRow& row = rows[filled];
    row = TradeRow{};
    CopyUtf8ToField(statement.ColumnText(0), row.code);
    CopyUtf8ToField(statement.ColumnText(1), row.in_time);
    CopyUtf8ToField(statement.ColumnText(2), row.out_time);
    row.side = statement.ColumnInt(3);
    row.volume = statement.ColumnInt(4);
    row.in_price = statement.ColumnReal(5);
    row.out_price = statement.ColumnReal(6);
    row.profit = statement.ColumnReal(7);
    row.fee = statement.ColumnReal(8);
    ++filled;
  }
  // As in GetTradeStats, reaching capacity is success; a step error returns 0 even if some rows
  // were filled.
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? filled : 0;
}

}  // namespace trevik
