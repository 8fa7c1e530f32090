#pragma once

// Small owning wrappers around an SQLite connection and a prepared statement. A connection is
// opened for one store operation and closed when the wrapper goes out of scope, so no file
// handle outlives the operation even on an early return.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace trevik {

class SqliteConnection {
 public:
  SqliteConnection() = default;
  ~SqliteConnection() { Close(); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Opens (creating when missing) the database file and checks that it is one: a file with
  // foreign content fails here, before any statement could try to write to it.
  bool Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* Get() const { return db_; }

  // Runs a statement text without bound values; the error text is freed, never shown.
  bool Execute(const char* sql);
  // Rows changed by the last insert, update or delete.
  int Changes() const { return db_ == nullptr ? 0 : sqlite3_changes(db_); }

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement() { Finalize(); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool Prepare(const SqliteConnection& connection, const char* sql);
  void Finalize();
  bool IsPrepared() const { return statement_ != nullptr; }

  // Binding uses 1-based parameter numbers; texts are copied by SQLite.
  bool BindText(int index, std::string_view text);
  bool BindInt(int index, std::int64_t value);
  bool BindReal(int index, double value);
  bool BindNull(int index);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  // Runs a statement without result rows; true when it completed.
  bool Run() { return Step() == SQLITE_DONE; }
  // Makes a prepared statement ready to run again, with no values bound.
  void Reset();

  // Column readers: NULL reads as 0 or empty; a text column is converted with the leading
  // integer or leading real rule, a numeric column is taken as stored.
  std::int32_t ColumnInt(int column) const;
  double ColumnReal(int column) const;
  std::string_view ColumnText(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace trevik
