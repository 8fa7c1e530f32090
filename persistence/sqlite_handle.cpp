/*
 * Owning wrappers for an SQLite connection and a prepared statement. Open replaces any earlier
 * connection, opens the file for reading and writing (creating it when missing), sets a busy wait
 * and probes the header so a non-database file is rejected at once. A statement is prepared
 * against an open connection, bound, stepped, and then either reset for reuse or finalized. The
 * column readers convert each value by its stored type.
 */
#include "persistence/sqlite_handle.h"

#include "base/leading_number.h"

namespace trevik {

namespace {

// Milliseconds SQLite keeps retrying on a locked database before a call reports busy.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

bool SqliteConnection::Open(const std::filesystem::path& path) {
  Close();
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must still be
    // closed; a null handle is accepted.
    sqlite3_close(db);
    return false;
  }
  db_ = db;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Reading the schema version touches the file header: a file that is not a database
  // fails here instead of at a later statement.
  if (!Execute("PRAGMA schema_version;")) {
    Close();
    return false;
  }
  return true;
}

void SqliteConnection::Close() {
  if (db_ != nullptr) {
    // close_v2 defers the actual close while unfinalized statements remain, and the handle must
    // not be used after it either way, so it is cleared at once.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

bool SqliteConnection::Execute(const char* sql) {
  if (db_ == nullptr) {
    return false;
  }
  char* error_text = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error_text);
  // sqlite3_free accepts null, so this runs whether or not an error text was produced.
  sqlite3_free(error_text);
  return rc == SQLITE_OK;
}

bool SqliteStatement::Prepare(const SqliteConnection& connection, const char* sql) {
  Finalize();
  if (!connection.IsOpen()) {
    return false;
  }
  // A length of -1 makes SQLite read the SQL up to its terminator.
  if (sqlite3_prepare_v2(connection.Get(), sql, -1, &statement_, nullptr) != SQLITE_OK) {
    Finalize();
    return false;
  }
  // Empty or comment-only SQL prepares with SQLITE_OK but leaves a null statement, which counts as
  // failure here.
  return statement_ != nullptr;
}

void SqliteStatement::Finalize() {
  if (statement_ != nullptr) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

bool SqliteStatement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text need not outlive this call.
  return statement_ != nullptr && sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                                      SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

bool SqliteStatement::BindInt(int index, std::int64_t value) {
  return statement_ != nullptr && sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
}

bool SqliteStatement::BindReal(int index, double value) {
  return statement_ != nullptr && sqlite3_bind_double(statement_, index, value) == SQLITE_OK;
}

bool SqliteStatement::BindNull(int index) {
  return statement_ != nullptr && sqlite3_bind_null(statement_, index) == SQLITE_OK;
}

int SqliteStatement::Step() {
  // Stepping an unprepared wrapper reports SQLITE_MISUSE instead of passing null to SQLite.
  return statement_ == nullptr ? SQLITE_MISUSE : sqlite3_step(statement_);
}

void SqliteStatement::Reset() {
  if (statement_ != nullptr) {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps earlier bindings, so they are cleared explicitly and every parameter is
    // NULL until bound again.
    sqlite3_clear_bindings(statement_);
  }
}

std::int32_t SqliteStatement::ColumnInt(int column) const {
  // Integers are saturated to 32 bits, reals truncated, NULL reads 0, and text or blob values are
  // parsed with the leading-integer rule.
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
      return SaturateToInt32(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
      return TruncateToInt32(sqlite3_column_double(statement_, column));
    case SQLITE_NULL:
      return 0;
    default:
      return LeadingInteger(ColumnText(column));
  }
}

double SqliteStatement::ColumnReal(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
      return static_cast<double>(sqlite3_column_int64(statement_, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement_, column);
    case SQLITE_NULL:
      return 0.0;
    default:
      return LeadingReal(ColumnText(column));
  }
}

std::string_view SqliteStatement::ColumnText(int column) const {
  // The returned view points into SQLite's buffer and stays valid only until the next step, reset
  // or finalize of this statement.
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr) {
    return {};
  }
  // The byte count is read after the text so that it matches the converted text the pointer refers
  // to.
  const int size = sqlite3_column_bytes(statement_, column);
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

}  // namespace trevik
