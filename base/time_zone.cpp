/*
 * Turns a TZif zone file or a POSIX TZ rule into offsets from UTC and maps instants between UTC
 * and local civil seconds. Load reads the file with ReadTzif, which hands the file's closing rule
 * to SetRule, and for three known names falls back to a built-in rule. OffsetAt answers from the
 * transition list up to its last entry and from the rule after it. LocalOf, UtcOf and InstantsOf
 * all build on OffsetAt.
 */
#include "base/time_zone.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/whole_file.h"

namespace trevik {
namespace {

constexpr std::int64_t kDay = 86400;

// The rules of the zones the program's markets need, for a system without the database.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kKnownRules = {{
    {"America/Chicago", "CST6CDT,M3.2.0,M11.1.0"},
    {"Asia/Hong_Kong", "HKT-8"},
    {"Asia/Seoul", "KST-9"},
}};

// Only letters, digits, '_', '-', '+' and '/' between non-empty parts pass, so the name joined to
// the database folder cannot climb out of it: 'Asia/Seoul' passes, 'Asia//Seoul' and '../x' do
// not.
bool IsZoneName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') {
    return false;
  }
  std::size_t part = 0;  // length of the current part
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '/') {
      if (part == 0) {
        return false;
      }
      part = 0;
      continue;
    }
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '+';
    // No part may start with '.', so ".." and hidden files are never named.
    if (!ok) {
      return false;
    }
    ++part;
  }
  return true;
}

// Counts years from March so a leap day falls at a year's end; for 1970-01-01, y becomes 1969, era
// 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
std::int64_t DaysFromDate(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromDate, kept to the year: day 0 gives 1970 and day -1 gives 1969.
std::int64_t YearOf(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Sunday is 0: day 0 gives 4 (Thursday), day -5 gives 6 (Saturday).
int WeekdayOf(std::int64_t days) {
  const std::int64_t w = (days + 4) % 7;  // 1970-01-01 was a Thursday
  return static_cast<int>(w < 0 ? w + 7 : w);
}

// Reads [+-]hh[:mm[:ss]] as seconds.
bool ReadClock(std::string_view& text, std::int32_t& seconds) {
  int sign = 1;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  std::int32_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != ':') {
        break;
      }
      text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') {
      return false;
    }
    while (!text.empty() && text.front() >= '0' && text.front() <= '9' && parts[i] < 1000) {
      parts[i] = parts[i] * 10 + (text.front() - '0');
      text.remove_prefix(1);
    }
  }
  // '-8' gives -28800 and '2:30' gives 9000.
  seconds = sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
  return true;
}

// A quoted '<...>' abbreviation is skipped up to its '>' whatever it holds; an unquoted one needs
// at least three letters, so 'AB6' fails.
bool ReadAbbreviation(std::string_view& text) {
  std::size_t length = 0;
  if (!text.empty() && text.front() == '<') {
    length = text.find('>');
    if (length == std::string_view::npos) {
      return false;
    }
    text.remove_prefix(length + 1);
    return true;
  }
  while (length < text.size() && ((text[length] >= 'A' && text[length] <= 'Z') ||
                                  (text[length] >= 'a' && text[length] <= 'z'))) {
    ++length;
  }
  text.remove_prefix(length);
  return length >= 3;
}

bool ReadNumber(std::string_view& text, int& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') {
    return false;
  }
  value = 0;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9' && value < 1000) {
    value = value * 10 + (text.front() - '0');
    text.remove_prefix(1);
  }
  return true;
}

// Big-endian. A 4-byte field is sign-extended through int32, so bytes FF FF 8F 80 read as -28800.
std::int64_t ReadBig(const unsigned char* p, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value = (value << 8) | p[i];
  }
  if (size == 4) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

// The zone is reset first, so nothing from an earlier zone survives. The file wins; a built-in
// rule is used only when the file is missing or fails ReadTzif.
bool TimeZone::Load(std::string_view name, TimeZone& zone, std::string& error,
                    const std::filesystem::path& database) {
  zone = TimeZone{};
  if (!IsZoneName(name)) {
    error = "'" + std::string(name) + "' is not a time zone name";
    return false;
  }
  zone.name_ = std::string(name);
  std::string bytes;
  if (ReadWholeFile(database / std::string(name), bytes) && zone.ReadTzif(bytes)) {
    return true;
  }
  for (const auto& [known, rule] : kKnownRules) {
    if (known == name && zone.SetRule(rule)) {
      return true;
    }
  }
  error = "the time zone " + std::string(name) + " is not in " + database.string();
  return false;
}

