/*
 * Tests the file version marker. `IsVersionText` accepts only four comma-separated decimal numbers
 * from 0 to 65535, with no leading zeros, signs, blanks or trailing characters. `FindVersionText`
 * scans raw bytes for the marker prefix and returns the first version that is valid and properly
 * ended. `ReadVersionText` applies this to a file and returns an empty text when the file is
 * missing.
 */
#include "base/version_marker.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace trevik {
namespace {

TEST(VersionMarkerTest, VersionTextIsFourDecimalNumbers) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"1,0,0,12", true},   {"0,0,0,0", true},    {"65535,65535,65535,65535", true},
      {"1,0,0", false},     {"1,0,0,0,0", false}, {"1,0,0,65536", false},
      {"1,0,0,012", false}, {"1,0,0,-1", false},  {"1,0,0,+1", false},
      {" 1,0,0,1", false},  {"1,0,,1", false},    {"1,0,0,1,", false},
      {"", false},          {"1.0.0.1", false},   {"1,0,0,1\n", false},
      {"../../x", false},
  };
  // Example: "1,0,0,012" fails on the leading zero, and "1,0,0,65536" fails because the number is
  // above 65535.
  for (const auto& c : cases) {
    EXPECT_EQ(IsVersionText(c.text), c.valid) << c.text;
  }
}

TEST(VersionMarkerTest, FirstValidMarkerInTheBytes) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    const char* version;
  } cases[] = {
      {"\x7f"
       "ELF...TREVIK_FILE_VERSION=1,0,0,12\0rest"s,
       "1,0,0,12"},
      {"#!/bin/sh\n# TREVIK_FILE_VERSION=2,3,4,5\necho\n"s, "2,3,4,5"},
      // The reader's own search text (a bare prefix) is passed over.
      {"TREVIK_FILE_VERSION=\0...TREVIK_FILE_VERSION=1,2,3,4\0"s, "1,2,3,4"},
      {"TREVIK_FILE_VERSION=1,2,3\0"s, ""},
      {"TREVIK_FILE_VERSION=1,2,3,4"s, ""},  // cut off at the end of the file
      {"TREVIK_FILE_VERSION=1,2,3,4,5,6,7,8,9,10,11,12\0"s, ""},
      {"no marker"s, ""},
      {""s, ""},
  };
  // The version must be ended by a NUL or a newline. One that runs to the end of the bytes, or one
  // followed by more fields, yields an empty text.
  for (const auto& c : cases) {
    EXPECT_EQ(FindVersionText(c.bytes), c.version) << c.bytes;
  }
}

TEST(VersionMarkerTest, MissingFileHasTheEmptyVersion) {
  EXPECT_EQ(ReadVersionText("/nonexistent/trevik"), "");
  // mkstemp needs the trailing XXXXXX and rewrites it in place, which `path.data()` allows.
  std::string path = (std::filesystem::temp_directory_path() / "version_marker_XXXXXX").string();
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path, std::ios::binary)
      << std::string(200000, 'x') << "TREVIK_FILE_VERSION=3,1,4,1" << '\0';
  EXPECT_EQ(ReadVersionText(path), "3,1,4,1");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace trevik
