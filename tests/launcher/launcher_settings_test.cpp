/*
 * Tests LoadLauncherSettings, which reads launcher.conf from a home folder and then applies
 * environment values over it. Each test writes the file into a fresh temporary folder, with a
 * chosen file mode, and checks the resulting fields, the notes and the error text. The cases cover
 * the defaults, the file-then-environment order, values refused with their line or key, and a
 * password taken from the file only while the file is private.
 */
#include "launcher/core/launcher_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/launcher/temp_folder.h"

namespace trevik {
namespace {

class LauncherSettingsTest : public testing::Test {
 protected:
  // A new temporary home for each test, so no launcher.conf is carried over from another test.
  void SetUp() override {
    home_ = testing_support::MakeTempFolder("launcher_settings");
    ASSERT_FALSE(home_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  // The file private to its owner, as the README asks (chmod 600), unless a mode is given.
  void WriteConfig(const std::string& text, mode_t mode = 0600) {
    // Always the same path, so a later WriteConfig replaces the file of the case before it.
    const std::string path = home_ + "/launcher.conf";
    // Truncates first, so an empty text leaves an empty file and no values from the previous case.
    std::ofstream(path, std::ios::trunc) << text;
    // The mode is set after writing, so each case fixes its own mode whatever the old file had.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  std::string home_;
};

// No launcher.conf and no environment: the load succeeds with no server, port 21, passive UTF-8
// transfers, no TLS, and the simulated terminal under the home folder.
TEST_F(LauncherSettingsTest, DefaultsHoldNoServer) {
  LauncherSettings settings;
  std::string error_text;
  ASSERT_TRUE(LoadLauncherSettings(home_, {}, settings, error_text)) << error_text;
  EXPECT_TRUE(settings.server.host.empty());
  EXPECT_TRUE(settings.server.user.empty());
  EXPECT_TRUE(settings.server.password.empty());
  EXPECT_EQ(settings.server.port, 21);
  EXPECT_TRUE(settings.server.passive);
  EXPECT_TRUE(settings.server.utf8);
  EXPECT_FALSE(settings.server.use_tls);
  EXPECT_EQ(settings.remote_folder, "/www/morab/solution/");
  EXPECT_EQ(settings.control_file, home_ + "/sim/QXOpenApiW.ocx");
  EXPECT_TRUE(settings.simulated_terminal);
  EXPECT_EQ(settings.home_folder, home_);
}

// The host and the folder from the environment win over the file; every other value comes from the
// file.
TEST_F(LauncherSettingsTest, FileThenEnvironment) {
  WriteConfig(
      "# update server\n"
      "update_host = ftp.example.test\n"
      "update_user=trader\n"
      "update_password=pa=ss word\n"
      "update_port=2121\n"
      "update_tls=1\n"
      "update_ca_file=/etc/trevik/update-ca.pem\n"
      "stall_timeout=5\n"
      "update_deadline=120\n"
      "terminal_control_file=/opt/terminal/control.ocx\n");
  LauncherSettings settings;
  std::string error_text;
  ASSERT_TRUE(LoadLauncherSettings(
      home_, {{"TREVIK_UPDATE_HOST", "127.0.0.1"}, {"TREVIK_UPDATE_FOLDER", "/updates/"}}, settings,
      error_text))
      << error_text;
  EXPECT_EQ(settings.server.host, "127.0.0.1");
  EXPECT_EQ(settings.server.user, "trader");
  // Only the first '=' splits a line, so the rest of the value keeps its '=' and its space.
  EXPECT_EQ(settings.server.password, "pa=ss word");
  EXPECT_EQ(settings.server.port, 2121);
  EXPECT_TRUE(settings.server.use_tls);
  EXPECT_EQ(settings.server.ca_file, "/etc/trevik/update-ca.pem");
  EXPECT_EQ(settings.server.stall_timeout_s, 5);
  EXPECT_EQ(settings.update_deadline_s, 120);
  EXPECT_TRUE(settings.notes.empty());
  EXPECT_EQ(settings.remote_folder, "/updates/");
  EXPECT_EQ(settings.control_file, "/opt/terminal/control.ocx");
  // Setting terminal_control_file turns the simulated terminal off.
  EXPECT_FALSE(settings.simulated_terminal) << "a set control file is the terminal's own";
}

// Each case must fail, and its error text must name the line number, the key or the environment
// variable.
TEST_F(LauncherSettingsTest, BadValuesAreRefusedWithTheirLine) {
  const struct {
    const char* file;
    EnvironmentValues environment;
    const char* mentions;
  } cases[] = {
      {"update_port=0\n", {}, "line 1"},
      {"update_port=65536\n", {}, "update_port"},
      {"\nupdate_tls=yes\n", {}, "line 2"},
      {"update_hots=x\n", {}, "update_hots"},
      {"just text\n", {}, "key=value"},
      {"", {{"TREVIK_UPDATE_PORT", "21x"}}, "TREVIK_UPDATE_PORT"},
      {"", {{"TREVIK_UPDATE_STALL_TIMEOUT", "0"}}, "TREVIK_UPDATE_STALL_TIMEOUT"},
      {"update_deadline=9\n", {}, "update_deadline"},
  };
  // Environment-only cases write an empty file, so the failure comes from the environment value
  // alone.
  for (const auto& c : cases) {
    WriteConfig(c.file);
    LauncherSettings settings;
    std::string error_text;
    EXPECT_FALSE(LoadLauncherSettings(home_, c.environment, settings, error_text)) << c.file;
    EXPECT_NE(error_text.find(c.mentions), std::string::npos) << error_text;
  }
}

// The file holds the update password: others who may read it (or change it) make it no
// secret, so the password is ignored, with a note that never shows it.
TEST_F(LauncherSettingsTest, PasswordIsTakenOnlyFromAPrivateFile) {
  // 0600 and 0400 are private to the owner; 0640 and 0604 can be read by the group or by others,
  // and 0620 can be written by the group, so in those three the password is dropped.
  const struct {
    mode_t mode;
    bool taken;
  } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0620, false}};
  for (const auto& c : cases) {
    WriteConfig("update_host=h\nupdate_user=u\nupdate_password=s3cret-xyz\n", c.mode);
    LauncherSettings settings;
    std::string error_text;
    // A dropped password is not an error: the load succeeds and keeps the other values, such as
    // the host.
    ASSERT_TRUE(LoadLauncherSettings(home_, {}, settings, error_text)) << error_text;
    EXPECT_EQ(settings.server.host, "h") << std::oct << c.mode;
    EXPECT_EQ(settings.server.password, c.taken ? "s3cret-xyz" : "") << std::oct << c.mode;
    EXPECT_EQ(settings.notes.size(), c.taken ? 0u : 1u) << std::oct << c.mode;
    for (const std::string& note : settings.notes) {
      // The one note points to chmod 600 and never contains any part of the password.
      EXPECT_NE(note.find("chmod 600"), std::string::npos) << note;
      EXPECT_EQ(note.find("s3cret"), std::string::npos) << note;
    }
    // The environment's password is not a file's: it is taken.
    ASSERT_TRUE(LoadLauncherSettings(home_, {{"TREVIK_UPDATE_PASSWORD", "env-pass"}}, settings,
                                     error_text));
    // The same settings object is loaded again, and the environment's password is taken whatever
    // the file's mode.
    EXPECT_EQ(settings.server.password, "env-pass");
  }
}

}  // namespace
}  // namespace trevik
