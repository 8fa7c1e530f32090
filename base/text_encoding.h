#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trevik {

// Texts are UTF-8 inside the program. The item master file, the run-log file and the CSV
// export are CP949; these helpers convert at those files.
//
// A conversion either converts the whole input or fails: on failure the output is empty and
// the result is false. Input that is not valid in its encoding fails, and so does a character
// that the target encoding cannot represent (nothing is dropped or replaced).
bool Utf8ToCp949(std::string_view utf8, std::string& cp949);
bool Cp949ToUtf8(std::string_view cp949, std::string& utf8);

// True when the text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Length of the longest start of the text that fits into max_bytes without cutting a
// character in two. A malformed byte counts as a character of its own.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t max_bytes);
std::size_t Cp949PrefixLength(std::string_view text, std::size_t max_bytes);

// Length of the longest start of the UTF-8 text whose CP949 form takes at most max_cp949_bytes,
// without cutting a character in two. A character CP949 cannot hold, and a malformed byte,
// counts with its UTF-8 length, so such text is limited as if it were measured in UTF-8.
// The start found never exceeds max_cp949_bytes * 3 / 2 UTF-8 bytes.
std::size_t Utf8PrefixLengthForCp949Width(std::string_view utf8, std::size_t max_cp949_bytes);

// The start of the text returned by the functions above.
std::string_view CutUtf8(std::string_view text, std::size_t max_bytes);
std::string_view CutCp949(std::string_view text, std::size_t max_bytes);
std::string_view CutUtf8ToCp949Width(std::string_view utf8, std::size_t max_cp949_bytes);

// Copies the text into a fixed-width field of field_size bytes, zero-terminated, cut at a
// character boundary (UTF-8). Returns the number of text bytes copied. A field of size 0 is
// left untouched.
std::size_t CopyUtf8ToField(std::string_view text, char* field, std::size_t field_size);

template <std::size_t N>
std::size_t CopyUtf8ToField(std::string_view text, char (&field)[N]) {
  return CopyUtf8ToField(text, field, N);
}

}  // namespace trevik
