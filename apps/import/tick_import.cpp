/*
 * Collects trades from market data inputs, converts their times to the program's clock and their
 * prices to ticks, then drops the overlap between inputs and formats the result. Calls come in
 * order: Begin once, then BeginFile, the lines through AddLine, and EndFile for each input, then
 * Finish before the ticks, AppendLine or SummaryText are used. BeginFile resets the per-input
 * state: layout, separator, line number and last instant. The trades, the reading-order counter
 * and the summary run across all inputs. Each data line becomes one trade, or four for a bar, and
 * a refused line goes through Bad.
 */
#include "apps/import/tick_import.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "apps/import/bar_ticks.h"
#include "base/formatting.h"
#include "sim/civil_time.h"
#include "sim/tick_file.h"

namespace trevik {
namespace {

// Accepts a whole number, optionally written with a zero fraction: "12", "12.0" and "12." give 12,
// while "12.5", "-3" and "" are refused.
bool ParseWhole(std::string_view text, std::int32_t& value) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error == std::errc{} && ptr != end && *ptr == '.') {  // "12.0"
    for (const char* p = ptr + 1; p < end; ++p) {
      if (*p != '0') {
        return false;
      }
    }
    return value >= 0;
  }
  return error == std::errc{} && ptr == end && value >= 0;
}

// Splits on every comma without trimming, so "a,,b" yields an empty middle name, and an empty list
// yields one empty name.
std::vector<std::string_view> SplitNames(std::string_view list) {
  std::vector<std::string_view> names;
  for (;;) {
    const std::size_t comma = list.find(',');
    names.push_back(list.substr(0, comma));
    if (comma == std::string_view::npos) {
      return names;
    }
    list.remove_prefix(comma + 1);
  }
}

// A first field that does not start with a digit (quotes aside) makes a header.
bool LooksLikeHeader(std::string_view first_field) {
  // An empty first field also counts as a header.
  return first_field.empty() || first_field.front() < '0' || first_field.front() > '9';
}

std::string WithThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  AddThousandsSeparators(digits);
  return digits;
}

}  // namespace

bool TickImport::Begin(const ImportSettings& settings, std::string& error) {
  settings_ = settings;
  // The negated comparison refuses a NaN tick size as well.
  if (!(settings_.tick_size > 0.0)) {
    error = "the item has no tick size";
    return false;
  }
  // Checked here too, so a caller that does not go through ParseImportOptions cannot make a bar's
  // quarter zero.
  if (settings_.bar_seconds < 4) {
    error = "a bar must last 4 seconds or more";
    return false;
  }
  if (!to_.Load(settings_.to_zone, error)) {
    return false;
  }
  // Without a source zone, local readings are taken as already on the program's clock, and from_
  // is not loaded.
  convert_ = !settings_.from_zone.empty();
  if (convert_ && !from_.Load(settings_.from_zone, error)) {
    return false;
  }
  has_given_ = !settings_.columns.empty();
  // On failure, the reason from FromNames is prefixed with the option's name.
  if (has_given_ && !given_.FromNames(SplitNames(settings_.columns), false, error)) {
    error = "--columns: " + error;
    return false;
  }
  return true;
}

// The file index counts from 1 and keeps rising, and order_ is not reset, so reading order runs
// across inputs.
void TickImport::BeginFile(std::string name) {
  file_name_ = std::move(name);
  line_number_ = 0;
  layout_known_ = false;
  layout_error_.clear();
  has_last_instant_ = false;
  ++file_index_;
}

