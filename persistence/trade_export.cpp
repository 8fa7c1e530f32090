/*
 * Builds the pieces of a trade-history CSV export: the file name from a date and view, the header
 * row, and one row of fields cut from a row of the list as it is displayed. Statistics views
 * (daily, monthly) and the list views (today, all) use different column ranges, and in each the
 * later numeric columns lose every comma.
 */
#include "persistence/trade_export.h"

#include <algorithm>
#include <cstdio>

namespace trevik {

namespace {

// A trade row keeps columns 0 to 10, and columns 6 onward have their commas removed.
constexpr std::size_t kTradeColumns = 11;
constexpr std::size_t kTradeCommaFreeFrom = 6;
// A statistics row skips column 0 and keeps columns 1 to 5, and columns 3 onward have their commas
// removed.
constexpr std::size_t kStatsFirstColumn = 1;
constexpr std::size_t kStatsColumns = 6;
constexpr std::size_t kStatsCommaFreeFrom = 3;

std::string WithoutCommas(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  return text;
}

// A displayed row shorter than expected gives empty fields, so the export always writes 11 or 5
// fields.
std::string Column(const std::vector<std::string>& displayed, std::size_t column) {
  return column < displayed.size() ? displayed[column] : std::string();
}

}  // namespace

// Each date part is zero-padded, so year 7, month 3, day 9 with the monthly view gives
// 00070309_Stats_Month.csv. Any view other than All or Monthly, including the daily statistics, is
// named Day.
std::filesystem::path ExportFilePath(const std::filesystem::path& folder, int year, int month,
                                     int day, int view) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp,
                IsStatisticsView(view) ? "%04d%02d%02d_Stats" : "%04d%02d%02d_List", year, month,
                day);
  const char* kind = "Day";
  if (view == kHistoryAll) {
    kind = "All";
  } else if (view == kHistoryMonthly) {
    kind = "Month";
  }
  return folder / (std::string(stamp) + "_" + kind + ".csv");
}

// The statistics header has 5 names and the list header has 11, matching the field counts
// ExportFields produces.
std::vector<std::string> ExportHeader(int view) {
  if (IsStatisticsView(view)) {
    return {"기준일", "매매횟수", "청산손익", "수수료", "순손익"};
  }
  return {"번호",   "거래일", "진입시각", "청산시각", "포지션",  "매매수량",
          "진입가", "청산가", "청산손익", "수수료",   "종목코드"};
}

// For a statistics row {"1", day, "3", "1,250", "40", "1,210"}, column 0 is dropped, the day and
// "3" are kept as they are, and the rest become "1250", "40" and "1210".
std::vector<std::string> ExportFields(int view, const std::vector<std::string>& displayed) {
  std::vector<std::string> fields;
  if (IsStatisticsView(view)) {
    for (std::size_t column = kStatsFirstColumn; column < kStatsColumns; ++column) {
      std::string text = Column(displayed, column);
      fields.push_back(column >= kStatsCommaFreeFrom ? WithoutCommas(std::move(text)) : text);
    }
    return fields;
  }
  for (std::size_t column = 0; column < kTradeColumns; ++column) {
    std::string text = Column(displayed, column);
    fields.push_back(column >= kTradeCommaFreeFrom ? WithoutCommas(std::move(text)) : text);
  }
  return fields;
}

}  // namespace trevik
