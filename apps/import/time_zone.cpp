/*
 * Loads a zone from the TZif database and answers what offset holds at an instant and which
 * instants a local reading names. Load checks the name, finds the file under TZDIR or
 * /usr/share/zoneinfo and hands its bytes to Parse. Parse fills the change list and initial offset
 * from the last data block, then reads the rule footer through ParseFooter. OffsetAt answers from
 * the initial offset before the first change, from the list up to the last one, and after it from
 * FooterOffsetAt when a footer was read. InstantsOf inverts OffsetAt by testing each offset in
 * force near the reading.
 */
#include "apps/import/time_zone.h"

#include <algorithm>
#include <cstdlib>

#include "base/whole_file.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// Big-endian; the caller keeps at + 4 within the bytes. Bytes 00 00 0E 10 give 3600.
std::uint32_t Be32(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Going through unsigned and then signed lets times before 1970 come out negative.
std::int64_t Be64(std::string_view bytes, std::size_t at) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(Be32(bytes, at)) << 32) |
                                   Be32(bytes, at + 4));
}

// A zone name as the database spells them: parts of letters, digits, '_', '-', '+', joined
// by single '/', never "." or ".." (so a name never leaves the database's folder).
bool PlainZoneName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') {
    return false;
  }
  std::size_t part_begin = 0;
  // Running to i == size lets the last part pass the part check below.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/') {
      const std::string_view part = name.substr(part_begin, i - part_begin);
      // Empty parts reject "a//b"; a leading '.' rejects ".", ".." and hidden names, while '.'
      // inside a part is allowed.
      if (part.empty() || part.front() == '.') {
        return false;
      }
      part_begin = i + 1;
      continue;
    }
    const char c = name[i];
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '+' || c == '.';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

// Reads a number of at most `max_digits` digits at `at`.
bool TakeNumber(std::string_view text, std::size_t& at, int max_digits, int& value) {
  value = 0;
  int digits = 0;
  // Stops at max_digits, so "123" with a limit of 2 reads 12 and leaves `at` on the '3'; with no
  // digit `at` is unchanged.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < max_digits) {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  return digits > 0;
}

// [+-]hh[:mm[:ss]] as seconds.
bool TakeClock(std::string_view text, std::size_t& at, std::int32_t& seconds) {
  int sign = 1;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    sign = text[at] == '-' ? -1 : 1;
    ++at;
  }
  int hours = 0;
  int minutes = 0;
  int secs = 0;
  if (!TakeNumber(text, at, 3, hours)) {
    return false;
  }
  if (at < text.size() && text[at] == ':') {
    ++at;
    if (!TakeNumber(text, at, 2, minutes)) {
      return false;
    }
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!TakeNumber(text, at, 2, secs)) {
        return false;
      }
    }
  }
  // "-5:30" gives -(5*3600 + 30*60) = -19800.
  seconds = sign * (hours * 3600 + minutes * 60 + secs);
  return true;
}

// A zone abbreviation: letters, or anything within <...>.
bool TakeAbbreviation(std::string_view text, std::size_t& at) {
  if (at < text.size() && text[at] == '<') {
    const std::size_t close = text.find('>', at);
    if (close == std::string_view::npos) {
      return false;
    }
    // The quoted form takes any text, so "<+0530>" is skipped whole.
    at = close + 1;
    return true;
  }
  const std::size_t begin = at;
  while (at < text.size() &&
         ((text[at] >= 'A' && text[at] <= 'Z') || (text[at] >= 'a' && text[at] <= 'z'))) {
    ++at;
  }
  // Unquoted, fewer than three letters makes the rule unreadable.
  return at - begin >= 3;
}

}  // namespace

