/*
 * Tests the terminal check on a temporary folder made for each test: whether a control file counts
 * as installed, and how LoadLauncherSettings and CheckTerminal together choose and check it.
 * Settings are loaded first, from a home folder and an environment map. CheckTerminal then passes,
 * writes the simulated terminal's control file under the home folder, or fails with an error that
 * names the path. The last test ties this default path to the file the simulated brokerage writes
 * when it opens.
 */
#include "launcher/core/terminal_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "sim/sim_brokerage.h"
#include "sim/sim_terminal.h"
#include "tests/launcher/temp_folder.h"

namespace trevik {
namespace {

TEST(TerminalInstalledTest, ControlFileMustBeAFile) {
  EXPECT_FALSE(TerminalInstalled(""));
  EXPECT_FALSE(TerminalInstalled("/nonexistent/control.ocx"));
  EXPECT_FALSE(TerminalInstalled("/tmp")) << "a folder is not the control file";
  // /proc/self/exe leads to the running test program, a regular file that exists for as long as
  // the test runs.
  EXPECT_TRUE(TerminalInstalled("/proc/self/exe"));
}

class TerminalCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    // home_ is only a path inside the fresh folder and is not created here, so the cases can see
    // whether the check creates it.
    base_ = testing_support::MakeTempFolder("terminal_check");
    ASSERT_FALSE(base_.empty());
    home_ = base_ + "/home";
  }
  void TearDown() override { std::filesystem::remove_all(base_); }

  std::string DefaultControlFile() const { return home_ + "/sim/QXOpenApiW.ocx"; }

  std::string base_;
  std::string home_;
};

// A fresh home folder with nothing in it, settings from the file and the environment only.
TEST_F(TerminalCheckTest, DefaultInstallPassesAndASetControlFileIsOnlyLookedAt) {
  const struct {
    const char* what;
    EnvironmentValues environment;
    bool existing_set_file;  // the set control file exists before the check
    bool passes;
    bool simulated_terminal_written;
  } cases[] = {
      {"default: the simulated terminal", {}, false, true, true},
      {"set to a missing file",
       {{"TREVIK_TERMINAL_CONTROL_FILE", "@/terminal/control.ocx"}},
       false,
       false,
       false},
      {"set to the default path, still missing",
       {{"TREVIK_TERMINAL_CONTROL_FILE", "@/home/sim/QXOpenApiW.ocx"}},
       false,
       false,
       false},
      {"set to an existing file",
       {{"TREVIK_TERMINAL_CONTROL_FILE", "@/terminal/control.ocx"}},
       true,
       true,
       false},
      {"set to a folder", {{"TREVIK_TERMINAL_CONTROL_FILE", "@"}}, false, false, false},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty folder, so no file written by the previous case can make it
    // pass.
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    EnvironmentValues environment;
    for (const auto& [name, value] : c.environment) {
      // Dropping the leading "@" and putting base_ in front turns "@/terminal/control.ocx" into a
      // path under the test folder, and a lone "@" into the folder itself.
      environment[name] = base_ + (value.c_str() + 1);  // "@" stands for the test's folder
    }
    const auto set_file = environment.find("TREVIK_TERMINAL_CONTROL_FILE");
    if (c.existing_set_file) {
      std::filesystem::create_directories(std::filesystem::path(set_file->second).parent_path());
      std::ofstream(set_file->second) << "installed\n";
    }
    LauncherSettings settings;
    std::string error_text;
    ASSERT_TRUE(LoadLauncherSettings(home_, environment, settings, error_text)) << error_text;
    // The simulated terminal is used exactly when the variable is absent. Setting it, even to the
    // default path, turns that off, which is why the third case fails.
    EXPECT_EQ(settings.simulated_terminal, set_file == environment.end()) << c.what;
    EXPECT_EQ(CheckTerminal(settings, error_text), c.passes) << c.what;
    if (!c.passes) {
      EXPECT_NE(error_text.find(settings.control_file), std::string::npos)
          << c.what << ": " << error_text;
    }
    EXPECT_EQ(std::filesystem::is_regular_file(DefaultControlFile()), c.simulated_terminal_written)
        << c.what;
    if (c.simulated_terminal_written) {
      // Masking with perms::all compares only the permission bits, which must be 0700.
      EXPECT_EQ(std::filesystem::status(home_).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_all)
          << c.what << ": a new home folder is its owner's only";
    }
    if (set_file != environment.end() && !c.existing_set_file) {
      EXPECT_FALSE(std::filesystem::is_regular_file(set_file->second))
          << c.what << ": a set control file is never created";
    }
  }
}

TEST_F(TerminalCheckTest, ExistingControlFileIsKeptAndAnObstacleFails) {
  std::filesystem::create_directories(home_ + "/sim");
  // The earlier run's text must survive the check, so an existing control file is not rewritten.
  std::ofstream(DefaultControlFile()) << "from an earlier run\n";
  LauncherSettings settings;
  std::string error_text;
  ASSERT_TRUE(LoadLauncherSettings(home_, {}, settings, error_text)) << error_text;
  EXPECT_TRUE(CheckTerminal(settings, error_text)) << error_text;
  std::ifstream file(DefaultControlFile());
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(line, "from an earlier run");

  // A folder where the control file belongs cannot be replaced by the launcher.
  std::filesystem::remove(DefaultControlFile());
  std::filesystem::create_directories(DefaultControlFile() + "/inside");
  EXPECT_FALSE(CheckTerminal(settings, error_text));
  EXPECT_NE(error_text.find("not a file"), std::string::npos) << error_text;
}

TEST_F(TerminalCheckTest, WithoutAHomeFolderOnlyASetControlFileCanPass) {
  LauncherSettings settings;
  std::string error_text;
  // With an empty home there is no default control file, so the check fails and the error names
  // the setting that must be given.
  ASSERT_TRUE(LoadLauncherSettings("", {}, settings, error_text)) << error_text;
  EXPECT_FALSE(settings.simulated_terminal);
  EXPECT_FALSE(CheckTerminal(settings, error_text));
  EXPECT_NE(error_text.find("terminal_control_file"), std::string::npos) << error_text;
  ASSERT_TRUE(LoadLauncherSettings("", {{"TREVIK_TERMINAL_CONTROL_FILE", "/proc/self/exe"}},
                                   settings, error_text));
  EXPECT_TRUE(CheckTerminal(settings, error_text)) << error_text;
}

TEST_F(TerminalCheckTest, OpeningTheSimulatedBrokerageInstallsTheTerminal) {
  // The brokerage's control file path and the launcher's default both come out as
  // <home>/sim/QXOpenApiW.ocx.
  EXPECT_EQ(SimControlFilePath(home_).string(), DefaultControlFile());
  EXPECT_FALSE(TerminalInstalled(DefaultControlFile()));
  SimOptions options;
  options.home = home_;
  options.history_days = 1;
  std::string error;
  const std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options, error);
  ASSERT_TRUE(sim) << error;
  EXPECT_TRUE(TerminalInstalled(DefaultControlFile()));

  // The control file the launcher's settings name by default is the one the brokerage wrote.
  LauncherSettings settings;
  ASSERT_TRUE(LoadLauncherSettings(home_, {}, settings, error)) << error;
  EXPECT_EQ(settings.control_file, DefaultControlFile());
}

}  // namespace
}  // namespace trevik