// has_rule_ is set only when the whole text is consumed. 'CST6CDT,M3.2.0,M11.1.0' gives standard_
// -21600 and daylight_ -18000, with changes on the second Sunday of March and the first Sunday of
// November, both at 02:00 local.
bool TimeZone::SetRule(std::string_view rule) {
  has_rule_ = false;
  std::int32_t west = 0;
  if (!ReadAbbreviation(rule) || !ReadClock(rule, west)) {
    return false;
  }
  // POSIX counts west of UTC while the class keeps east: 'HKT-8' reads -28800 and stores 28800.
  standard_ = -west;
  has_daylight_ = false;
  if (!rule.empty() && rule.front() != ',') {
    if (!ReadAbbreviation(rule)) {
      return false;
    }
    daylight_ = standard_ + 3600;
    if (!rule.empty() && rule.front() != ',') {
      std::int32_t daylight_west = 0;
      if (!ReadClock(rule, daylight_west)) {
        return false;
      }
      daylight_ = -daylight_west;
    }
    has_daylight_ = true;
    // Without dates, the rule of the United States.
    start_ = RuleDate{3, 2, 0, 7200};
    end_ = RuleDate{11, 1, 0, 7200};
    // Dates are read start first, then end; text that ends early leaves the remaining date at its
    // default.
    for (RuleDate* date : {&start_, &end_}) {
      if (rule.empty()) {
        break;
      }
      if (rule.size() < 2 || rule[0] != ',' || rule[1] != 'M') {
        return false;  // only the month.week.weekday form is read
      }
      rule.remove_prefix(2);
      if (!ReadNumber(rule, date->month) || rule.empty() || rule.front() != '.') {
        return false;
      }
      rule.remove_prefix(1);
      if (!ReadNumber(rule, date->week) || rule.empty() || rule.front() != '.') {
        return false;
      }
      rule.remove_prefix(1);
      if (!ReadNumber(rule, date->weekday)) {
        return false;
      }
      date->time = 7200;
      if (!rule.empty() && rule.front() == '/') {
        rule.remove_prefix(1);
        if (!ReadClock(rule, date->time)) {
          return false;
        }
      }
      if (date->month < 1 || date->month > 12 || date->week < 1 || date->week > 5 ||
          date->weekday > 6) {
        return false;
      }
    }
  }
  has_rule_ = rule.empty();
  return has_rule_;
}

// A 44-byte header holds six big-endian counts from byte 20; a version 1 body with 4-byte times
// follows, then a second header, a body with 8-byte times, and a rule framed by newlines. Only the
// second body is used, and leap records and indicators are skipped.
bool TimeZone::ReadTzif(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  constexpr std::size_t kHeader = 44;
  if (bytes.size() < kHeader || std::memcmp(data, "TZif", 4) != 0 || data[4] < '2') {
    return false;
  }
  // Skips the version 1 block, then reads the 64-bit one.
  auto counts = [&](std::size_t at, std::int64_t c[6]) {
    for (int i = 0; i < 6; ++i) {
      c[i] = ReadBig(data + at + 20 + 4 * static_cast<std::size_t>(i), 4);
    }
  };
  std::int64_t c[6];  // isut, isstd, leap, time, type, char
  // Counts beyond any real zone's mark a damaged file; checked before they size anything.
  auto counts_ok = [&c] {
    return std::all_of(c, c + 6, [](std::int64_t n) { return n >= 0 && n <= 100000; });
  };
  counts(0, c);
  if (!counts_ok()) {
    return false;
  }
  // Version 1 sizes: 5 bytes per transition, 6 per type, 1 per abbreviation byte, 8 per leap
  // record, 1 per indicator; for 3 transitions, 2 types and 8 characters that is 35.
  const std::size_t v1 =
      static_cast<std::size_t>(c[3] * 5 + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0]);
  const std::size_t second = kHeader + v1;
  if (bytes.size() < second + kHeader || std::memcmp(data + second, "TZif", 4) != 0) {
    return false;
  }
  counts(second, c);
  if (!counts_ok()) {
    return false;
  }
  const auto times = static_cast<std::size_t>(c[3]);
  const auto types = static_cast<std::size_t>(c[4]);
  std::size_t at = second + kHeader;
  const std::size_t body = times * 9 + types * 6 + static_cast<std::size_t>(c[5]) +
                           static_cast<std::size_t>(c[2]) * 12 + static_cast<std::size_t>(c[1]) +
                           static_cast<std::size_t>(c[0]);
  if (types == 0 || bytes.size() < at + body) {
    return false;
  }
  const std::size_t type_at = at + times * 9;
  std::vector<std::int32_t> type_offsets(types);
  for (std::size_t i = 0; i < types; ++i) {
    type_offsets[i] = static_cast<std::int32_t>(ReadBig(data + type_at + i * 6, 4));
  }
  transitions_.resize(times);
  offsets_.resize(times);
  for (std::size_t i = 0; i < times; ++i) {
    transitions_[i] = ReadBig(data + at + i * 8, 8);
    // Type indices follow all transition times, one byte each. Strictly increasing times keep the
    // binary search in OffsetAt valid.
    const std::size_t type = data[at + times * 8 + i];
    if (type >= types || (i > 0 && transitions_[i] <= transitions_[i - 1])) {
      return false;
    }
    offsets_[i] = type_offsets[type];
  }
  first_offset_ = type_offsets[0];
  // The closing rule between two newlines after the data.
  const std::string_view rest = bytes.substr(at + body);
  // A rule that fails to parse only leaves has_rule_ false, so after the last transition the zone
  // keeps its last offset.
  if (rest.size() >= 2 && rest.front() == '\n') {
    const std::size_t end = rest.find('\n', 1);
    if (end != std::string_view::npos && end > 1) {
      SetRule(rest.substr(1, end - 1));
    }
  }
  auto within_a_day = [](std::int32_t offset) { return offset > -kDay && offset < kDay; };
  bool offsets_ok = std::all_of(type_offsets.begin(), type_offsets.end(), within_a_day);
  if (has_rule_) {
    offsets_ok = offsets_ok && within_a_day(standard_) && within_a_day(daylight_);
  }
  return offsets_ok;
}

