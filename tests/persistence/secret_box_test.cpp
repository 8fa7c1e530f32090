/*
 * Checks SecretBox, which turns a clear text into a stored text beginning with "tvs1:" using a key
 * kept in a file, and turns it back with Open. Each test builds boxes over key paths under a
 * TempFolder made for that test. The cases cover round trips, empty input, stored texts that
 * cannot be opened, creation of a missing key file with private permissions, and key files that
 * must be refused and left untouched. A final test checks how the default key path follows
 * XDG_CONFIG_HOME and HOME.
 */
#include "persistence/secret_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "store_fixture.h"
#include "support/environment_guard.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::FileMode;
using testing::TempFolder;
using testing::WriteFileBytes;

// Each test gets its own fixture, so key_file_ points into a folder no other test has used.
class SecretBoxTest : public ::testing::Test {
 protected:
  TempFolder temp_;
  // Declared after temp_, so temp_ is constructed first and its path is ready when this
  // initializer runs; swapping the two fields would read an unconstructed member.
  fs::path key_file_ = temp_.path() / "config" / "trevik" / "secret.key";
};

TEST_F(SecretBoxTest, ProtectedTextsOpenToTheirClearText) {
  SecretBox box(key_file_);
  // The cases cover a one-byte text, non-ASCII UTF-8, a long text, an embedded NUL (built with an
  // explicit length of 3 so the NUL survives) and a text equal to the version prefix itself.
  for (const std::string& clear :
       {std::string("p"), std::string("Password123!"), std::string("관리자 비밀번호"),
        std::string(1000, 'x'), std::string("a\0b", 3), std::string("tvs1:")}) {
    std::string stored;
    ASSERT_TRUE(box.Protect(clear, stored));
    EXPECT_EQ(stored.rfind("tvs1:", 0), 0U);
    // Only texts longer than the 5-character prefix are searched for: "tvs1:" would match the
    // prefix of every stored text, and a one-letter text such as "p" can turn up in the encoding
    // by chance.
    if (clear.size() > 5) {
      EXPECT_EQ(stored.find(clear), std::string::npos);
    }
    EXPECT_EQ(box.Open(stored), clear);
    std::string again;
    ASSERT_TRUE(box.Protect(clear, again));
    EXPECT_NE(again, stored);                             // a fresh nonce each time
    EXPECT_EQ(SecretBox(key_file_).Open(stored), clear);  // the key persists in its file
  }
}

TEST_F(SecretBoxTest, EmptyStaysEmpty) {
  SecretBox box(key_file_);
  std::string stored = "old";
  // Empty clear text succeeds and overwrites the old output with empty instead of producing a
  // prefixed value.
  EXPECT_TRUE(box.Protect("", stored));
  EXPECT_EQ(stored, "");
  EXPECT_EQ(box.Open(""), "");
  EXPECT_FALSE(fs::exists(key_file_));  // nothing needed a key yet
}

TEST_F(SecretBoxTest, ValuesThatCannotBeOpenedReadAsEmpty) {
  SecretBox box(key_file_);
  std::string stored;
  ASSERT_TRUE(box.Protect("secret", stored));
  std::string flipped = stored;
  // Index 10 lies past the 5-character prefix, inside the encoded body; choosing 'B' when the byte
  // is already 'A' makes sure the byte really changes.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

  // A second box with its own key file seals the same clear text, so the only difference from
  // stored is the key.
  SecretBox other(temp_.path() / "other" / "secret.key");
  std::string foreign;
  ASSERT_TRUE(other.Protect("secret", foreign));

  const std::string cases[] = {
      "secret",                             // a clear text from an older version
      "tvs1:",                              // prefix only
      "tvs1:not base64 at all!!",           // damaged encoding
      "tvs1:AAAA",                          // too short for nonce and tag
      flipped,                              // damaged ciphertext
      stored.substr(0, stored.size() - 4),  // cut short
      "tvs2:" + stored.substr(5),           // unknown version
      foreign,                              // another user's key
  };
  // Every failure reads as an empty string rather than an error, including a clear text left from
  // an older version.
  for (const std::string& text : cases) {
    EXPECT_EQ(box.Open(text), "") << text;
  }
}

TEST_F(SecretBoxTest, MissingKeyFileIsCreatedPrivate) {
  SecretBox box(key_file_);
  // KeyUsable is what brings the key file into being here, since constructing the box alone leaves
  // no file, as EmptyStaysEmpty shows.
  EXPECT_TRUE(box.KeyUsable());
  EXPECT_EQ(FileMode(key_file_), 0600U);
  EXPECT_EQ(FileMode(key_file_.parent_path()), 0700U);
  // A key is exactly 32 bytes; the refusal cases below show that 31 and 33 bytes are rejected.
  EXPECT_EQ(fs::file_size(key_file_), 32U);
  EXPECT_EQ(
      std::distance(fs::directory_iterator(key_file_.parent_path()), fs::directory_iterator()),
      1);  // no temporary file left behind
}