bool TickImport::LayoutFromFirstLine(std::string_view line, bool& header, std::string& error) {
  // The separator found on the first line is used for every later line of this input.
  separator_ = SeparatorOf(line);
  std::array<std::string_view, ColumnLayout::kMaxColumns> fields;
  std::size_t count = 0;
  if (!SplitFields(line, separator_, fields, count)) {
    error = "the first line has more than " + std::to_string(ColumnLayout::kMaxColumns) + " fields";
    return false;
  }
  if (has_given_) {
    // With the columns given, a first line whose time cannot be read is a header.
    layout_ = given_;
    SourceTime time;
    // A field count that differs from the given columns also marks the line as a header.
    header = count != layout_.size() || !ReadTime(fields, time);
    return true;
  }
  // Without given columns, a first field starting with a digit means data: the layout then comes
  // from the number of fields alone, and this line is taken as a row.
  header = LooksLikeHeader(fields[0]);
  if (header) {
    const std::vector<std::string_view> names(fields.begin(), fields.begin() + count);
    return layout_.FromNames(names, true, error);
  }
  return layout_.FromFieldCount(count, error);
}

void TickImport::AddLine(std::string_view line) {
  // Every line, blank or header, is counted, so reported numbers match the file's lines.
  ++line_number_;
  // Drops the carriage return of CRLF files.
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  // Blank lines are skipped before the layout is chosen. Once the layout has failed, the rest of
  // the input is ignored and EndFile reports the reason.
  if (line.find_first_not_of(" \t") == std::string_view::npos || !layout_error_.empty()) {
    return;
  }
  if (!layout_known_) {
    bool header = false;
    if (!LayoutFromFirstLine(line, header, layout_error_)) {
      return;
    }
    layout_known_ = true;
    if (header) {
      return;
    }
  }
  TakeRow(line);
}

bool TickImport::EndFile(std::string& error) {
  if (!layout_error_.empty()) {
    error = file_name_ + ": " + layout_error_;
    return false;
  }
  return true;
}

void TickImport::Bad(std::string_view why) {
  ++summary_.bad_lines;
  // All bad lines are counted, but only the first kReportedBadLines keep their text.
  if (bad_lines_.size() < kReportedBadLines) {
    bad_lines_.push_back(file_name_ + " line " + std::to_string(line_number_) + ": " +
                         std::string(why));
  }
}

bool TickImport::ClockTime(const SourceTime& source, std::int64_t& clock, std::string& why) {
  // Local readings with no source zone pass through unchanged and do not touch last_instant_.
  if (!source.absolute && !convert_) {
    clock = source.seconds;  // already the program's clock
    return true;
  }
  std::int64_t instant = source.seconds;
  if (!source.absolute) {
    std::int64_t instants[2] = {0, 0};
    // A reading skipped when the clocks went forward has no instant. One repeated when they went
    // back has two, the earlier first.
    const int count = from_.InstantsOf(source.seconds, instants);
    if (count == 0) {
      why = "the time does not exist in " + from_.name() + " (the clocks were put forward)";
      return false;
    }
    // A reading that happened twice (the clocks put back) is the first one, unless the
    // input has already passed it: then the hour is being repeated.
    instant = instants[0];
    // For example, in a repeated hour a row at 01:50 takes the earlier instant. A later row at
    // 01:05 has an earlier instant before that one, so it takes the second.
    if (count == 2 && has_last_instant_ && instants[0] < last_instant_) {
      instant = instants[1];
    }
  }
  // Absolute times update last_instant_ too, so a later local reading is compared with them.
  has_last_instant_ = true;
  last_instant_ = instant;
  // Adding the program zone's offset at that instant gives the civil seconds of the program's
  // clock.
  clock = instant + to_.OffsetAt(instant);
  return true;
}

bool TickImport::PriceTicks(std::string_view text, std::int32_t& ticks, std::string& why) const {
  if (!PriceInTicks(text, settings_.tick_size, ticks, why)) {
    // Prefixing the price text makes the report name the refused value.
    why = "the price " + std::string(text) + " " + why;
    return false;
  }
  return true;
}

void TickImport::Add(std::int64_t clock, std::int32_t price, std::int32_t volume) {
  // order_ is the reading order across all inputs, used to keep trades of one second in sequence.
  ticks_.push_back(ImportedTick{clock, price, volume, file_index_, order_++});
}

