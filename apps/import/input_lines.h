#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace trevik {

// The lines of an input file, plain or gzip-compressed (found by its content), read through a
// buffer of fixed size.
class InputLines {
 public:
  static constexpr std::size_t kBufferSize = 1 << 16;

  // Null with the reason when the file cannot be opened.
  static std::unique_ptr<InputLines> Open(const std::string& file, std::string& error);
  ~InputLines();
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

  // The next line without its "\n"; false at the end or on a read error (then error() says
  // why). A line longer than the buffer is an error.
  bool Next(std::string_view& line);
  const std::string& error() const { return error_; }

 private:
  explicit InputLines(void* gz);
  bool Refill();

  void* gz_;  // gzFile
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  std::string error_;
};

}  // namespace trevik
