#include "base/home_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "persistence/unprivileged_check.h"

namespace trevik {
namespace {

TEST(HomeFolderTest, ResolvesInOrderOfPrecedence) {
  const struct {
    const char* option;
    HomeEnvironment env;
    const char* expected;
  } cases[] = {
      {"/opt/given", {"/env/trevik", "/xdg", "/home/u"}, "/opt/given"},
      {"", {"/env/trevik", "/xdg", "/home/u"}, "/env/trevik"},
      {"", {"", "/xdg", "/home/u"}, "/xdg/trevik"},
      {"", {"", "/xdg/", "/home/u"}, "/xdg/trevik"},
      {"", {"", "relative/xdg", "/home/u"}, "/home/u/.local/share/trevik"},
      {"", {"", "", "/home/u"}, "/home/u/.local/share/trevik"},
      {"", {"", "", "/"}, "/.local/share/trevik"},
      {"", {"", "", ""}, ""},
      {"here", {"", "", ""}, "here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveHomeFolder(c.option, c.env), c.expected)
        << "option '" << c.option << "' env '" << c.env.trevik_home << "' '" << c.env.xdg_data_home
        << "' '" << c.env.user_home << "'";
  }
}

TEST(HomeFolderTest, SubfoldersAreDataBaseAndLog) {
  const HomeFolders folders = HomeFoldersOf("/data/trevik/");
  EXPECT_EQ(folders.root, "/data/trevik/");
  EXPECT_EQ(folders.database, "/data/trevik/DataBase");
  EXPECT_EQ(folders.log, "/data/trevik/Log");
}

// Sets environment variables for one test and puts the previous values back.
class ScopedEnvironment {
 public:
  void Set(const char* name, const char* value) {
    const char* previous = std::getenv(name);
    saved_.push_back({name, previous ? std::optional<std::string>(previous) : std::nullopt});
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HomeFolderTest, ReadsTheProcessEnvironment) {
  ScopedEnvironment environment;
  environment.Set("TREVIK_HOME", "/t");
  environment.Set("XDG_DATA_HOME", "/x");
  environment.Set("HOME", "/h");
  HomeEnvironment env = ReadHomeEnvironment();
  EXPECT_EQ(env.trevik_home, "/t");
  EXPECT_EQ(env.xdg_data_home, "/x");
  EXPECT_EQ(env.user_home, "/h");

  environment.Set("TREVIK_HOME", nullptr);
  environment.Set("XDG_DATA_HOME", nullptr);
  environment.Set("HOME", nullptr);
  env = ReadHomeEnvironment();
  EXPECT_EQ(env.trevik_home, "");
  EXPECT_EQ(env.xdg_data_home, "");
  EXPECT_FALSE(env.user_home.empty()) << "the password database gives the user's home";
}

class HomeFolderCreateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "home_folder_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
  }
  void TearDown() override {
    std::filesystem::permissions(base_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(base_);
  }

  std::string PathOf(const std::string& relative) const { return (base_ / relative).string(); }
  static mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  }
  static void WriteFile(const std::string& path) { std::ofstream(path) << "x"; }

  std::filesystem::path base_;
};

TEST_F(HomeFolderCreateTest, CreatesEveryMissingFolderPrivate) {
  const HomeFolders folders = HomeFoldersOf(PathOf("a/b/trevik"));
  std::string error = "left over";
  ASSERT_TRUE(CreateHomeFolders(folders, error)) << error;
  EXPECT_EQ(error, "");
  for (const std::string& folder :
       {PathOf("a"), PathOf("a/b"), folders.root, folders.database, folders.log}) {
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  }
  // A second start finds everything in place.
  EXPECT_TRUE(CreateHomeFolders(folders, error)) << error;
}

TEST_F(HomeFolderCreateTest, ExistingFoldersKeepTheirMode) {
  ASSERT_EQ(mkdir(PathOf("home").c_str(), 0755), 0);
  ASSERT_EQ(chmod(PathOf("home").c_str(), 0755), 0);
  std::string error;
  ASSERT_TRUE(CreateHomeFolders(HomeFoldersOf(PathOf("home")), error)) << error;
  EXPECT_EQ(ModeOf(PathOf("home")), 0755u);
  EXPECT_EQ(ModeOf(PathOf("home/Log")), 0700u);
}

TEST_F(HomeFolderCreateTest, RepeatedAndTrailingSlashesAreAccepted) {
  std::string error;
  ASSERT_TRUE(CreateFolderPath(PathOf("x//y///z/"), error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("x/y/z")));
}

TEST_F(HomeFolderCreateTest, FileInTheWayFails) {
  WriteFile(PathOf("plain"));
  ASSERT_EQ(mkdir(PathOf("home").c_str(), 0700), 0);
  WriteFile(PathOf("home/DataBase"));
  const struct {
    std::string root;
    std::string named_in_error;
  } cases[] = {
      {PathOf("plain"), PathOf("plain")},
      {PathOf("plain/trevik"), PathOf("plain")},
      {PathOf("home"), PathOf("home/DataBase")},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(CreateHomeFolders(HomeFoldersOf(c.root), error)) << c.root;
    EXPECT_NE(error.find(c.named_in_error), std::string::npos) << error;
  }
}

TEST_F(HomeFolderCreateTest, NoHomeFolderFails) {
  std::string error;
  EXPECT_FALSE(CreateHomeFolders(HomeFoldersOf(""), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(CreateFolderPath("", error));
  EXPECT_FALSE(error.empty());
}

void ReadOnlyParentCheck(const std::filesystem::path& temp) {
  const std::string locked = (temp / "locked").string();
  ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
  const std::string root = locked + "/trevik";
  std::string error;
  EXPECT_FALSE(CreateHomeFolders(HomeFoldersOf(root), error));
  EXPECT_NE(error.find(root), std::string::npos) << error;
  EXPECT_NE(error.find("ermission"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(HomeFolderPermissions, ReadOnlyParentFails) {
  // Runs for root too: the check then runs as nobody.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(testing::RunUnprivilegedCheck(ReadOnlyParentCheck),
              ::testing::ExitedWithCode(testing::kCheckPassed), "");
}

}  // namespace
}  // namespace trevik
