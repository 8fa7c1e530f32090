#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/import/column_layout.h"
#include "apps/import/source_time.h"
#include "apps/import/time_zone.h"
#include "base/clock_zone.h"

namespace trevik {

struct ImportSettings {
  double tick_size = 0.0;  // of the item: every price must be a whole number of ticks
  int decimals = 2;        // of the item's prices in the tick file
  // The zone of the input's clock ("" when it already reads the program's clock) and the
  // program's clock zone. Times with an offset or epoch times are instants in any case.
  std::string from_zone;
  std::string to_zone = kProgramClockZone;
  // The input's columns ("" to find them by the header's names or the number of fields).
  std::string columns;
  std::int32_t bar_seconds = 60;  // the length of a bar
  bool bar_stamp_end = false;     // a bar's time is its end (else its start)
};

// One trade of the result, on the program's clock.
struct ImportedTick {
  std::int64_t time;   // civil seconds of the program's clock
  std::int32_t price;  // in ticks
  std::int32_t volume;
  std::uint32_t file;   // which input it came from
  std::uint32_t order;  // its place among all the rows read
};

struct ImportSummary {
  std::uint64_t rows = 0;           // data lines read
  std::uint64_t bad_lines = 0;      // refused, each reported with its line number
  std::uint64_t repeated_rows = 0;  // trades dropped as a repeat of another input's
  std::uint64_t bars = 0;
  std::vector<std::int64_t> days;  // the days of the program's clock that hold trades
};

// Turns market data files (trades or bars, in their own clock) into the trades of a tick file
// on the program's clock, checked against the item's tick grid, sorted by time.
//
// Repeats: two inputs that overlap hold the same trades twice. A trade (second, price,
// volume) is kept as many times as the one input that holds it most often holds it, so the
// overlap is dropped while trades of one input that share a second and a price are all kept,
// in their order.
class TickImport {
 public:
  static constexpr std::size_t kReportedBadLines = 50;

  // Loads the zones and the --columns; false with the reason.
  bool Begin(const ImportSettings& settings, std::string& error);

  // One input, line by line (a line without its "\n").
  void BeginFile(std::string name);
  void AddLine(std::string_view line);
  // False with the reason when the input's columns cannot be known.
  bool EndFile(std::string& error);

  // Sorts the trades by time and drops the repeats.
  void Finish();

  const std::vector<ImportedTick>& ticks() const { return ticks_; }
  const ImportSummary& summary() const { return summary_; }
  // "FILE line N: why", the first kReportedBadLines of them.
  const std::vector<std::string>& bad_lines() const { return bad_lines_; }

  // The tick file's header line and one trade's line ("20060615223000,1275.25,3\n").
  static std::string_view HeaderLine() { return "time,price,volume\n"; }
  void AppendLine(const ImportedTick& tick, std::string& out) const;
  // The summary for standard error: days, trades, first and last time, rows dropped and why.
  std::string SummaryText() const;

 private:
  bool LayoutFromFirstLine(std::string_view line, bool& header, std::string& error);
  void TakeRow(std::string_view line);
  // The time of a row by the layout's time columns.
  bool ReadTime(const std::array<std::string_view, ColumnLayout::kMaxColumns>& fields,
                SourceTime& time) const;
  // The civil seconds of the program's clock of a time of the input.
  bool ClockTime(const SourceTime& source, std::int64_t& clock, std::string& why);
  bool PriceTicks(std::string_view text, std::int32_t& ticks, std::string& why) const;
  void Bad(std::string_view why);
  void Add(std::int64_t clock, std::int32_t price, std::int32_t volume);

  ImportSettings settings_;
  TimeZone from_;
  TimeZone to_;
  bool convert_ = false;
  ColumnLayout given_;  // from --columns
  bool has_given_ = false;

  // The input being read.
  std::string file_name_;
  std::uint32_t file_index_ = 0;
  std::uint64_t line_number_ = 0;
  bool layout_known_ = false;
  std::string layout_error_;
  ColumnLayout layout_;
  char separator_ = ',';
  bool has_last_instant_ = false;
  std::int64_t last_instant_ = 0;  // of the input's previous row, for a doubled hour

  std::uint32_t order_ = 0;
  std::vector<ImportedTick> ticks_;
  ImportSummary summary_;
  std::vector<std::string> bad_lines_;
};

}  // namespace trevik