bool TimeZone::Load(std::string_view name, std::string& error) {
  if (!PlainZoneName(name)) {
    error = "the time zone " + std::string(name) + " is not a zone name like America/Chicago";
    return false;
  }
  // An empty TZDIR counts as unset.
  const char* tzdir = std::getenv("TZDIR");
  const std::filesystem::path folder =
      tzdir != nullptr && *tzdir != '\0' ? tzdir : "/usr/share/zoneinfo";
  const std::filesystem::path file = folder / std::string(name);
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) {
    error = "unknown time zone " + std::string(name) + " (no " + file.string() +
            "; is the tzdata package installed?)";
    return false;
  }
  // Parse's reason is kept, prefixed with the file's path.
  if (!Parse(bytes, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  name_ = std::string(name);
  return true;
}

bool TimeZone::Parse(std::string_view bytes, std::string& error) {
  // Everything Parse fills is reset first, so a zone can be parsed again.
  changes_.clear();
  has_footer_ = false;
  has_dst_ = false;
  constexpr std::size_t kHeader = 44;
  if (bytes.size() < kHeader || bytes.substr(0, 4) != "TZif") {
    error = "not a TZif file";
    return false;
  }
  const char version = bytes[4];
  std::size_t at = 0;
  int time_size = 4;
  // Version 2 and later repeat the data with 64-bit times after the first block.
  for (int block = 0; block < 2; ++block) {
    if (bytes.size() < at + kHeader || bytes.substr(at, 4) != "TZif") {
      error = "a TZif header is cut short";
      return false;
    }
    // Six big-endian counts end the 44-byte header at offsets 20 to 40.
    const std::size_t isut = Be32(bytes, at + 20);
    const std::size_t isstd = Be32(bytes, at + 24);
    const std::size_t leaps = Be32(bytes, at + 28);
    const std::size_t times = Be32(bytes, at + 32);
    const std::size_t types = Be32(bytes, at + 36);
    const std::size_t chars = Be32(bytes, at + 40);
    at += kHeader;
    // Transition times, one type byte per time, 6-byte type records, abbreviation bytes, leap
    // records of a time plus 4 bytes, one byte per isstd and isut. Version 1 with 3 times, 2
    // types, 8 chars, no leaps and 2 of each flag: 12+3+12+8+0+2+2 = 39.
    const std::size_t size = times * static_cast<std::size_t>(time_size) + times + types * 6 +
                             chars + leaps * static_cast<std::size_t>(time_size + 4) + isstd + isut;
    if (types == 0 || bytes.size() < at + size) {
      error = "a TZif block is cut short";
      return false;
    }
    // The 32-bit block is skipped; the second pass reads the 64-bit block. A version 1 file is
    // read from its first block and the loop breaks.
    if (block == 0 && version >= '2') {
      at += size;
      time_size = 8;
      continue;
    }
    const std::size_t type_indices = at + times * static_cast<std::size_t>(time_size);
    const std::size_t type_records = type_indices + times;
    auto offset_of_type = [&](std::size_t type) {
      return static_cast<std::int32_t>(Be32(bytes, type_records + type * 6));
    };
    // The first type record's offset holds before the first change.
    initial_offset_ = offset_of_type(0);
    for (std::size_t i = 0; i < times; ++i) {
      const std::size_t type = static_cast<unsigned char>(bytes[type_indices + i]);
      if (type >= types) {
        error = "a TZif change names a missing type";
        return false;
      }
      // 32-bit times are sign-extended through int32.
      const std::int64_t when = time_size == 8 ? Be64(bytes, at + i * 8)
                                               : static_cast<std::int32_t>(Be32(bytes, at + i * 4));
      changes_.push_back(Change{when, offset_of_type(type)});
    }
    at += size;
    break;
  }
  // The footer lies between two newlines after the last block; without a closing newline it is
  // ignored.
  if (version >= '2' && at < bytes.size() && bytes[at] == '\n') {
    const std::size_t end = bytes.find('\n', at + 1);
    if (end != std::string_view::npos && !ParseFooter(bytes.substr(at + 1, end - at - 1), error)) {
      return false;
    }
  }
  // A clock is never more than a day from UTC (the format allows -25:59:59 to +25:59:59); a
  // file saying otherwise is damaged, and its times would land on another day.
  auto within_a_day = [](std::int32_t offset) { return offset > -93600 && offset < 93600; };
  bool offsets_ok = within_a_day(initial_offset_) &&
                    (!has_footer_ || (within_a_day(std_offset_) && within_a_day(dst_offset_)));
  for (const Change& change : changes_) {
    offsets_ok = offsets_ok && within_a_day(change.offset);
  }
  if (!offsets_ok) {
    error = "a TZif offset lies more than a day from UTC";
    return false;
  }
  return true;
}

// The POSIX TZ text that governs after the last change, "CST6CDT,M3.2.0,M11.1.0". Only the
// month/week/day form of the rules is in the database's files.
bool TimeZone::ParseFooter(std::string_view footer, std::string& error) {
  // An empty footer leaves has_footer_ false, so the last change's offset holds for all later
  // instants.
  if (footer.empty()) {
    return true;
  }
  std::size_t at = 0;
  std::int32_t west = 0;
  if (!TakeAbbreviation(footer, at) || !TakeClock(footer, at, west)) {
    error = "cannot read the zone rule " + std::string(footer);
    return false;
  }
  has_footer_ = true;
  // POSIX counts west of UTC: "CST6" gives west 21600, so std_offset_ is -21600.
  std_offset_ = -west;
  // A standard part alone means no daylight time; has_dst_ stays false.
  if (at == footer.size()) {
    return true;
  }
  if (!TakeAbbreviation(footer, at)) {
    error = "cannot read the zone rule " + std::string(footer);
    return false;
  }
  // Without an explicit offset, daylight runs one hour ahead: -21600 + 3600 = -18000 for CDT.
  dst_offset_ = std_offset_ + 3600;
  if (at < footer.size() && footer[at] != ',') {
    if (!TakeClock(footer, at, west)) {
      error = "cannot read the zone rule " + std::string(footer);
      return false;
    }
    dst_offset_ = -west;
  }
  DayRule* rules[2] = {&dst_start_, &dst_end_};
  for (DayRule* rule : rules) {
    // Both rules must use the ",M" form; any other form is refused.
    if (at + 1 >= footer.size() || footer[at] != ',' || footer[at + 1] != 'M') {
      error = "unsupported zone rule " + std::string(footer);
      return false;
    }
    at += 2;
    bool ok = TakeNumber(footer, at, 2, rule->month) && at < footer.size() && footer[at++] == '.';
    ok = ok && TakeNumber(footer, at, 1, rule->week) && at < footer.size() && footer[at++] == '.';
    ok = ok && TakeNumber(footer, at, 1, rule->weekday);
    // Without "/time" a change happens at 02:00 local.
    rule->seconds = 7200;
    if (ok && at < footer.size() && footer[at] == '/') {
      ++at;
      ok = TakeClock(footer, at, rule->seconds);
    }
    // TakeNumber yields no negative number, so only the upper bound of weekday needs checking.
    if (!ok || rule->month < 1 || rule->month > 12 || rule->week < 1 || rule->week > 5 ||
        rule->weekday > 6) {
      error = "cannot read the zone rule " + std::string(footer);
      return false;
    }
  }
  has_dst_ = true;
  return true;
}

namespace {

// The local seconds of a rule's day and time in a year.
std::int64_t RuleLocal(int year, int month, int week, int weekday, std::int32_t seconds) {
  const std::int64_t first = DaysFromCivil(year, month, 1);
  const int first_weekday = DayOfWeek(first * kSecondsPerDay);
  // March 2024 starts on a Friday (5); for Sunday (0), (0-5+7)%7 = 2 gives Mar 3, and week 2 gives
  // Mar 10.
  std::int64_t day = first + (weekday - first_weekday + 7) % 7 + (week - 1) * 7;
  const int next_month = month == 12 ? 1 : month + 1;
  const std::int64_t month_end = DaysFromCivil(month == 12 ? year + 1 : year, next_month, 1);
  // Week 5 can run past the month; stepping back a week gives the last such weekday.
  while (day >= month_end) {
    day -= 7;
  }
  return day * kSecondsPerDay + seconds;
}

}  // namespace

std::int32_t TimeZone::FooterOffsetAt(std::int64_t utc) const {
  if (!has_dst_) {
    return std_offset_;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  // The year is taken from the standard local date of the instant.
  CivilFromDays(FloorDiv(utc + std_offset_, kSecondsPerDay), year, month, day);
  // The start reading is in standard time and the end reading in daylight time, so each subtracts
  // its own offset: 02:00 on Mar 10 under CST6CDT is 08:00 UTC.
  const std::int64_t start =
      RuleLocal(year, dst_start_.month, dst_start_.week, dst_start_.weekday, dst_start_.seconds) -
      std_offset_;
  const std::int64_t end =
      RuleLocal(year, dst_end_.month, dst_end_.week, dst_end_.weekday, dst_end_.seconds) -
      dst_offset_;
  // When start falls after end in the year, as south of the equator, daylight is everything
  // outside [end, start).
  const bool daylight = start < end ? (utc >= start && utc < end) : !(utc >= end && utc < start);
  return daylight ? dst_offset_ : std_offset_;
}

std::int32_t TimeZone::OffsetAt(std::int64_t utc) const {
  if (changes_.empty()) {
    return has_footer_ ? FooterOffsetAt(utc) : initial_offset_;
  }
  if (utc < changes_.front().at) {
    return initial_offset_;
  }
  // Without a footer the last change's offset carries on through the search below.
  if (utc >= changes_.back().at && has_footer_) {
    return FooterOffsetAt(utc);
  }
  // The first change after utc is found; the one before it, already in force at its exact instant,
  // gives the offset. The check above keeps prev within the list.
  const auto after = std::upper_bound(changes_.begin(), changes_.end(), utc,
                                      [](std::int64_t t, const Change& c) { return t < c.at; });
  return std::prev(after)->offset;
}

int TimeZone::InstantsOf(std::int64_t local, std::int64_t instants[2]) const {
  // The offsets in force within a day of the reading; no zone changes twice in two days.
  const std::int32_t offsets[3] = {OffsetAt(local - kSecondsPerDay), OffsetAt(local),
                                   OffsetAt(local + kSecondsPerDay)};
  int count = 0;
  for (const std::int32_t offset : offsets) {
    // For Chicago's fall-back day, 01:30 fits both -18000 and -21600, giving two instants an hour
    // apart. At 02:30 on the spring-forward day, -21600 lands where -18000 holds and -18000 lands
    // where -21600 holds, so none fits.
    const std::int64_t instant = local - offset;
    if (OffsetAt(instant) != offset) {
      continue;
    }
    // Two or three of the offsets can be equal and give the same instant.
    bool seen = false;
    for (int i = 0; i < count; ++i) {
      seen = seen || instants[i] == instant;
    }
    if (!seen && count < 2) {
      instants[count++] = instant;
    }
  }
  if (count == 2 && instants[1] < instants[0]) {
    std::swap(instants[0], instants[1]);
  }
  return count;
}

}  // namespace trevik
