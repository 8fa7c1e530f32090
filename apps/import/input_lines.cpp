/*
 * Reads a file line by line through a fixed buffer, with zlib handling plain and gzip input alike.
 * Next hands out views into the buffer, and the following call may move the buffer's contents, so
 * a line is valid only until then. Refill slides the unread tail to the front before reading more.
 */
#include "apps/import/input_lines.h"

#include <zlib.h>

#include <cstring>

namespace trevik {

// Also sets zlib's own read buffer to 128 KiB, which must happen before the first read.
std::unique_ptr<InputLines> InputLines::Open(const std::string& file, std::string& error) {
  // gzopen reads a file that is not compressed as it is.
  gzFile gz = ::gzopen(file.c_str(), "rb");
  if (gz == nullptr) {
    error = "cannot open " + file;
    return nullptr;
  }
  ::gzbuffer(gz, 1 << 17);
  return std::unique_ptr<InputLines>(new InputLines(gz));
}

InputLines::InputLines(void* gz) : gz_(gz), buffer_(new char[kBufferSize]) {}

InputLines::~InputLines() {
  ::gzclose(static_cast<gzFile>(gz_));
}

bool InputLines::Refill() {
  // Keeping the partial line at the front lets it grow with the next read. If it already fills the
  // whole buffer, no newline can ever fit, hence the error.
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  if (end_ == kBufferSize) {
    error_ = "a line is longer than " + std::to_string(kBufferSize) + " bytes";
    return false;
  }
  const int got = ::gzread(static_cast<gzFile>(gz_), buffer_.get() + end_,
                           static_cast<unsigned>(kBufferSize - end_));
  if (got < 0) {
    int code = 0;
    error_ = std::string("cannot read: ") + ::gzerror(static_cast<gzFile>(gz_), &code);
    return false;
  }
  // Zero bytes means end of file. Next then returns the unterminated tail once.
  if (got == 0) {
    at_end_ = true;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

bool InputLines::Next(std::string_view& line) {
  for (;;) {
    // An error is sticky: every later call fails the same way.
    if (!error_.empty()) {
      return false;
    }
    const char* start = buffer_.get() + begin_;
    const void* newline = std::memchr(start, '\n', end_ - begin_);
    if (newline != nullptr) {
      line = std::string_view(start,
                              static_cast<std::size_t>(static_cast<const char*>(newline) - start));
      begin_ += line.size() + 1;
      return true;
    }
    if (at_end_) {
      if (begin_ == end_) {
        return false;
      }
      line = std::string_view(start, end_ - begin_);
      begin_ = end_;
      return true;
    }
    if (!Refill()) {
      return false;
    }
  }
}

}  // namespace trevik
