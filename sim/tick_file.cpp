/*
 * Reads trades from lines "time,price[,volume[,bid,ask]]" and turns them into SimTick values with
 * prices in whole ticks. TickLineChecker holds the line rules that both readers share: it skips
 * blank lines and one header, parses the rest and refuses a time that goes back. TickFileReader
 * streams a file through a fixed buffer and hands each line to its checker. ScanTickFile runs that
 * reader once over a whole file to fill a TickFileSummary, and ParseTickText applies the same
 * checker to a text already in memory.
 */
#include "sim/tick_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "sim/civil_time.h"
#include "sim/products.h"

namespace trevik {
namespace {

// Signs are refused before from_chars, which would take a leading '-'; fixed notation makes "1e3"
// fail.
bool ParsePrice(std::string_view text, double& value) {
  if (text.empty() || text.front() == '+' || text.front() == '-') {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  return error == std::errc{} && ptr == end && std::isfinite(value);
}

bool ParseVolume(std::string_view text, std::int32_t& value) {
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && ptr == end && value >= 0;
}

// %g keeps the text short: 0.25 gives "0.25", 5.0 gives "5".
std::string TickSizeText(double tick_size) {
  char size_text[32];
  std::snprintf(size_text, sizeof size_text, "%g", tick_size);
  return size_text;
}

}  // namespace

bool PriceInTicks(std::string_view text, double tick_size, std::int32_t& ticks, std::string& why) {
  double price = 0.0;
  if (!ParsePrice(text, price) || !(price > 0.0)) {
    why = "is not a number above 0";
    return false;
  }
  // Example: "4312.25" with tick size 0.25 gives 17249 ticks, while "4312.30" gives 17249.2,
  // misses the grid and fails. The tolerance grows with the tick count, so the rounding of the
  // division does not refuse a price on the grid.
  const double in_ticks = price / tick_size;
  const double whole = std::round(in_ticks);
  if (whole < 1.0) {
    why = "is not a number above 0";  // less than a tick: no price of the grid
    return false;
  }
  if (std::fabs(in_ticks - whole) > 1e-6 * std::max(1.0, whole) ||
      whole > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    why = "is off the tick grid of " + TickSizeText(tick_size);
    return false;
  }
  ticks = static_cast<std::int32_t>(whole);
  return true;
}

bool ParseTickLine(std::string_view line, double tick_size, SimTick& tick, std::string& why) {
  std::string_view fields[5];
  std::size_t count = 0;
  std::string_view rest = line;
  // At most five fields are kept; a sixth sets count to 6 so the line is refused. The shapes
  // accepted are 2, 3 or 5 fields, since 4 would give a bid without an ask.
  for (;;) {
    const std::size_t comma = rest.find(',');
    if (count == 5) {
      count = 6;
      break;
    }
    fields[count++] = TrimBlanks(rest.substr(0, comma));
    if (comma == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(comma + 1);
  }
  if (count < 2 || count == 4 || count > 5) {
    why = "expected time,price[,volume[,bid,ask]]";
    return false;
  }
  if (!CivilSecondsOf(fields[0], tick.time)) {
    why = "time is not YYYYMMDDHHMMSS";
    return false;
  }
  if (!PriceInTicks(fields[1], tick_size, tick.price, why)) {
    why = "price " + why;
    return false;
  }
  tick.bid = 0;
  tick.ask = 0;
  if (count == 5) {
    if (!PriceInTicks(fields[3], tick_size, tick.bid, why)) {
      why = "bid " + why;
      return false;
    }
    if (!PriceInTicks(fields[4], tick_size, tick.ask, why)) {
      why = "ask " + why;
      return false;
    }
    if (tick.bid > tick.ask) {
      why = "bid is above ask";
      return false;
    }
  }
  // A line without a volume counts as one contract; a volume of 0 is accepted.
  tick.volume = 1;
  if (count >= 3 && !ParseVolume(fields[2], tick.volume)) {
    why = "volume is not a whole number";
    return false;
  }
  return true;
}

TickLineChecker::Result TickLineChecker::Take(std::string_view line, SimTick& tick) {
  ++line_number_;
  // For CRLF files, the '\r' left before each '\n' is dropped.
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  // When plain_.Read takes the line, the general parse and its error text are skipped and only the
  // time order is checked.
  if (plain_.Read(line, tick)) {
    first_content_ = false;  // it starts with a digit: never the header
    return InOrder(tick);
  }
  line = TrimBlanks(line);
  if (line.empty()) {
    return Result::kSkipped;
  }
  // Only the first non-blank line can be a header, and only if it does not start with a digit.
  // Blank lines before it keep that chance open, and a later non-digit line goes to ParseTickLine
  // and fails there.
  const bool header = first_content_ && (line.front() < '0' || line.front() > '9');
  first_content_ = false;
  if (header) {
    return Result::kSkipped;
  }
  std::string why;
  if (!ParseTickLine(line, tick_size_, tick, why)) {
    error_ = "line " + std::to_string(line_number_) + ": " + why;
    return Result::kBad;
  }
  return InOrder(tick);
}

TickLineChecker::Result TickLineChecker::InOrder(const SimTick& tick) {
  // Equal times pass; only a step back fails.
  if (has_previous_ && tick.time < previous_time_) {
    error_ = "line " + std::to_string(line_number_) + ": time is earlier than the line before";
    return Result::kBad;
  }
  has_previous_ = true;
  previous_time_ = tick.time;
  return Result::kTick;
}

std::unique_ptr<TickFileReader> TickFileReader::Open(const std::filesystem::path& file,
                                                     double tick_size, std::string& error,
                                                     std::size_t read_size) {
  error.clear();
  if (!(tick_size > 0.0)) {
    error = file.string() + ": the item has no tick size";
    return nullptr;
  }
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    error = "cannot read the tick file " + file.string();
    return nullptr;
  }
  // The file is read once from start to end.
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  // read_size, the most bytes one read call asks for, is clamped to [1, kBufferSize].
  return std::unique_ptr<TickFileReader>(new TickFileReader(
      descriptor, file, tick_size, std::clamp<std::size_t>(read_size, 1, kBufferSize)));
}

TickFileReader::TickFileReader(int descriptor, std::filesystem::path file, double tick_size,
                               std::size_t read_size)
    : descriptor_(descriptor),
      file_(std::move(file)),
      checker_(tick_size),
      read_size_(read_size),
      buffer_(new char[kBufferSize]) {}

TickFileReader::~TickFileReader() {
  ::close(descriptor_);
}

void TickFileReader::Fail(const std::string& why) {
  failed_ = true;
  error_ = file_.string() + ": " + why;
}

bool TickFileReader::Refill() {
  if (at_end_) {
    return false;
  }
  // Moves the unread tail to the front. Next calls this only when the tail holds no '\n', so a
  // full buffer means a line longer than kBufferSize; the number is one ahead because the checker
  // has not counted that line yet.
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  if (end_ == kBufferSize) {
    Fail("line " + std::to_string(checker_.line_number() + 1) + ": the line is too long");
    return false;
  }
  for (;;) {
    const ssize_t got =
        ::read(descriptor_, buffer_.get() + end_, std::min(kBufferSize - end_, read_size_));
    // A read cut short by a signal is retried.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      Fail(std::string("cannot read: ") + std::strerror(errno));
      return false;
    }
    // True while bytes remain, so Next still takes an unterminated last line.
    if (got == 0) {
      at_end_ = true;
      return end_ > 0;
    }
    end_ += static_cast<std::size_t>(got);
    return true;
  }
}

bool TickFileReader::Next(SimTick& tick) {
  while (!failed_) {
    const char* start = buffer_.get() + begin_;
    const void* newline = std::memchr(start, '\n', end_ - begin_);
    std::string_view line;
    if (newline != nullptr) {
      const char* stop = static_cast<const char*>(newline);
      line = std::string_view(start, static_cast<std::size_t>(stop - start));
      // The view points into buffer_ and is used up before the next Refill moves the bytes.
      begin_ += line.size() + 1;
    } else if (at_end_) {
      if (begin_ == end_) {
        return false;
      }
      line = std::string_view(start, end_ - begin_);  // the last line needs no "\n"
      begin_ = end_;
    } else {
      if (!Refill()) {
        return false;
      }
      continue;
    }
    // A skipped line loops on; a bad line sets the reader's error and stops it for good.
    switch (checker_.Take(line, tick)) {
      case TickLineChecker::Result::kTick:
        return true;
      case TickLineChecker::Result::kSkipped:
        break;
      case TickLineChecker::Result::kBad:
        Fail(checker_.error());
        return false;
    }
  }
  return false;
}

bool ScanTickFile(const std::filesystem::path& file, double tick_size, TickFileSummary& summary,
                  std::string& error) {
  summary = TickFileSummary{};
  const std::unique_ptr<TickFileReader> reader = TickFileReader::Open(file, tick_size, error);
  if (!reader) {
    return false;
  }
  SimTick tick{};
  while (reader->Next(tick)) {
    if (summary.trades == 0) {
      summary.first = tick;
      summary.first_time = tick.time;
    }
    summary.last_time = tick.time;
    ++summary.trades;
  }
  // Next returns false both at the end and on failure; only a non-empty error tells the two apart.
  if (!reader->error().empty()) {
    error = reader->error();
    return false;
  }
  if (summary.trades == 0) {
    error = file.string() + ": the tick file holds no trade";
    return false;
  }
  return true;
}

bool ParseTickText(std::string_view text, double tick_size, std::vector<SimTick>& ticks,
                   std::string& error) {
  // Cleared first and again on failure, so the caller never gets a partial list.
  ticks.clear();
  error.clear();
  if (!(tick_size > 0.0)) {
    error = "the item has no tick size";
    return false;
  }
  TickLineChecker checker(tick_size);
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    SimTick tick{};
    const TickLineChecker::Result result = checker.Take(line, tick);
    if (result == TickLineChecker::Result::kBad) {
      error = checker.error();
      ticks.clear();
      return false;
    }
    if (result == TickLineChecker::Result::kTick) {
      ticks.push_back(tick);
    }
  }
  if (ticks.empty()) {
    error = "the tick file holds no trade";
    return false;
  }
  return true;
}

}  // namespace trevik
