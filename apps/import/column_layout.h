#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

// What a column of a market data file holds.
enum class ColumnRole {
  kSkip,
  kDateTime,
  kDate,
  kTime,
  kPrice,
  kVolume,
  kOpen,
  kHigh,
  kLow,
  kClose
};

// The columns of an input file: trades (a time and a price, perhaps a volume) or bars (a time,
// open, high, low, close, perhaps a volume). The time is one column or a date and a time.
class ColumnLayout {
 public:
  static constexpr std::size_t kMaxColumns = 32;

  // From column names, a header's or those of --columns (case and blanks ignored; "-" or an
  // unknown name skips the column): date, time, datetime (timestamp, ts), price (last, trade),
  // volume (vol, size, qty), open, high, low, close. With `from_header` a header's lone
  // "time" column that holds the date as well is taken as datetime. False with the reason.
  bool FromNames(const std::vector<std::string_view>& names, bool from_header, std::string& error);
  // Without a header: 2 or 3 fields are time,price[,volume]; 6 are
  // datetime,open,high,low,close,volume; 7 are date,time,open,high,low,close,volume.
  bool FromFieldCount(std::size_t fields, std::string& error);

  bool bars() const { return Has(ColumnRole::kOpen); }
  // The column of a role, or -1.
  int ColumnOf(ColumnRole role) const;
  std::size_t size() const { return roles_.size(); }
  // "date,time,open,high,low,close,volume" for messages.
  std::string Describe() const;

 private:
  bool Has(ColumnRole role) const { return ColumnOf(role) >= 0; }
  bool Check(std::string& error) const;
  std::vector<ColumnRole> roles_;
};

// The fields of a line, split at `separator`, blanks and double quotes around each removed.
// False when the line has more than ColumnLayout::kMaxColumns fields.
bool SplitFields(std::string_view line, char separator,
                 std::array<std::string_view, ColumnLayout::kMaxColumns>& fields,
                 std::size_t& count);

// The separator of a file from its first line: ',' if it holds one, else tab, else ';'.
char SeparatorOf(std::string_view first_line);

}  // namespace trevik
