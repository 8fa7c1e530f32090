/*
 * Checks how InstallationSettings::Read combines trevik.conf in a home folder with environment
 * variables, and how the simulated brokerage and the admin check use the result. Each case writes
 * the file with a chosen mode into a fresh TempFolder, sets or clears the variables with
 * EnvironmentGuard for its scope, then reads. The file's password is taken only when the file is
 * not readable by group or others and is not a symbolic link, while sim_faults is taken at any
 * mode. A non-empty environment value wins over the file; an empty one keeps the file's value.
 */
#include "base/installation_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>

#include "sim/sim_options.h"
#include "support/environment_guard.h"
#include "ui/app/qt_clock.h"
#include "ui/app/qt_message_loop.h"
#include "ui/app/sim_live_link.h"
#include "ui/dialogs/root_confirm_dlg.h"
#include "ui/main_window/window_display.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

using testing_support::EnvironmentGuard;

// The temporary stream closes at the end of its statement, so the text is on disk before chmod
// sets the mode; ASSERT_EQ in a void helper returns only from the helper.
void WriteConf(const std::filesystem::path& home, const std::string& text, mode_t mode) {
  const std::filesystem::path file = home / "trevik.conf";
  std::ofstream(file) << text;
  ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

TEST(InstallationSettingsTest, MasterAdministratorPasswordFromFileAndEnvironment) {
  // The expected results show the reader's rules. A line starting with # after spaces is a comment
  // even when it holds the key. A # inside a value is kept. Spaces around the value and a trailing
  // carriage return are dropped. An unknown key or a line without = is passed over.
  const std::string file_text =
      "# installation of this desk\n"
      "  # an indented comment: master_admin_password = not-this\n"
      "user_guide_address = https://guide.example/trevik#start\n"
      "master_admin_password =  s3cr#et pass  \r\n"
      "unknown_key = 1\n"
      "no equals sign here\n";
  // notice is expected only when a readable file's password was refused and no environment value
  // replaced it; an empty value in a readable file refuses nothing.
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no file
    mode_t mode;
    std::optional<std::string> environment;
    std::string master;
    std::string guide;
    bool notice;
  };
  const Case cases[] = {
      {"nothing installed", std::nullopt, 0600, std::nullopt, "", "", false},
      {"private file", file_text, 0600, std::nullopt, "s3cr#et pass",
       "https://guide.example/trevik#start", false},
      // Readable by others: the password of the file is not taken (the rest is).
      {"group-readable file", file_text, 0640, std::nullopt, "",
       "https://guide.example/trevik#start", true},
      {"world-readable file", file_text, 0644, std::nullopt, "",
       "https://guide.example/trevik#start", true},
      {"environment wins", file_text, 0600, "from-env", "from-env",
       "https://guide.example/trevik#start", false},
      {"environment over a refused file", file_text, 0644, "from-env", "from-env",
       "https://guide.example/trevik#start", false},
      {"empty environment keeps the file", file_text, 0600, "", "s3cr#et pass",
       "https://guide.example/trevik#start", false},
      {"key with an empty value", "master_admin_password =\n", 0600, std::nullopt, "", "", false},
      {"empty value in a readable file", "master_admin_password =\n", 0644, std::nullopt, "", "",
       false},
  };
  // SCOPED_TRACE names the failing case; the folder and both guards live for one iteration, so no
  // file or variable carries over to the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    if (c.file) {
      WriteConf(home.path(), *c.file, c.mode);
    }
    EnvironmentGuard master("TREVIK_MASTER_ADMIN_PASSWORD", c.environment);
    // Cleared so that the guide address can come only from the file.
    EnvironmentGuard guide("TREVIK_USER_GUIDE_ADDRESS", std::nullopt);
    const InstallationSettings settings = InstallationSettings::Read(home.path());
    EXPECT_EQ(settings.master_admin_password(), c.master);
    EXPECT_EQ(settings.has_master_admin_password(), !c.master.empty());
    EXPECT_EQ(settings.user_guide_address(), c.guide);
    EXPECT_EQ(!settings.notice().empty(), c.notice) << settings.notice();
    // The notice says why, never what.
    EXPECT_EQ(settings.notice().find("s3cr"), std::string::npos);
  }
}

TEST(InstallationSettingsTest, TheSimulatedBrokeragesFaultsFromFileAndEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<std::string> environment;
    std::string faults;
  };
  const Case cases[] = {
      {"none", std::nullopt, std::nullopt, ""},
      {"from the file", "sim_faults = reject, late-answer=20@20201201090000\n", std::nullopt,
       "reject, late-answer=20@20201201090000"},
      // Not secret: a file others may read is taken.
      {"environment wins", "sim_faults = reject\n", "random:7:300", "random:7:300"},
      {"empty environment keeps the file", "sim_faults = no-notice\n", "", "no-notice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder home;
    if (c.file) {
      WriteConf(home.path(), *c.file, 0644);
    }
    EnvironmentGuard faults("TREVIK_SIM_FAULTS", c.environment);
    // A value may itself hold = and commas: the key ends at the first =, and the rest comes back
    // as written.
    EXPECT_EQ(InstallationSettings::Read(home.path()).sim_faults(), c.faults);
  }
}

