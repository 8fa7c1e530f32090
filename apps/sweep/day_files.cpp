/*
 * Finds the trading day of each tick file by reading only its first 4096 bytes, and gathers files
 * from the given paths, with each folder expanded to its non-hidden regular files in name order.
 * All files are then sorted by day, and any two files that share a day are rejected. TickFileDay
 * skips blank lines and lines that do not start with a digit, so the first digit-led line must
 * begin with a valid YYYYMMDD.
 */
#include "apps/sweep/day_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "apps/report/report_options.h"
#include "base/text_lines.h"

namespace trevik {

namespace {

namespace fs = std::filesystem;

// The beginning of a file: enough for a header and the first tick.
std::string FileHead(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads at most 4096 bytes and shrinks to what arrived, so a short file gives a short head and
  // an unreadable one an empty head.
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

bool AddFile(const fs::path& file, std::vector<DayFile>& days, std::string& error) {
  std::error_code ignored;
  // The path is stored absolute and lexically normalised; the day is filled in next from the
  // file's head.
  DayFile day_file{fs::absolute(file, ignored).lexically_normal().string(), ""};
  if (!TickFileDay(FileHead(file), day_file.day)) {
    error = "no tick with a date in " + file.string();
    return false;
  }
  days.push_back(std::move(day_file));
  return true;
}

}  // namespace

bool TickFileDay(const std::string& text, std::string& day) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::string_view line = TakeLine(rest);
    // Empty lines and lines not led by a digit, such as a header, are skipped.
    if (line.empty() || line.front() < '0' || line.front() > '9') {
      continue;
    }
    // The first digit-led line decides and no later line is tried: "20201201,1.25" gives 20201201,
    // while "2020,1" fails.
    if (line.size() < 8 || !IsCalendarDay(line.substr(0, 8))) {
      return false;
    }
    day = line.substr(0, 8);
    return true;
  }
  return false;
}

bool ListDayFiles(const std::vector<std::string>& inputs, std::vector<DayFile>& days,
                  std::string& error) {
  days.clear();
  for (const std::string& input : inputs) {
    std::error_code failure;
    const fs::path path(input);
    if (fs::is_directory(path, failure)) {
      std::vector<fs::path> files;
      // Iteration stops at the first error; files found before it are kept.
      for (fs::directory_iterator it(path, failure), end; !failure && it != end;
           it.increment(failure)) {
        if (it->is_regular_file(failure) && !it->path().filename().string().starts_with(".")) {
          files.push_back(it->path());
        }
      }
      // Sorting by path fixes the order within a folder before the later sort by day.
      std::sort(files.begin(), files.end());
      if (files.empty()) {
        error = "no day file in the folder " + input;
        return false;
      }
      for (const fs::path& file : files) {
        if (!AddFile(file, days, error)) {
          return false;
        }
      }
    } else if (fs::is_regular_file(path, failure)) {
      if (!AddFile(path, days, error)) {
        return false;
      }
    } else {
      error = "no such tick file or folder: " + input;
      return false;
    }
  }
  // stable_sort keeps the given order among equal days, so the duplicate message names the files
  // in that order; after sorting, duplicates sit next to each other.
  std::stable_sort(days.begin(), days.end(),
                   [](const DayFile& a, const DayFile& b) { return a.day < b.day; });
  for (std::size_t i = 1; i < days.size(); ++i) {
    if (days[i].day == days[i - 1].day) {
      error = days[i - 1].path + " and " + days[i].path + " both trade " + days[i].day;
      return false;
    }
  }
  return true;
}

}  // namespace trevik
