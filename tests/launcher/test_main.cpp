// The launcher tests, and the stand-ins for the two programs that the end-to-end tests
// start: "--fake-program FOLDER [--home DIR] [ARG]" and "--fake-launcher FOLDER [--home DIR]".
#include <gtest/gtest.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/home_folder.h"
#include "base/launcher_handoff.h"
#include "launcher/core/launcher_settings.h"
#include "launcher/core/updater.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void Record(const std::string& folder, const std::string& line) {
  std::ofstream(folder + "/runs.log", std::ios::app) << line << "\n";
}

// "--home DIR" at the front of a stand-in's arguments (after its folder), as the real
// programs take it; returns the index of the first argument after it.
int ReadHome(int argc, char** argv, std::string& home) {
  if (argc > 4 && std::strcmp(argv[3], "--home") == 0) {
    home = argv[4];
    return 5;
  }
  return 3;
}

std::string HomeNote(const std::string& home) {
  return home.empty() ? std::string() : " home=" + home;
}

// The trading program: records its first field, then hands over as the real one does.
int FakeProgram(const std::string& folder, int argc, char** argv) {
  std::string home;
  const int next = ReadHome(argc, argv, home);
  const char* arguments[] = {"trevik", argc > next ? argv[next] : nullptr};
  const int count = argc > next ? 2 : 1;
  const std::string field = trevik::HandoffFirstField(count, arguments);
  Record(folder, "program " + field + HomeNote(home));
  std::vector<std::string> launcher_arguments;
  if (!home.empty()) {
    launcher_arguments = {"--home", home};
  }
  const trevik::HandoffResult result =
      trevik::RunLauncherHandoff(field, folder, trevik::kLauncherBaseName,
                                 Environment("TREVIK_TEST_PUBLIC_KEY"), launcher_arguments);
  if (result.action == trevik::HandoffAction::kRefused ||
      result.action == trevik::HandoffAction::kFailed) {
    Record(folder, "handoff failed: " + result.message);
    return 1;
  }
  return 0;
}

// The launcher: the update check with the settings from the environment, then the start.
int FakeLauncher(const std::string& folder, int argc, char** argv) {
  std::string home_option;
  ReadHome(argc, argv, home_option);
  Record(folder, "launcher" + HomeNote(home_option));
  trevik::LauncherSettings settings;
  std::string error_text;
  trevik::SignedManifest release;
  const std::string key = Environment("TREVIK_TEST_PUBLIC_KEY");
  const std::string home = trevik::ResolveHomeFolder(home_option, trevik::ReadHomeEnvironment());
  if (!trevik::LoadLauncherSettings(home, trevik::ReadLauncherEnvironment(), settings,
                                    error_text) ||
      !trevik::FetchReleaseManifest(settings, folder, key, release, error_text)) {
    Record(folder, "launcher failed: " + error_text);
    return 1;
  }
  trevik::Updater updater(settings, folder, key, nullptr);
  const trevik::UpdateOutcome outcome = updater.Run(release);
  if (!outcome.start_program) {
    Record(folder, "launcher failed: " + outcome.error_text);
    return 1;
  }
  if (updater.downloader().connections_opened() != 0) {
    Record(folder, "launcher downloaded");
  }
  return trevik::StartTradingProgram(outcome, folder, home_option, error_text) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--fake-program") == 0) {
    return FakeProgram(argv[2], argc, argv);
  }
  if (argc >= 3 && std::strcmp(argv[1], "--fake-launcher") == 0) {
    return FakeLauncher(argv[2], argc, argv);
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
