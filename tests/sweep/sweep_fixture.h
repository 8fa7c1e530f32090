#pragma once

// Whole sweeps of the real programs: two short generated day files, the 3 x 2 grid of the
// tests, a sweep run as a process, and readers for the tables it writes.

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "headless/program_runner.h"
#include "headless/tick_texts.h"

namespace trevik::testing_support {

// Two hours of each day: a run takes a second or two.
inline constexpr int kDayHours = 2;

// The grid and fixed settings of the tests (the day loss limit high enough to keep trading).
inline const std::string kGridArguments =
    "--grid in_loss=4,8,12 --grid losscut_use=0,1 --set day_loss_limit=100000000 "
    "--set day_profit_goal_use=0";

inline std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("trevik_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// day1.csv (2020-12-01) and day2.csv (2020-12-02) in `folder`.
inline void WriteTwoDayFiles(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  WriteWholeFile(folder / "day1.csv", SwingingTickText(kDayHours, "20201201090000", 12345));
  WriteWholeFile(folder / "day2.csv", SwingingTickText(kDayHours, "20201202090000", 777));
}

// trevik-sweep with the arguments (quoted for the shell), its key file kept in `root`.
inline ProgramRun RunSweepProgram(const std::string& arguments, const std::filesystem::path& root,
                                  const std::string& environment = "") {
  return RunProgram(environment + " " + TREVIK_SWEEP_PROGRAM, arguments, root / "config");
}

// A CSV without quoted fields as rows of fields (the header first).
inline std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  while (start < csv.size()) {
    std::size_t end = csv.find('\n', start);
    if (end == std::string::npos) {
      end = csv.size();
    }
    std::vector<std::string> fields;
    std::size_t field_start = start;
    while (true) {
      const std::size_t comma = csv.find(',', field_start);
      if (comma == std::string::npos || comma > end) {
        fields.push_back(csv.substr(field_start, end - field_start));
        break;
      }
      fields.push_back(csv.substr(field_start, comma - field_start));
      field_start = comma + 1;
    }
    rows.push_back(fields);
    start = end + 1;
  }
  return rows;
}

// The column numbers of the header by name.
inline std::map<std::string, std::size_t> CsvColumns(const std::vector<std::string>& header) {
  std::map<std::string, std::size_t> columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    columns[header[i]] = i;
  }
  return columns;
}

}  // namespace trevik::testing_support

namespace trevik::testing_support {

// The local sweep of the 3 x 2 grid over the two days, run once for all the tests that read
// it (whichever asks first runs it); its folder is removed when the test program ends.
struct LocalSweep {
  std::filesystem::path root;
  std::filesystem::path out;
  ProgramRun run;

  LocalSweep() : root(FreshFolder("sweep_local")), out(root / "out") {
    WriteTwoDayFiles(root / "days");
    run = RunSweepProgram("--ticks '" + (root / "days").string() + "' --out '" + out.string() +
                              "' " + kGridArguments + " --walk-forward 1:1 --jobs 2",
                          root);
  }
  ~LocalSweep() { std::filesystem::remove_all(root); }
  LocalSweep(const LocalSweep&) = delete;
  LocalSweep& operator=(const LocalSweep&) = delete;
};

inline const LocalSweep& SharedLocalSweep() {
  static const LocalSweep sweep;
  return sweep;
}

}  // namespace trevik::testing_support
