#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace trevik {

// The day's run-log file: "<home>/Log/<YYYYMMDD>_<account>.log", CP949 text, each line ended
// by a carriage return and a line feed. It stays open for the day's run.
class RunLogFile {
 public:
  RunLogFile() = default;
  ~RunLogFile() { Close(); }
  RunLogFile(const RunLogFile&) = delete;
  RunLogFile& operator=(const RunLogFile&) = delete;

  static std::filesystem::path PathFor(const std::filesystem::path& home, std::string_view date,
                                       std::string_view account);

  // Opens the file for appending and writes a separator of 78 hyphens first. Its folder is
  // made when it is missing (a home whose "Log" folder was removed keeps its day's file).
  // False when it cannot be opened (the run log then goes on without a file).
  bool Open(const std::filesystem::path& file);
  bool is_open() const { return stream_ != nullptr; }
  // Writes one line given in UTF-8; characters without a CP949 form become '?'.
  void WriteLine(std::string_view utf8_line);
  void Close();

 private:
  void WriteRaw(std::string_view bytes);

  std::FILE* stream_ = nullptr;
};

}  // namespace trevik