bool TickImport::ReadTime(const std::array<std::string_view, ColumnLayout::kMaxColumns>& fields,
                          SourceTime& time) const {
  const int datetime = layout_.ColumnOf(ColumnRole::kDateTime);
  // A combined date-time column is used in preference to separate date and time columns.
  if (datetime >= 0) {
    return ParseDateTimeField(fields[static_cast<std::size_t>(datetime)], time);
  }
  return ParseDateAndTimeFields(
      fields[static_cast<std::size_t>(layout_.ColumnOf(ColumnRole::kDate))],
      fields[static_cast<std::size_t>(layout_.ColumnOf(ColumnRole::kTime))], time);
}

void TickImport::TakeRow(std::string_view line) {
  std::array<std::string_view, ColumnLayout::kMaxColumns> fields;
  std::size_t count = 0;
  // Rows whose field count differs are refused before they count in summary_.rows.
  if (!SplitFields(line, separator_, fields, count) || count != layout_.size()) {
    Bad("expected " + std::to_string(layout_.size()) + " fields (" + layout_.Describe() + ")");
    return;
  }
  // From here on, a refused row is counted both as a row and as a bad line.
  ++summary_.rows;
  auto field = [&](ColumnRole role) {
    const int column = layout_.ColumnOf(role);
    return column < 0 ? std::string_view() : fields[static_cast<std::size_t>(column)];
  };
  SourceTime source;
  if (!ReadTime(fields, source)) {
    Bad("the time is not in a known layout");
    return;
  }
  std::string why;
  std::int64_t clock = 0;
  if (!ClockTime(source, clock, why)) {
    Bad(why);
    return;
  }
  const bool has_volume = layout_.ColumnOf(ColumnRole::kVolume) >= 0;
  // Without a volume column, each trade gets a volume of 1.
  std::int32_t volume = 1;
  if (has_volume && !ParseWhole(field(ColumnRole::kVolume), volume)) {
    Bad("the volume is not a whole number of at least 0");
    return;
  }
  if (!layout_.bars()) {
    std::int32_t price = 0;
    if (!PriceTicks(field(ColumnRole::kPrice), price, why)) {
      Bad(why);
      return;
    }
    Add(clock, price, volume);
    return;
  }
  std::int32_t open = 0;
  std::int32_t high = 0;
  std::int32_t low = 0;
  std::int32_t close = 0;
  if (!PriceTicks(field(ColumnRole::kOpen), open, why) ||
      !PriceTicks(field(ColumnRole::kHigh), high, why) ||
      !PriceTicks(field(ColumnRole::kLow), low, why) ||
      !PriceTicks(field(ColumnRole::kClose), close, why)) {
    Bad(why);
    return;
  }
  // Requires low <= open <= high and low <= close <= high; a bar outside that is refused whole.
  if (low > high || open < low || open > high || close < low || close > high) {
    Bad("the open and the close are not between the low and the high");
    return;
  }
  // Bars are counted only once all four prices have passed.
  ++summary_.bars;
  // The four trades spread over the bar: at its start and each quarter after, or ending at
  // its time when that is the bar's end.
  const std::int32_t quarter = settings_.bar_seconds / 4;
  // quarter uses integer division. For 60-second bars it is 15, so a start-stamped bar at t yields
  // trades at t, t+15, t+30 and t+45. End-stamped, the first is at t-45 and the last lands on t. A
  // 90-second bar gives a quarter of 22.
  const std::int64_t first = settings_.bar_stamp_end ? clock - 3 * quarter : clock;
  const std::array<BarTick, 4> ticks = TicksOfBar(open, high, low, close, volume, has_volume);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    Add(first + static_cast<std::int64_t>(i) * quarter, ticks[i].price, ticks[i].volume);
  }
}