// The year comes from the instant in local standard time, with the day rounded down before 1970.
// Both change moments of that year are built in UTC.
std::int32_t TimeZone::RuleOffsetAt(std::int64_t utc) const {
  if (!has_daylight_) {
    return standard_;
  }
  // The moments of change in the year of the instant, each in UTC.
  const std::int64_t year = YearOf((utc + standard_) / kDay - ((utc + standard_) % kDay < 0));
  // Steps to the first matching weekday, then by whole weeks, then back while past the month, so
  // week 5 means the last. For Chicago in 2024, March 1 is a Friday, so the second Sunday is March
  // 10, and 02:00 at offset -21600 is 08:00 UTC.
  auto moment = [&](const RuleDate& date, std::int32_t offset_before) {
    const std::int64_t first = DaysFromDate(year, static_cast<unsigned>(date.month), 1);
    std::int64_t day = first + (date.weekday - WeekdayOf(first) + 7) % 7 + 7 * (date.week - 1);
    const std::int64_t next_month =
        date.month == 12 ? DaysFromDate(year + 1, 1, 1)
                         : DaysFromDate(year, static_cast<unsigned>(date.month) + 1, 1);
    while (day >= next_month) {
      day -= 7;
    }
    return day * kDay + date.time - offset_before;
  };
  const std::int64_t starts = moment(start_, standard_);
  const std::int64_t ends = moment(end_, daylight_);
  // A start later in the year than the end means daylight time spans the new year, so the test is
  // inverted.
  const bool daylight =
      starts < ends ? (utc >= starts && utc < ends) : !(utc >= ends && utc < starts);
  return daylight ? daylight_ : standard_;
}

// upper_bound finds the first transition after the instant, so a transition at that very second is
// already in force. With transitions {100, 200}: 99 takes first_offset_, 150 takes offsets_[0],
// and 200 goes to the rule, or to offsets_.back() without one.
std::int32_t TimeZone::OffsetAt(std::int64_t utc) const {
  if (!transitions_.empty() && utc < transitions_.back()) {
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
    return after == transitions_.begin()
               ? first_offset_
               : offsets_[static_cast<std::size_t>(after - transitions_.begin() - 1)];
  }
  if (has_rule_) {
    return RuleOffsetAt(utc);
  }
  return transitions_.empty() ? first_offset_ : offsets_.back();
}

// In Chicago's spring gap, 02:30 on 2024-03-10 fits neither offset. Offset -21600 gives 08:30 UTC,
// which reads 03:30, and -18000 gives 07:30 UTC, which reads 01:30, so 08:30 UTC is returned.
std::int64_t TimeZone::UtcOf(std::int64_t local) const {
  // The offsets a day either side cover any change; the earlier one wins where both fit.
  const std::int32_t before = OffsetAt(local - kDay);
  const std::int32_t after = OffsetAt(local + kDay);
  if (LocalOf(local - before) == local) {
    return local - before;
  }
  if (LocalOf(local - after) == local) {
    return local - after;
  }
  return local - before;  // skipped: the offset before the change
}

int TimeZone::InstantsOf(std::int64_t local, std::int64_t instants[2]) const {
  // Any change lies within a day of the reading; each offset in force around it that maps
  // an instant back to the reading gives one.
  const std::int32_t offsets[3] = {OffsetAt(local - kDay), OffsetAt(local), OffsetAt(local + kDay)};
  int count = 0;
  for (const std::int32_t offset : offsets) {
    const std::int64_t instant = local - offset;
    // A candidate must read back as the reading, and repeats are dropped. At 01:30 on Chicago's
    // fall-back day, offsets -18000 and -21600 give 06:30 and 07:30 UTC.
    if (LocalOf(instant) != local || (count > 0 && instants[count - 1] == instant) ||
        (count == 2 && instants[0] == instant)) {
      continue;
    }
    if (count < 2) {
      instants[count++] = instant;
    }
  }
  if (count == 2 && instants[1] < instants[0]) {
    std::swap(instants[0], instants[1]);
  }
  return count;
}

}  // namespace trevik
