#pragma once

// What the trade-history export writes: the file name, the header row and the fields of each
// row of the history list as it is displayed.

#include <filesystem>
#include <string>
#include <vector>

namespace trevik {

// The views of the trade-history list.
inline constexpr int kHistoryToday = 0;    // "당일": today's closed trades
inline constexpr int kHistoryAll = 1;      // "전체": every closed trade
inline constexpr int kHistoryDaily = 2;    // "일별통계": statistics by day
inline constexpr int kHistoryMonthly = 3;  // "월별통계": statistics by month
inline constexpr int kHistoryViewCount = 4;

constexpr bool IsStatisticsView(int view) {
  return view == kHistoryDaily || view == kHistoryMonthly;
}

// <folder>/<YYYYMMDD>_List_<Day|All>.csv for the trade lists and
// <folder>/<YYYYMMDD>_Stats_<Day|Month>.csv for the statistics; the date is the local date.
std::filesystem::path ExportFilePath(const std::filesystem::path& folder, int year, int month,
                                     int day, int view);

// The header row of a view's file.
std::vector<std::string> ExportHeader(int view);

// The fields written for one displayed row (every column of the list, left to right): a
// trade row keeps columns 0 to 10, the last five without commas; a statistics row drops the
// ordinal and keeps columns 1 to 5, the last three without commas.
std::vector<std::string> ExportFields(int view, const std::vector<std::string>& displayed);

}  // namespace trevik
