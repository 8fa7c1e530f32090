#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/tick.h"
#include "sim/ticks/plain_tick_line.h"

namespace trevik {

// A tick file: one trade a line, `time,price[,volume[,bid,ask]]`, time as YYYYMMDDHHMMSS of
// the local clock, bid and ask the best quotes when the trade was made. The first line may be a
// header (a first field that does not start with a digit); blank lines are ignored; a line may
// end in "\r\n". The volume defaults to 1; without quotes, bid and ask are 0.
//
// Refused, with the line number (counted from 1) in the error: a time that is not a real
// 14-digit date and time, a time earlier than the line before, a price that is not a number
// above 0 or not a whole number of ticks, a volume that is not a whole number of at least 0,
// a bid or ask that is not a price on the grid or a bid above the ask, a wrong number of
// fields. An empty file (no trade) is refused too.

// A price text (digits with an optional fraction) as a whole number of ticks; false with what
// is wrong with it ("is not a number above 0", "is off the tick grid of 0.25").
bool PriceInTicks(std::string_view text, double tick_size, std::int32_t& ticks, std::string& why);

// One data line (blanks around it already removed) into a tick; false with the reason.
bool ParseTickLine(std::string_view line, double tick_size, SimTick& tick, std::string& why);

// The rules that span lines: the header, blank lines, the line numbers, times in order.
class TickLineChecker {
 public:
  enum class Result { kTick, kSkipped, kBad };

  explicit TickLineChecker(double tick_size) : tick_size_(tick_size), plain_(tick_size) {}

  // One line as it stands in the file (without its "\n").
  Result Take(std::string_view line, SimTick& tick);
  // "line N: why" after kBad.
  const std::string& error() const { return error_; }
  std::uint64_t line_number() const { return line_number_; }

 private:
  // The line's time against the line before; kBad with the error when it is earlier.
  Result InOrder(const SimTick& tick);

  double tick_size_;
  PlainTickLine plain_;  // most lines; the others get the full reading
  std::uint64_t line_number_ = 0;
  bool first_content_ = true;
  bool has_previous_ = false;
  std::int64_t previous_time_ = 0;
  std::string error_;
};

// Reads a tick file trade by trade through a buffer of fixed size: memory does not grow with
// the file.
class TickFileReader {
 public:
  static constexpr std::size_t kBufferSize = 1 << 18;  // the longest line it reads
  // What a reader that does much between its trades asks of the file at a time: the lines
  // it reads next are still in the processor's cache, and the copy does not push out the
  // caller's own data.
  static constexpr std::size_t kSmallReads = 1 << 14;

  // Null with the reason when the file cannot be opened or the item has no tick size. Each
  // read asks for at most `read_size` bytes (at most kBufferSize).
  static std::unique_ptr<TickFileReader> Open(const std::filesystem::path& file, double tick_size,
                                              std::string& error,
                                              std::size_t read_size = kBufferSize);
  ~TickFileReader();
  TickFileReader(const TickFileReader&) = delete;
  TickFileReader& operator=(const TickFileReader&) = delete;

  // The next trade; false at the end of the file or at a bad line (then error() is set).
  bool Next(SimTick& tick);
  // "FILE: line N: why", or "" when the file was read to its end without fault.
  const std::string& error() const { return error_; }

 private:
  TickFileReader(int descriptor, std::filesystem::path file, double tick_size,
                 std::size_t read_size);
  // Moves the unread rest to the front and reads more; false at the end of the file.
  bool Refill();
  void Fail(const std::string& why);

  int descriptor_;
  std::filesystem::path file_;
  TickLineChecker checker_;
  std::size_t read_size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last byte read
  bool at_end_ = false;    // the file has no more bytes
  bool failed_ = false;
  std::string error_;
};

// Reads the whole file as a stream, checking every line; false with "FILE: line N: why".
bool ScanTickFile(const std::filesystem::path& file, double tick_size, TickFileSummary& summary,
                  std::string& error);

// A tick text already in memory (tests, small texts).
bool ParseTickText(std::string_view text, double tick_size, std::vector<SimTick>& ticks,
                   std::string& error);

}  // namespace trevik
