#pragma once

// A comma-separated text file for spreadsheets: CP949 text, fields separated by ",", a field
// holding a comma or a double quote enclosed in double quotes with its quotes doubled, every
// row ended by CR LF.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

class CCSVFile {
 public:
  // Creates the file, or empties it when it exists. is_open() tells whether that worked and
  // error() gives the system's reason when it did not.
  explicit CCSVFile(const std::filesystem::path& path);
  ~CCSVFile();
  CCSVFile(const CCSVFile&) = delete;
  CCSVFile& operator=(const CCSVFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }

  // Writes one row of UTF-8 fields in CP949. False when the file is not open, a field holds a
  // character CP949 cannot represent (nothing of the row is written), or the write failed.
  bool WriteRow(const std::vector<std::string>& fields);

  // Flushes and closes; false when a write or the close failed. Called by the destructor too.
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  std::string error_;
  bool failed_ = false;
};

// One row as it is written, before the conversion to CP949 and without the line break.
std::string CsvRowText(const std::vector<std::string>& fields);

}  // namespace trevik
