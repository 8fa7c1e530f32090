/*
 * Writes spreadsheet rows. Fields are joined by commas, quoted when needed, converted from UTF-8
 * to CP949 and ended with CR LF. failed_ stays set once a conversion, write or flush fails, and
 * Close reports it.
 */
#include "persistence/csv_file.h"

#include <cerrno>
#include <cstring>

#include "base/text_encoding.h"

namespace trevik {

namespace {

bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"") != std::string_view::npos;
}

// Example: the field a"b,c is written as "a""b,c", with the inner quote doubled and the whole
// field wrapped.
void AppendField(std::string_view field, std::string& out) {
  if (!NeedsQuotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') {
      out.push_back('"');
    }
    out.push_back(c);
  }
  out.push_back('"');
}

std::string SystemError(const std::filesystem::path& path, int code) {
  return path.string() + ": " + std::strerror(code);
}

}  // namespace

std::string CsvRowText(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      row.push_back(',');
    }
    AppendField(fields[i], row);
  }
  return row;
}

CCSVFile::CCSVFile(const std::filesystem::path& path) {
  // errno is cleared so that a failing fopen which sets none reports EIO rather than a stale code.
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error_ = SystemError(path, errno != 0 ? errno : EIO);
  }
}

CCSVFile::~CCSVFile() {
  Close();
}

bool CCSVFile::WriteRow(const std::vector<std::string>& fields) {
  if (file_ == nullptr) {
    return false;
  }
  std::string cp949;
  // The whole row is converted before anything is written, so a character CP949 cannot hold leaves
  // none of that row in the file.
  if (!Utf8ToCp949(CsvRowText(fields), cp949)) {
    error_ = "CP949로 쓸 수 없는 글자가 있습니다.";
    failed_ = true;
    return false;
  }
  cp949.append("\r\n");
  errno = 0;
  if (std::fwrite(cp949.data(), 1, cp949.size(), file_) != cp949.size()) {
    error_ = std::strerror(errno != 0 ? errno : EIO);
    failed_ = true;
    return false;
  }
  return true;
}

bool CCSVFile::Close() {
  if (file_ == nullptr) {
    return !failed_ && error_.empty();
  }
  errno = 0;
  const bool flushed = std::fflush(file_) == 0;
  // errno is taken right after fflush, before fclose can change it.
  const int flush_error = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) {
    error_ = std::strerror(flush_error != 0 ? flush_error : EIO);
    failed_ = true;
  }
  return !failed_;
}

}  // namespace trevik
