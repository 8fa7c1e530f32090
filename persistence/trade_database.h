#pragma once

// The program's store: the common database (stored broker accounts, item list) and one
// database per account (strategy settings, sets of the position in progress, closed-trade
// log), both SQLite files in <home folder>/DataBase. Every operation opens its file, runs its
// statements with bound values, and closes the file before it returns. Texts are UTF-8.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "persistence/item_list.h"
#include "persistence/position_set.h"
#include "persistence/secret_box.h"
#include "persistence/setting_record.h"

namespace trevik {

inline constexpr std::size_t kAdminPasswordLength = 29;  // characters kept of a stored password
inline constexpr std::size_t kMaxAccountNumberLength = 20;

// One row of the daily or monthly statistics of closed trades.
struct TradeStatRow {
  char period[16] = {};  // tr_day (YYYYMMDD) or tr_month (YYYYMM), up to 15 bytes
  std::int32_t count = 0;
  double profit = 0.0;  // dollars
  double fee = 0.0;     // dollars
};

// One closed set of the trade list.
struct TradeRow {
  char code[23] = {};      // item code, up to 22 bytes
  char in_time[17] = {};   // YYYYMMDDHHMMSS, up to 16 bytes
  char out_time[17] = {};  // YYYYMMDDHHMMSS, up to 16 bytes
  std::int32_t side = 0;   // 1 sell, 2 buy
  std::int32_t volume = 0;
  double in_price = 0.0;
  double out_price = 0.0;
  double profit = 0.0;  // dollars
  double fee = 0.0;     // dollars
};

// A stored broker account as the login dialog and the engine exchange it. Passwords are
// given and returned in the clear; the store keeps them protected.
struct AccountRecord {
  std::string id;
  std::string password;
  std::string cert_password;
  std::string account_number;
  std::string account_password;
  int server_type = 1;  // 0 real server, 1 mock server
  std::string trade_item;
  std::string admin_password;
};

// An account number names a file: only digits and '-' are accepted, 1 to 20 of them.
bool IsValidAccountNumber(std::string_view account_number);

class CTradeDataBase {
 public:
  // Creates the home folder and its "DataBase" folder (mode 0700) when missing. The key file
  // protects the stored passwords (SecretBox).
  explicit CTradeDataBase(const std::filesystem::path& home_folder,
                          std::filesystem::path key_file = SecretBox::DefaultKeyFile());
  ~CTradeDataBase();
  CTradeDataBase(const CTradeDataBase&) = delete;
  CTradeDataBase& operator=(const CTradeDataBase&) = delete;

  std::filesystem::path CommonDatabasePath() const;
  // Empty until an account was opened.
  std::filesystem::path AccountDatabasePath() const;
  const std::string& AccountNumber() const { return account_number_; }

  // Common database.
  int CreateCommonTables();
  int SaveAccount(const AccountRecord& account);
  // 1 when the query ran; the output is unchanged when no account is stored.
  int GetRecentServerType(int& server_type);
  // Fills id, passwords, account number, server type and item of the most recent row of that
  // server type; 1 when the query ran, `out` unchanged when there is no such row.
  int GetRecentAccount(int server_type, AccountRecord& out);
  // The first non-empty administrator password, cut to 29 characters; unchanged when none.
  int GetAdminPassword(std::string& password);
  int SetAdminPassword(std::string_view password);
  // Returns the stored current index, 0 when nothing is stored, -1 on failure. The list is
  // cleared first and receives the stored entries and index.
  int LoadItems(ItemList& list);
  int SaveItems(const ItemList& list);
  int SetCurrentItem(int index);

  // Account database. OpenAccount refuses an account number that IsValidAccountNumber
  // rejects; the other operations fail until an account was opened.
  int OpenAccount(std::string_view account_number);
  int GetSetting(std::string_view name, std::int32_t default_value, std::int32_t& value);
  int InsertSetting(std::string_view name, std::int32_t value);
  int UpdateSetting(std::string_view name, std::int32_t value);
  int SaveSettings(const SettingRecord* records, int count);
  // Reads many keys at once: `reads` gets a getter that works like GetSetting (a missing key
  // is inserted with its default) but runs on one open of the account database inside one
  // transaction, so a first load that inserts every key commits once. The transaction is
  // committed when `reads` returns true; otherwise nothing it inserted is kept. 1 when
  // committed.
  using SettingGetter =
      std::function<bool(std::string_view name, std::int32_t default_value, std::int32_t& value)>;
  int ReadSettings(const std::function<bool(const SettingGetter& get)>& reads);

  // Restores the book; returns the open quantity of the stored sets, -1 when the stored sets
  // cannot be read.
  int LoadSets(StoredBook& book);
  int ResetSets();
  int SaveSet(int set_number, int trade_id, const PositionSet& set);
  int LogClosedSet(std::string_view account, std::string_view item_code, int trade_id, int sequence,
                   int set_number, const PositionSet& set);
  int LastTradeId();
  int GetTradeStats(TradeStatRow* rows, int capacity, bool by_month);
  int GetTrades(TradeRow* rows, int capacity, std::string_view account, std::string_view start_day,
                std::string_view start_time, std::string_view end_day, std::string_view end_time);

  // Nothing stays open between operations, so there is nothing left to close.
  int CloseAll() { return 1; }

 private:
  struct KeptWriter;

  std::filesystem::path database_folder_;
  std::string account_number_;
  SecretBox secrets_;
  std::unique_ptr<KeptWriter> kept_writer_;
};

}  // namespace trevik
