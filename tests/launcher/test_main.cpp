// The launcher tests, and the stand-ins for the two programs that the end-to-end tests
// start: "--fake-program FOLDER [ARG]" and "--fake-launcher FOLDER".
#include <gtest/gtest.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

// The trading program: records its first field, then hands over as the real one does.
int FakeProgram(const std::string& folder, int argc, char** argv) {
  const char* arguments[] = {"trevik", argc > 3 ? argv[3] : nullptr};
  const int count = argc > 3 ? 2 : 1;
  const std::string field = trevik::HandoffFirstField(count, arguments);
  Record(folder, "program " + field);
  const trevik::HandoffResult result = trevik::RunLauncherHandoff(
      field, folder, trevik::kLauncherBaseName, Environment("TREVIK_TEST_PUBLIC_KEY"));
  if (result.action == trevik::HandoffAction::kRefused ||
      result.action == trevik::HandoffAction::kFailed) {
    Record(folder, "handoff failed: " + result.message);
    return 1;
  }
  return 0;
}

// The launcher: the update check with the settings from the environment, then the start.
int FakeLauncher(const std::string& folder) {
  Record(folder, "launcher");
  trevik::LauncherSettings settings;
  std::string error_text;
  trevik::UpdateInfo info;
  const std::string key = Environment("TREVIK_TEST_PUBLIC_KEY");
  const std::string home = trevik::ResolveHomeFolder("", trevik::ReadHomeEnvironment());
  if (!trevik::LoadLauncherSettings(home, trevik::ReadLauncherEnvironment(), settings,
                                    error_text) ||
      !trevik::FetchUpdateInfo(settings, key, info, error_text)) {
    Record(folder, "launcher failed: " + error_text);
    return 1;
  }
  trevik::Updater updater(settings, folder, key, nullptr);
  const trevik::UpdateOutcome outcome = updater.Run(info);
  if (!outcome.start_program) {
    Record(folder, "launcher failed: " + outcome.error_text);
    return 1;
  }
  if (updater.downloader().connections_opened() != 0) {
    Record(folder, "launcher downloaded");
  }
  return trevik::StartTradingProgram(outcome, folder, error_text) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--fake-program") == 0) {
    return FakeProgram(argv[2], argc, argv);
  }
  if (argc >= 3 && std::strcmp(argv[1], "--fake-launcher") == 0) {
    return FakeLauncher(argv[2]);
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
