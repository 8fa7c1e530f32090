/*
 * Finds and reads one account's closed trades under a home folder, without writing anything.
 * ReadClosedTrades checks the home and its DataBase folder, then picks the account with
 * ChooseAccount. It then opens the account file read-only through sqlite to confirm the store's
 * tables and count the logged rows. Only with a nonzero count does it open the store through
 * CTradeDataBase, fetch the rows in the day range and convert each one to a ClosedTrade. Each
 * check stops at the first problem with a one-line reason.
 */
#include "apps/report/trade_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "persistence/trade_database.h"

namespace trevik {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDatabaseFolder = "DataBase";
constexpr std::string_view kAccountPrefix = "qxvn_trevik2_";
constexpr std::string_view kAccountSuffix = ".db";

// The file name is the prefix, the account number and the suffix; StoredAccounts takes names apart
// the same way.
fs::path AccountFile(const fs::path& database_folder, std::string_view account) {
  return database_folder /
         (std::string(kAccountPrefix) + std::string(account) + std::string(kAccountSuffix));
}

// Account numbers of the account databases in the folder, sorted.
std::vector<std::string> StoredAccounts(const fs::path& database_folder) {
  std::vector<std::string> accounts;
  std::error_code error;
  // Errors are stored rather than thrown, and iteration stops at the first one, so a folder that
  // fails midway yields the accounts found so far.
  for (fs::directory_iterator it(database_folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kAccountPrefix) || !name.ends_with(kAccountSuffix)) {
      continue;
    }
    // The account is the text between the prefix and the suffix.
    const std::string account = name.substr(
        kAccountPrefix.size(), name.size() - kAccountPrefix.size() - kAccountSuffix.size());
    // Skips a name whose middle is not a valid account number, and any entry that is not a regular
    // file.
    if (IsValidAccountNumber(account) && it->is_regular_file(error)) {
      accounts.push_back(account);
    }
  }
  // Sorted so that the several-accounts message lists the accounts in a stable order.
  std::sort(accounts.begin(), accounts.end());
  return accounts;
}

bool ChooseAccount(const fs::path& database_folder, const std::string& wanted, std::string& account,
                   std::string& error) {
  // An account that is given must be valid and its file must exist; no search is made.
  if (!wanted.empty()) {
    if (!IsValidAccountNumber(wanted)) {
      error = "invalid account number \"" + wanted + "\" (digits and '-', at most 20)";
      return false;
    }
    std::error_code ignored;
    if (!fs::is_regular_file(AccountFile(database_folder, wanted), ignored)) {
      error = "no trade store for account " + wanted + " in " + database_folder.string();
      return false;
    }
    account = wanted;
    return true;
  }
  // Without a given account, exactly one stored account is needed; none or several is an error
  // that names what was found.
  const std::vector<std::string> accounts = StoredAccounts(database_folder);
  if (accounts.empty()) {
    error = "no account trade store in " + database_folder.string();
    return false;
  }
  if (accounts.size() > 1) {
    std::string list;
    for (const std::string& stored : accounts) {
      list += (list.empty() ? "" : ", ") + stored;
    }
    error = "several accounts in " + database_folder.string() + " (" + list +
            "): choose one with --account";
    return false;
  }
  account = accounts.front();
  return true;
}

// Opens the file read-only and counts the logged sets; false when it is not a trade store.
bool CountLoggedSets(const fs::path& file, int& count, std::string& error) {
  sqlite3* db = nullptr;
  // Opening read-only makes a missing file fail here rather than be created.
  bool readable = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* statement = nullptr;
  // The first column counts how many of the three store tables exist; the file passes only when
  // that count is 3.
  constexpr const char* kCheck =
      "select (select count(*) from sqlite_master where type = 'table' and name in "
      "('TvStrategy', 'TvTrading', 'TvTradingLog')), "
      "(select count(*) from sqlite_master where type = 'table' and name = 'TvTradingLog')";
  // Each step runs only if the previous one succeeded, so one flag carries the first failure
  // through to the end.
  readable = readable && sqlite3_prepare_v2(db, kCheck, -1, &statement, nullptr) == SQLITE_OK &&
             sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 3;
  // The first statement is finalized before the second is prepared; finalizing a null statement
  // does nothing, so this holds on every path.
  sqlite3_finalize(statement);
  statement = nullptr;
  readable = readable &&
             sqlite3_prepare_v2(db, "select count(*) from TvTradingLog", -1, &statement, nullptr) ==
                 SQLITE_OK &&
             sqlite3_step(statement) == SQLITE_ROW;
  if (readable) {
    count = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  // Closed on every path, a failed open included, because sqlite can return a handle even then.
  sqlite3_close(db);
  if (!readable) {
    error = "cannot read the trade store " + file.string() + " (not a trevik account database)";
  }
  return readable;
}

// Copies each field of a stored row into the report's trade type.
ClosedTrade ClosedTradeOf(const TradeRow& row) {
  ClosedTrade trade;
  trade.code = row.code;
  trade.in_time = row.in_time;
  trade.out_time = row.out_time;
  trade.side = row.side;
  trade.volume = row.volume;
  trade.in_price = row.in_price;
  trade.out_price = row.out_price;
  trade.profit = row.profit;
  trade.fee = row.fee;
  return trade;
}

}  // namespace

bool ReadClosedTrades(const TradeSelection& selection, TradeReading& reading, std::string& error) {
  // Reset first, so a failure leaves no account or trades from an earlier call.
  reading = TradeReading{};
  std::error_code ignored;
  if (selection.home.empty()) {
    error = "no home folder: give --home DIR or set TREVIK_HOME";
    return false;
  }
  const fs::path home(selection.home);
  if (!fs::is_directory(home, ignored)) {
    error = "home folder not found: " + home.string();
    return false;
  }
  const fs::path database_folder = home / kDatabaseFolder;
  if (!fs::is_directory(database_folder, ignored)) {
    error = "no trade store in " + home.string() + " (no DataBase folder)";
    return false;
  }
  if (!ChooseAccount(database_folder, selection.account, reading.account, error)) {
    return false;
  }
  int logged = 0;
  if (!CountLoggedSets(AccountFile(database_folder, reading.account), logged, error)) {
    return false;
  }
  // An empty log returns success with no trades and skips opening the store.
  if (logged == 0) {
    return true;
  }
  // The folder and the file exist with every table, so opening the account creates nothing.
  CTradeDataBase store(home);
  if (store.OpenAccount(reading.account) == 0) {
    error = "cannot open the trade store of account " + reading.account;
    return false;
  }
  // The logged row count bounds how many rows GetTrades can return, so the buffer is sized by it;
  // only the first selected rows are converted.
  std::vector<TradeRow> rows(static_cast<std::size_t>(logged));
  // The day bounds are widened to whole days with the times 000000 and 235959, so both the first
  // and the last day are included.
  const int selected = store.GetTrades(rows.data(), logged, reading.account, selection.first_day,
                                       "000000", selection.last_day, "235959");
  reading.trades.reserve(static_cast<std::size_t>(selected));
  for (int i = 0; i < selected; ++i) {
    reading.trades.push_back(ClosedTradeOf(rows[static_cast<std::size_t>(i)]));
  }
  return true;
}

}  // namespace trevik
