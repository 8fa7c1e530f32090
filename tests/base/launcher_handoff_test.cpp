#include "base/launcher_handoff.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/release_manifest.h"
#include "base/release_signature.h"

namespace trevik {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A key pair, and a folder holding an installed launcher, a waiting one, and the signed
// release manifest it was accepted with.
class LauncherHandoffTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    crypto_sign_keypair(public_key_, secret_key_);
    public_hex_ = HexText(public_key_, sizeof public_key_);
    std::string pattern = (std::filesystem::temp_directory_path() / "handoff_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    launcher_ = folder_ + "/trevik_launcher";
    waiting_ = launcher_ + ".tmp";
    WriteFile(launcher_, "#!/bin/sh\necho old >> \"$(dirname \"$0\")/started\"\n");
    ASSERT_EQ(chmod(launcher_.c_str(), 0755), 0);
    WriteFile(waiting_,
              "#!/bin/sh\n# TREVIK_FILE_VERSION=1,0,0,4\necho new \"$@\" >> \"$(dirname "
              "\"$0\")/started\"\n");
    ASSERT_EQ(chmod(waiting_.c_str(), 0755), 0);
    Sign("trevik_launcher", "1,0,0,4", secret_key_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The release manifest kept beside the installation, describing the waiting file under
  // `name` with `version`, signed with `secret_key`.
  void Sign(const std::string& name, const std::string& version, const unsigned char* secret_key) {
    ReleaseManifest manifest;
    manifest.sequence = 1;
    manifest.version = version;
    ManifestFile entry;
    std::string error_text;
    ASSERT_TRUE(DescribeFile(waiting_, name, entry, error_text)) << error_text;
    manifest.files.push_back(entry);
    const std::string text = ReleaseManifestText(manifest);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()),
                         text.size(), secret_key);
    WriteFile(folder_ + "/release.txt", text);
    WriteFile(folder_ + "/release.txt.sig", HexText(signature, sizeof signature) + "\n");
  }

  std::string WaitForStart() const {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string started = ReadFile(folder_ + "/started");
      if (!started.empty() && started.back() == '\n') {
        return started;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
  std::string public_hex_;
  std::string folder_;
  std::string launcher_;
  std::string waiting_;
};

TEST(HandoffFirstFieldTest, FirstFieldOfTheFirstArgument) {
  const struct {
    std::vector<const char*> argv;
    const char* field;
  } cases[] = {
      {{"trevik"}, "norun"},
      {{"trevik", ""}, "norun"},
      {{"trevik", "norun"}, "norun"},
      {{"trevik", "trevik_launcher"}, "trevik_launcher"},
      {{"trevik", "trevik_launcher|x|y"}, "trevik_launcher"},
      {{"trevik", "|trevik_launcher"}, "norun"},
      {{"trevik", "a b", "c"}, "a b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HandoffFirstField(static_cast<int>(c.argv.size()), c.argv.data()), c.field)
        << (c.argv.size() > 1 ? c.argv[1] : "(none)");
  }
}

TEST_F(LauncherHandoffTest, VerifiedLauncherIsSwappedInWithOneRenameAndStarted) {
  struct stat before {};
  ASSERT_EQ(stat(waiting_.c_str(), &before), 0);
  const HandoffResult result = RunLauncherHandoff("trevik_launcher", folder_, kLauncherBaseName,
                                                  public_hex_, {"--home", "/data/home"});
  ASSERT_EQ(result.action, HandoffAction::kLauncherStarted) << result.message;
  EXPECT_EQ(WaitForStart(), "new --home /data/home\n")
      << "the new launcher runs with the home folder passed on";
  struct stat after {};
  ASSERT_EQ(stat(launcher_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the waiting file itself was renamed";
  EXPECT_EQ(after.st_mode & 07777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(waiting_));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/release.txt")) << "the manifest stays";
}

TEST_F(LauncherHandoffTest, NormalStartTouchesNothing) {
  for (const char* field : {"norun", ""}) {
    EXPECT_EQ(RunLauncherHandoff(field, folder_, kLauncherBaseName, public_hex_).action,
              HandoffAction::kNormalStart);
  }
  EXPECT_TRUE(std::filesystem::exists(waiting_));
}

TEST_F(LauncherHandoffTest, RefusesOtherNamesAndUnverifiedFiles) {
  unsigned char other_public[crypto_sign_PUBLICKEYBYTES];
  unsigned char other_secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(other_public, other_secret);
  const struct {
    const char* what;
    std::string field;
    std::function<void(LauncherHandoffTest&)> change;
    std::string key;
  } cases[] = {
      {"another program", "trevik", nullptr, ""},
      {"a path", "../trevik_launcher", nullptr, ""},
      {"a path inside", "sub/trevik_launcher", nullptr, ""},
      {"an absolute path", "/bin/sh", nullptr, ""},
      {"no waiting file", "trevik_launcher",
       [](LauncherHandoffTest& t) { std::filesystem::remove(t.waiting_); }, ""},
      {"no manifest signature", "trevik_launcher",
       [](LauncherHandoffTest& t) { std::filesystem::remove(t.folder_ + "/release.txt.sig"); }, ""},
      {"no manifest", "trevik_launcher",
       [](LauncherHandoffTest& t) { std::filesystem::remove(t.folder_ + "/release.txt"); }, ""},
      {"changed after download", "trevik_launcher",
       [](LauncherHandoffTest& t) { std::ofstream(t.waiting_, std::ios::app) << "rm -rf ~\n"; },
       ""},
      {"signed by another key", "trevik_launcher",
       [&](LauncherHandoffTest& t) { t.Sign("trevik_launcher", "1,0,0,4", other_secret); }, ""},
      {"manifest of another program", "trevik_launcher",
       [](LauncherHandoffTest& t) { t.Sign("trevik", "1,0,0,4", t.secret_key_); }, ""},
      {"another version than the manifest's", "trevik_launcher",
       [](LauncherHandoffTest& t) { t.Sign("trevik_launcher", "1,0,0,5", t.secret_key_); }, ""},
      {"no release key built in", "trevik_launcher", nullptr, "-"},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    if (c.change) {
      c.change(*this);
    }
    const std::string launcher_before = ReadFile(launcher_);
    const HandoffResult result = RunLauncherHandoff(c.field, folder_, kLauncherBaseName,
                                                    c.key == "-" ? std::string() : public_hex_);
    EXPECT_EQ(result.action, HandoffAction::kRefused) << c.what;
    EXPECT_FALSE(result.message.empty()) << c.what;
    EXPECT_EQ(ReadFile(launcher_), launcher_before) << c.what;
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/started")) << c.what;
  }
}

TEST_F(LauncherHandoffTest, LauncherThatCannotStartIsAFailure) {
  ASSERT_EQ(chmod(waiting_.c_str(), 0644), 0);
  const HandoffResult result =
      RunLauncherHandoff("trevik_launcher", folder_, kLauncherBaseName, public_hex_);
  EXPECT_EQ(result.action, HandoffAction::kFailed);
  EXPECT_NE(result.message.find("cannot start"), std::string::npos) << result.message;
}

}  // namespace
}  // namespace trevik
