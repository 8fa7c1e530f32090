#include "base/atomic_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace trevik {
namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Only the files the test put there: no temporary file is ever left behind.
  int FilesIn(const std::filesystem::path& folder) const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
      ++count;
    }
    return count;
  }

  std::filesystem::path folder_;
};

TEST_F(AtomicFileTest, ReplacesTheFileWholeWithItsMode) {
  const std::filesystem::path file = folder_ / "state.txt";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(file, "first\n", {}, error)) << error;
  ASSERT_TRUE(WriteFileAtomically(file, "second\n", {.mode = 0644}, error)) << error;
  EXPECT_EQ(Read(file), "second\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(FilesIn(folder_), 1);
}

TEST_F(AtomicFileTest, MakesTheFolderOnlyWhenAsked) {
  const std::filesystem::path file = folder_ / "sim" / "state.txt";
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(file, "x", {}, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  error.clear();
  ASSERT_TRUE(WriteFileAtomically(file, "x", {.flush = false, .make_folder = true}, error))
      << error;
  EXPECT_EQ(Read(file), "x");
}

TEST_F(AtomicFileTest, AFailedRenameKeepsTheOldContentsAndLeavesNoTemporaryFile) {
  // A folder in the file's place cannot be replaced by a file.
  const std::filesystem::path file = folder_ / "taken";
  std::filesystem::create_directory(file);
  std::filesystem::create_directory(file / "inside");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(file, "new", {}, error));
  EXPECT_NE(error.find("cannot write " + file.string()), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(FilesIn(folder_), 1);
}

TEST_F(AtomicFileTest, FlushesTheFolderOfAFile) {
  EXPECT_TRUE(SyncFolderOf(folder_ / "any"));
  EXPECT_FALSE(SyncFolderOf(folder_ / "missing" / "any"));
}

}  // namespace
}  // namespace trevik
