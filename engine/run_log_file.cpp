#include "engine/run_log_file.h"

#include <string>
#include <system_error>

#include "base/text_encoding.h"

namespace trevik {

std::filesystem::path RunLogFile::PathFor(const std::filesystem::path& home, std::string_view date,
                                          std::string_view account) {
  std::string name(date);
  name += '_';
  name += account;
  name += ".log";
  return home / "Log" / name;
}

bool RunLogFile::Open(const std::filesystem::path& file) {
  if (stream_ != nullptr) {
    return true;
  }
  std::error_code ignored;  // a folder that cannot be made shows as a file that cannot open
  std::filesystem::create_directories(file.parent_path(), ignored);
  stream_ = std::fopen(file.c_str(), "ab");
  if (stream_ == nullptr) {
    return false;
  }
  WriteRaw(std::string(78, '-') + "\r\n");
  return true;
}

void RunLogFile::WriteLine(std::string_view utf8_line) {
  if (stream_ == nullptr) {
    return;
  }
  std::string line;
  if (!Utf8ToCp949(utf8_line, line)) {
    // Keep what can be kept: replace every byte that is not plain ASCII.
    line.assign(utf8_line);
    for (char& c : line) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        c = '?';
      }
    }
  }
  line += "\r\n";
  WriteRaw(line);
}

void RunLogFile::WriteRaw(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream_);
  std::fflush(stream_);
}

void RunLogFile::Close() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
}

}  // namespace trevik
