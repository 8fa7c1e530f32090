/*
 * Writes results.sqlite from scratch in one transaction. It deletes any old file, creates the
 * combinations, settings and runs tables, then inserts rows through three prepared statements that
 * are reused for every row. The combinations table has one INTEGER column for each varied key plus
 * one column for each FigureColumns entry, so its insert takes 4 + keys + figures placeholders.
 * Ranks come from inverting `ranking`, and combination numbers count from 1.
 */
#include "apps/sweep/results_store.h"

#include <system_error>

#include "persistence/sqlite_handle.h"

namespace trevik {

namespace {

// A column name for SQL; the keys come from the settings catalogue, quoted all the same.
std::string Quoted(const std::string& name) {
  // Doubles each embedded double quote, so a"b becomes "a""b".
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

std::string FigureColumnsSql() {
  std::string sql;
  for (const FigureColumn& column : FigureColumns()) {
    // Each figure becomes a column, INTEGER for whole figures and REAL otherwise, in FigureColumns
    // order; BindFigures binds values in that same order.
    sql += ", " + std::string(column.name) + (column.whole ? " INTEGER" : " REAL");
  }
  return sql;
}

std::string Placeholders(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // Placeholders(3) gives "?, ?, ?".
    text += i == 0 ? "?" : ", ?";
  }
  return text;
}

// Binds the figures from parameter `first` on; a missing profit factor is NULL.
void BindFigures(SqliteStatement& statement, int first, const ReportFigures& figures,
                 bool present) {
  int index = first;
  for (const FigureColumn& column : FigureColumns()) {
    // When present is false, as for a failed day, every figure column is NULL.
    const bool missing = !present || (column.name == "profit_factor" && !figures.has_profit_factor);
    if (missing) {
      statement.BindNull(index);
    } else if (column.whole) {
      // Whole figures are cast to a 64-bit integer, which drops any fraction.
      statement.BindInt(index, static_cast<std::int64_t>(column.value(figures)));
    } else {
      statement.BindReal(index, column.value(figures));
    }
    ++index;
  }
}

}  // namespace

bool WriteResultsSqlite(const std::filesystem::path& file, const std::vector<GridAxis>& axes,
                        const std::vector<std::string>& days,
                        const std::vector<CombinationResult>& results,
                        const std::vector<std::size_t>& ranking, std::string& error) {
  std::error_code ignored;
  // Removing the file first makes CREATE TABLE start on an empty database.
  std::filesystem::remove(file, ignored);
  SqliteConnection db;
  // The error is set up front so every early return carries it; it is cleared only after COMMIT.
  error = "cannot write " + file.string();
  if (!db.Open(file)) {
    return false;
  }
  std::string combinations_sql =
      "CREATE TABLE combinations (combination INTEGER PRIMARY KEY, label TEXT, rank INTEGER, "
      "failures INTEGER";
  for (const GridAxis& axis : axes) {
    combinations_sql += ", " + Quoted(axis.key) + " INTEGER";
  }
  combinations_sql += FigureColumnsSql() + ")";
  const std::string runs_sql =
      "CREATE TABLE runs (combination INTEGER, day TEXT, exit_code INTEGER, failure TEXT" +
      FigureColumnsSql() + ", PRIMARY KEY (combination, day))";
  // BEGIN groups all the writes; an early return leaves everything after it uncommitted.
  if (!db.Execute("BEGIN") || !db.Execute(combinations_sql.c_str()) ||
      !db.Execute("CREATE TABLE settings (combination INTEGER, key TEXT, value INTEGER, "
                  "PRIMARY KEY (combination, key))") ||
      !db.Execute(runs_sql.c_str())) {
    return false;
  }
  const std::size_t figure_count = FigureColumns().size();
  SqliteStatement add_combination;
  SqliteStatement add_setting;
  SqliteStatement add_run;
  const std::string add_combination_sql =
      "INSERT INTO combinations VALUES (" + Placeholders(4 + axes.size() + figure_count) + ")";
  const std::string add_run_sql =
      "INSERT INTO runs VALUES (" + Placeholders(4 + figure_count) + ")";
  if (!add_combination.Prepare(db, add_combination_sql.c_str()) ||
      !add_setting.Prepare(db, "INSERT INTO settings VALUES (?, ?, ?)") ||
      !add_run.Prepare(db, add_run_sql.c_str())) {
    return false;
  }
  // rank_of maps a result index to its 1-based rank, and a result absent from ranking keeps 0:
  // ranking [2, 0] gives rank_of[2] = 1 and rank_of[0] = 2.
  std::vector<std::size_t> rank_of(results.size(), 0);
  for (std::size_t place = 0; place < ranking.size(); ++place) {
    rank_of[ranking[place]] = place + 1;
  }
  for (std::size_t c = 0; c < results.size(); ++c) {
    const CombinationResult& result = results[c];
    const std::int64_t number = static_cast<std::int64_t>(c + 1);
    const std::vector<SettingValue> settings = CombinationSettings(axes, result.combination);
    // Each statement is reset before the next row's values are bound.
    add_combination.Reset();
    add_combination.BindInt(1, number);
    add_combination.BindText(2, CombinationLabel(axes, result.combination));
    add_combination.BindInt(3, static_cast<std::int64_t>(rank_of[c]));
    add_combination.BindInt(4, FailureCount(result, 0, result.days.size()));
    for (std::size_t a = 0; a < settings.size(); ++a) {
      // Setting values fill the parameters from 5 on, after number, label, rank and failures; the
      // total figures follow them.
      add_combination.BindInt(static_cast<int>(5 + a), settings[a].second);
    }
    BindFigures(add_combination, static_cast<int>(5 + settings.size()), TotalFigures(result), true);
    if (!add_combination.Run()) {
      return false;
    }
    for (const SettingValue& setting : settings) {
      add_setting.Reset();
      add_setting.BindInt(1, number);
      add_setting.BindText(2, setting.first);
      add_setting.BindInt(3, setting.second);
      if (!add_setting.Run()) {
        return false;
      }
    }
    // Only days present both in `days` and in the result are stored, and each row gets the figures
    // of that single day.
    for (std::size_t d = 0; d < days.size() && d < result.days.size(); ++d) {
      const DayRun& run = result.days[d];
      add_run.Reset();
      add_run.BindInt(1, number);
      add_run.BindText(2, days[d]);
      add_run.BindInt(3, run.exit_code);
      add_run.BindText(4, run.failure);
      // A failed day keeps its exit code and failure text but gets NULL figures.
      BindFigures(add_run, 5, FiguresOfDays(result, d, 1), run.succeeded);
      if (!add_run.Run()) {
        return false;
      }
    }
  }
  if (!db.Execute("COMMIT")) {
    return false;
  }
  error.clear();
  return true;
}

}  // namespace trevik