// A key file in a state the box must not use: protecting fails, reading gives empty, and the
// file is left exactly as it was.
struct BadKeyCase {
  const char* label;
  std::string content;
  // Permission bits applied with chmod after writing, and expected unchanged after the box has
  // looked at the file.
  unsigned mode;
  // When true the file is chowned to a different user id, which only root can do.
  bool other_owner;
};

TEST_F(SecretBoxTest, UnusableKeyFilesAreRefusedAndKept) {
  std::string stored;
  ASSERT_TRUE(SecretBox(temp_.path() / "good.key").Protect("secret", stored));
  const std::string good_key = FileBytes(temp_.path() / "good.key");
  const BadKeyCase cases[] = {
      {"empty", "", 0600, false},
      {"short", std::string(31, 'k'), 0600, false},
      {"long", std::string(33, 'k'), 0600, false},
      {"group readable", good_key, 0640, false},
      {"world readable", good_key, 0604, false},
      {"owned by another user", good_key, 0600, true},
  };
  for (const BadKeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.other_owner && !testing::RunningAsRoot()) {
      continue;  // only root can give a file away; covered when the tests run as root
    }
    const fs::path key = temp_.path() / "bad" / "secret.key";
    fs::create_directories(key.parent_path());
    WriteFileBytes(key, c.content);
    // Setting the mode explicitly makes each case's permissions independent of how the file was
    // written.
    ASSERT_EQ(::chmod(key.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(::chown(key.c_str(), 12345, 12345), 0);
    }
    SecretBox box(key);
    std::string out = "old";
    // Refusal clears the output to empty, as the "old" starting value shows, and a value sealed
    // under a good key cannot be opened either.
    EXPECT_FALSE(box.Protect("secret", out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(box.Open(stored), "");
    EXPECT_FALSE(box.KeyUsable());
    // The refused file must survive byte for byte and with its mode, so the box never repairs or
    // replaces a key it will not use.
    EXPECT_EQ(FileBytes(key), c.content);
    EXPECT_EQ(FileMode(key), c.mode);
    // Removed so the next case writes its own content into a fresh file at the same path.
    fs::remove(key);
  }
}

// A link to a working key still counts as unusable: a value sealed under the real key cannot be
// opened through the link.
TEST_F(SecretBoxTest, SymbolicLinkToAKeyIsRefused) {
  std::string stored;
  ASSERT_TRUE(SecretBox(temp_.path() / "real.key").Protect("secret", stored));
  fs::create_directories(key_file_.parent_path());
  fs::create_symlink(temp_.path() / "real.key", key_file_);
  SecretBox box(key_file_);
  EXPECT_EQ(box.Open(stored), "");
  std::string out;
  EXPECT_FALSE(box.Protect("x", out));
}

TEST_F(SecretBoxTest, KeyFolderThatCannotBeMadeMeansNoProtection) {
  // A regular file named config blocks creating config/trevik, so neither the key folder nor the
  // key can be made.
  WriteFileBytes(temp_.path() / "config", "a file where the folder should be");
  SecretBox box(key_file_);
  std::string stored;
  EXPECT_FALSE(box.Protect("secret", stored));
  EXPECT_EQ(stored, "");
  // A box over an empty key path opens nothing.
  EXPECT_EQ(SecretBox(fs::path()).Open("tvs1:AAAA"), "");
}

// Expected paths: an absolute XDG_CONFIG_HOME wins; a relative one is ignored in favour of
// HOME/.config; with neither set the result is an empty path.
TEST(SecretBoxDefaultKeyFile, FollowsTheConfigFolderVariables) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/trevik/secret.key"},
      {nullptr, "/home/u", "/home/u/.config/trevik/secret.key"},
      {"relative", "/home/u", "/home/u/.config/trevik/secret.key"},
      {nullptr, nullptr, ""},
  };
  // Both guards live for one iteration only; a nullptr in the table is passed as nullopt, the case
  // where the variable is absent.
  for (const Case& c : cases) {
    const testing_support::EnvironmentGuard xdg(
        "XDG_CONFIG_HOME", c.xdg == nullptr ? std::nullopt : std::optional<std::string>(c.xdg));
    const testing_support::EnvironmentGuard home(
        "HOME", c.home == nullptr ? std::nullopt : std::optional<std::string>(c.home));
    EXPECT_EQ(SecretBox::DefaultKeyFile(), fs::path(c.expected));
  }
}

}  // namespace
}  // namespace trevik
