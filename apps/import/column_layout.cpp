/*
 * Works out which column of a market data file holds what. Names are normalized by Lower and
 * looked up by RoleOf. FromNames and FromFieldCount fill roles_ with one role per column and then
 * run Check, which accepts only a complete time and exactly one of a price or a full bar. ColumnOf
 * is a linear search and Has builds on it. SplitFields and SeparatorOf cut each line into the
 * fields that these columns describe.
 */
#include "apps/import/column_layout.h"

#include <cctype>

namespace trevik {
namespace {

std::string Lower(std::string_view text) {
  std::string lower;
  for (const char c : text) {
    // Spaces, underscores and angle brackets are dropped and letters lowered, so "<DATE>" becomes
    // "date" and "Date_Time" becomes "datetime".
    if (c != ' ' && c != '_' && c != '<' && c != '>') {  // "<DATE>", "date_time"
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return lower;
}

ColumnRole RoleOf(std::string_view name) {
  struct Name {
    std::string_view text;
    ColumnRole role;
  };
  static constexpr Name kNames[] = {
      {"datetime", ColumnRole::kDateTime}, {"timestamp", ColumnRole::kDateTime},
      {"ts", ColumnRole::kDateTime},       {"date", ColumnRole::kDate},
      {"day", ColumnRole::kDate},          {"time", ColumnRole::kTime},
      {"price", ColumnRole::kPrice},       {"last", ColumnRole::kPrice},
      {"trade", ColumnRole::kPrice},       {"volume", ColumnRole::kVolume},
      {"vol", ColumnRole::kVolume},        {"size", ColumnRole::kVolume},
      {"qty", ColumnRole::kVolume},        {"quantity", ColumnRole::kVolume},
      {"open", ColumnRole::kOpen},         {"high", ColumnRole::kHigh},
      {"low", ColumnRole::kLow},           {"close", ColumnRole::kClose},
  };
  const std::string lower = Lower(name);
  // Only an exact match counts; "-" and any other name fall through to kSkip.
  for (const Name& n : kNames) {
    if (lower == n.text) {
      return n.role;
    }
  }
  return ColumnRole::kSkip;
}

std::string_view NameOf(ColumnRole role) {
  switch (role) {
    case ColumnRole::kSkip:
      return "-";
    case ColumnRole::kDateTime:
      return "datetime";
    case ColumnRole::kDate:
      return "date";
    case ColumnRole::kTime:
      return "time";
    case ColumnRole::kPrice:
      return "price";
    case ColumnRole::kVolume:
      return "volume";
    case ColumnRole::kOpen:
      return "open";
    case ColumnRole::kHigh:
      return "high";
    case ColumnRole::kLow:
      return "low";
    case ColumnRole::kClose:
      return "close";
  }
  return "-";
}

}  // namespace

bool ColumnLayout::FromNames(const std::vector<std::string_view>& names, bool from_header,
                             std::string& error) {
  // roles_ starts empty on each call, so nothing of an earlier layout survives.
  roles_.clear();
  if (names.size() > kMaxColumns) {
    error = "more than " + std::to_string(kMaxColumns) + " columns";
    return false;
  }
  for (const std::string_view name : names) {
    const ColumnRole role = RoleOf(name);
    // Any number of skipped columns is allowed, but a second column with a role already taken is
    // refused: "price,last" fails with "two columns are price".
    if (role != ColumnRole::kSkip && Has(role)) {
      error = "two columns are " + std::string(NameOf(role));
      return false;
    }
    roles_.push_back(role);
  }
  if (from_header && Has(ColumnRole::kTime) && !Has(ColumnRole::kDate) &&
      !Has(ColumnRole::kDateTime)) {
    roles_[static_cast<std::size_t>(ColumnOf(ColumnRole::kTime))] = ColumnRole::kDateTime;
  }
  return Check(error);
}

bool ColumnLayout::FromFieldCount(std::size_t fields, std::string& error) {
  using R = ColumnRole;
  roles_.clear();
  if (fields == 2 || fields == 3) {
    roles_ = {R::kDateTime, R::kPrice};
    if (fields == 3) {
      roles_.push_back(R::kVolume);
    }
  } else if (fields == 6) {
    roles_ = {R::kDateTime, R::kOpen, R::kHigh, R::kLow, R::kClose, R::kVolume};
  } else if (fields == 7) {
    roles_ = {R::kDate, R::kTime, R::kOpen, R::kHigh, R::kLow, R::kClose, R::kVolume};
  } else {
    error = "no header and " + std::to_string(fields) +
            " columns: name them with --columns (for example date,time,open,high,low,close,"
            "volume)";
    return false;
  }
  return Check(error);
}

bool ColumnLayout::Check(std::string& error) const {
  // The time is either a datetime with no date column, or a date and a time with no datetime; a
  // layout holding both date and datetime is refused.
  const bool one_field_time = Has(ColumnRole::kDateTime) && !Has(ColumnRole::kDate);
  const bool two_field_time =
      Has(ColumnRole::kDate) && Has(ColumnRole::kTime) && !Has(ColumnRole::kDateTime);
  if (!one_field_time && !two_field_time) {
    error = "the columns (" + Describe() + ") need a datetime column, or a date and a time";
    return false;
  }
  const bool bar = Has(ColumnRole::kOpen) && Has(ColumnRole::kHigh) && Has(ColumnRole::kLow) &&
                   Has(ColumnRole::kClose);
  const bool any_bar = Has(ColumnRole::kOpen) || Has(ColumnRole::kHigh) || Has(ColumnRole::kLow) ||
                       Has(ColumnRole::kClose);
  const bool trade = Has(ColumnRole::kPrice);
  // bar == trade refuses a price together with a full bar, and also neither; any_bar && !bar
  // refuses a partial bar, such as open and close without high and low.
  if (bar == trade || (any_bar && !bar)) {
    error = "the columns (" + Describe() + ") need a price, or open, high, low and close";
    return false;
  }
  return true;
}

int ColumnLayout::ColumnOf(ColumnRole role) const {
  for (std::size_t i = 0; i < roles_.size(); ++i) {
    if (roles_[i] == role) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string ColumnLayout::Describe() const {
  std::string text;
  for (const ColumnRole role : roles_) {
    if (!text.empty()) {
      text += ',';
    }
    text += NameOf(role);
  }
  return text;
}

bool SplitFields(std::string_view line, char separator,
                 std::array<std::string_view, ColumnLayout::kMaxColumns>& fields,
                 std::size_t& count) {
  // Each field is a view into `line`, so the line must outlive `fields`; an empty line gives one
  // empty field, and "a,b," gives three, the last one empty.
  count = 0;
  for (;;) {
    const std::size_t at = line.find(separator);
    std::string_view field = line.substr(0, at);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
      field.remove_prefix(1);
    }
    while (!field.empty() &&
           (field.back() == ' ' || field.back() == '\t' || field.back() == '\r')) {
      field.remove_suffix(1);
    }
    // Only one pair of double quotes around the trimmed field is removed.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
    }
    // The check comes before storing, so a line of 33 fields returns false with 32 stored and
    // count 32.
    if (count == fields.size()) {
      return false;
    }
    fields[count++] = field;
    if (at == std::string_view::npos) {
      return true;
    }
    line.remove_prefix(at + 1);
  }
}

char SeparatorOf(std::string_view first_line) {
  // A comma anywhere in the line wins, even when tabs are present too.
  if (first_line.find(',') != std::string_view::npos) {
    return ',';
  }
  if (first_line.find('\t') != std::string_view::npos) {
    return '\t';
  }
  return ';';
}

}  // namespace trevik