void TickImport::Finish() {
  // Each trade (second, price, volume) as often as the input that holds it most often.
  std::sort(ticks_.begin(), ticks_.end(), [](const ImportedTick& a, const ImportedTick& b) {
    // Trades with equal time, price and volume become adjacent, in reading order within each
    // group.
    if (a.time != b.time) {
      return a.time < b.time;
    }
    if (a.price != b.price) {
      return a.price < b.price;
    }
    if (a.volume != b.volume) {
      return a.volume < b.volume;
    }
    return a.order < b.order;
  });
  std::vector<ImportedTick> kept;
  kept.reserve(ticks_.size());
  std::size_t begin = 0;
  while (begin < ticks_.size()) {
    std::size_t end = begin + 1;
    while (end < ticks_.size() && ticks_[end].time == ticks_[begin].time &&
           ticks_[end].price == ticks_[begin].price && ticks_[end].volume == ticks_[begin].volume) {
      ++end;
    }
    // The group is in order of reading, so one input's rows stand together.
    std::uint32_t best_file = ticks_[begin].file;
    std::size_t best_count = 0;
    // Finds the input with the longest run in this group, and the strict > gives a tie to the run
    // read first. For example, if input 1 holds a trade three times and input 2 holds it twice,
    // input 1's three are kept and two are counted as repeated.
    for (std::size_t i = begin; i < end;) {
      std::size_t j = i;
      std::size_t count = 0;
      while (j < end && ticks_[j].file == ticks_[i].file) {
        ++j;
        ++count;
      }
      if (count > best_count) {
        best_count = count;
        best_file = ticks_[i].file;
      }
      i = j;
    }
    // Rows of every other input in the group are dropped and counted.
    for (std::size_t i = begin; i < end; ++i) {
      if (ticks_[i].file == best_file) {
        kept.push_back(ticks_[i]);
      } else {
        ++summary_.repeated_rows;
      }
    }
    begin = end;
  }
  // Sorting again by time, then reading order, restores each input's own sequence within a second,
  // which price and volume no longer decide.
  std::sort(kept.begin(), kept.end(), [](const ImportedTick& a, const ImportedTick& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  ticks_ = std::move(kept);
  summary_.days.clear();
  // The trades are sorted by time, so comparing with the last recorded day is enough to list each
  // day once.
  for (const ImportedTick& tick : ticks_) {
    const std::int64_t day = FloorDiv(tick.time, kSecondsPerDay);
    if (summary_.days.empty() || summary_.days.back() != day) {
      summary_.days.push_back(day);
    }
  }
}

void TickImport::AppendLine(const ImportedTick& tick, std::string& out) const {
  // Room for fourteen digits and the terminating null.
  char clock[15];
  FormatCivil(tick.time, clock);
  char line[96];
  // The price is rebuilt from ticks and printed with the item's decimals: 5101 ticks of 0.25 with
  // 2 decimals print 1275.25.
  const int size = std::snprintf(line, sizeof line, "%s,%.*f,%d\n", clock, settings_.decimals,
                                 tick.price * settings_.tick_size, tick.volume);
  out.append(line, static_cast<std::size_t>(size));
}

std::string TickImport::SummaryText() const {
  std::string text;
  text += std::to_string(summary_.days.size()) + (summary_.days.size() == 1 ? " day" : " days");
  if (!summary_.days.empty()) {
    text += " (";
    for (std::size_t i = 0; i < summary_.days.size(); ++i) {
      // With more than ten days, this shows the first eight, " ...", then the last; ten or fewer
      // are all listed.
      if (i == 8 && summary_.days.size() > 10) {
        text += " ...";
        i = summary_.days.size() - 1;
      }
      text += i == 0 ? "" : " ";
      // The first eight characters of the day's civil text are its date.
      text += CivilText(summary_.days[i] * kSecondsPerDay).substr(0, 8);
    }
    text += ")";
  }
  text += ", " + WithThousands(ticks_.size()) + " ticks";
  if (summary_.bars != 0) {
    text += " from " + WithThousands(summary_.bars) + " bars";
  }
  if (!ticks_.empty()) {
    text += ", first " + CivilText(ticks_.front().time) + ", last " +
            CivilText(ticks_.back().time) + " (" + settings_.to_zone + ")";
  }
  text += "\ndropped: " + WithThousands(summary_.bad_lines) + " bad lines, " +
          WithThousands(summary_.repeated_rows) +
          " repeated trades (the same trade in an overlapping input)\n";
  return text;
}

}  // namespace trevik
