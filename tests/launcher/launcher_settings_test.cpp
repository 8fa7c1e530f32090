#include "launcher/core/launcher_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/launcher/temp_folder.h"

namespace trevik {
namespace {

class LauncherSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = testing_support::MakeTempFolder("launcher_settings");
    ASSERT_FALSE(home_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  void WriteConfig(const std::string& text) { std::ofstream(home_ + "/launcher.conf") << text; }
  std::string home_;
};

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
      "terminal_control_file=/opt/terminal/control.ocx\n");
  LauncherSettings settings;
  std::string error_text;
  ASSERT_TRUE(LoadLauncherSettings(
      home_, {{"TREVIK_UPDATE_HOST", "127.0.0.1"}, {"TREVIK_UPDATE_FOLDER", "/updates/"}}, settings,
      error_text))
      << error_text;
  EXPECT_EQ(settings.server.host, "127.0.0.1");
  EXPECT_EQ(settings.server.user, "trader");
  EXPECT_EQ(settings.server.password, "pa=ss word");
  EXPECT_EQ(settings.server.port, 2121);
  EXPECT_TRUE(settings.server.use_tls);
  EXPECT_EQ(settings.server.ca_file, "/etc/trevik/update-ca.pem");
  EXPECT_EQ(settings.server.stall_timeout_s, 5);
  EXPECT_EQ(settings.remote_folder, "/updates/");
  EXPECT_EQ(settings.control_file, "/opt/terminal/control.ocx");
  EXPECT_FALSE(settings.simulated_terminal) << "a set control file is the terminal's own";
}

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
  };
  for (const auto& c : cases) {
    WriteConfig(c.file);
    LauncherSettings settings;
    std::string error_text;
    EXPECT_FALSE(LoadLauncherSettings(home_, c.environment, settings, error_text)) << c.file;
    EXPECT_NE(error_text.find(c.mentions), std::string::npos) << error_text;
  }
}

}  // namespace
}  // namespace trevik