// The window's brokerage reads the faults with the headless program's reader: a good list is
// in force from the start, a bad one keeps the brokerage from opening, with the reason.
TEST(InstallationSettingsTest, TheWindowsBrokerageTakesTheFaultsOrRefusesThem) {
  TempFolder home;
  QtMessageLoop loop;
  QtClock clock(loop, [] {});
  WindowDisplay display(loop);
  std::string error;
  // The faults text is the eighth part; jump is refused even though reject before it is valid, so
  // one bad entry refuses the whole list.
  std::unique_ptr<SimLiveLink> bad = SimLiveLink::Open(
      SimLiveLink::Parts{
          loop, clock, display, home.path(), [] { return 0; }, 0, nullptr, "reject, jump", {}},
      error);
  EXPECT_EQ(bad, nullptr);
  EXPECT_NE(error.find("sim_faults: unknown kind 'jump'"), std::string::npos) << error;

  // Entries may be split by a space as well as by a comma.
  std::unique_ptr<SimLiveLink> link = SimLiveLink::Open(SimLiveLink::Parts{loop,
                                                                           clock,
                                                                           display,
                                                                           home.path(),
                                                                           [] { return 0; },
                                                                           0,
                                                                           nullptr,
                                                                           "reject random:7:30",
                                                                           {}},
                                                        error);
  ASSERT_NE(link, nullptr) << error;
  SimBrokerage& sim = link->brokerage();
  sim.LogIn("demo", "", "", 1);
  sim.RegisterAccount(kSimConnectionKey, kSimDemoAccount, kSimDemoPassword);
  // This first order meets the reject fault: one injection is counted and the position on the main
  // item stays 0.
  sim.PlaceOrder(kSimConnectionKey, "0", "14", kSimDemoAccount, 2, sim.MainItem(), 1, "0", "", "1",
                 "", kSimDemoAccount);
  EXPECT_EQ(sim.FaultsInjected(SimFaultKind::kReject), 1U);
  EXPECT_EQ(sim.SignedPosition(sim.MainItem()), 0);
}

TEST(InstallationSettingsTest, AConfigurationFileThatIsALinkIsNotRead) {
  TempFolder home;
  TempFolder elsewhere;
  std::ofstream(elsewhere.path() / "other.conf") << "master_admin_password = linked\n";
  ASSERT_EQ(::chmod((elsewhere.path() / "other.conf").c_str(), 0600), 0);
  std::filesystem::create_symlink(elsewhere.path() / "other.conf", home.path() / "trevik.conf");
  EnvironmentGuard master("TREVIK_MASTER_ADMIN_PASSWORD", std::nullopt);
  // The link's target is private and holds the key, yet Read returns an empty password because
  // trevik.conf is a symbolic link.
  EXPECT_EQ(InstallationSettings::Read(home.path()).master_admin_password(), "");
}

// AdminCheckResult takes the typed text, the master password and the operator password. With no
// master set it never returns kAdminMaster, even for empty text. With a master set, the master
// gives kAdminMaster, the operator password gives kAdminOperator and empty text gives kAdminNone.
TEST(InstallationSettingsTest, AnEmptyMasterPasswordNeverUnlocks) {
  TempFolder home;
  EnvironmentGuard master("TREVIK_MASTER_ADMIN_PASSWORD", std::nullopt);
  const InstallationSettings none = InstallationSettings::Read(home.path());
  ASSERT_FALSE(none.has_master_admin_password());
  // Whatever is typed, with or without an operator password, the missing master does not match.
  for (const char* typed : {"", " ", "admin", "0000"}) {
    EXPECT_NE(AdminCheckResult(typed, none.master_admin_password(), ""), kAdminMaster) << typed;
    EXPECT_NE(AdminCheckResult(typed, none.master_admin_password(), "op"), kAdminMaster) << typed;
  }
  EnvironmentGuard installed("TREVIK_MASTER_ADMIN_PASSWORD", std::string("m-pass"));
  const InstallationSettings set = InstallationSettings::Read(home.path());
  EXPECT_EQ(AdminCheckResult("m-pass", set.master_admin_password(), "op"), kAdminMaster);
  EXPECT_EQ(AdminCheckResult("op", set.master_admin_password(), "op"), kAdminOperator);
  EXPECT_EQ(AdminCheckResult("", set.master_admin_password(), "op"), kAdminNone);
}

}  // namespace
}  // namespace trevik::window_test
