#ifdef TREVIK_HEADLESS_PROGRAM

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "persistence/trade_database.h"

namespace trevik {
namespace {

struct ProgramRun {
  int exit_code = -1;
  std::string output;
};

// Runs the program with `arguments` (already quoted for the shell), standard error joined.
ProgramRun RunProgram(const std::string& arguments) {
  ProgramRun run;
  const std::string command = std::string(TREVIK_HEADLESS_PROGRAM) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    run.output.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class HeadlessProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() /
            ("trevik_headless_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::filesystem::path home_;
};

TEST_F(HeadlessProgramTest, LogsInLoadsTheHistoryStartsAndWritesTheDayLog) {
  const ProgramRun run =
      RunProgram("--home '" + home_.string() + "' --duration 600 --start-trading --seed 3");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("과거차트 조회완료"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("매매가 시작되었습니다."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--- 요약:"), std::string::npos) << run.output;
  // The day's run-log file of the demo account.
  bool log_file = false;
  for (const auto& entry : std::filesystem::directory_iterator(home_ / "Log")) {
    log_file =
        log_file || entry.path().filename().string().find("_0000000001.log") != std::string::npos;
  }
  EXPECT_TRUE(log_file);
}

TEST_F(HeadlessProgramTest, TheSameSeedGivesTheSameRun) {
  const std::filesystem::path other = home_.string() + "_again";
  std::filesystem::remove_all(other);
  const ProgramRun first =
      RunProgram("--home '" + home_.string() + "' --duration 900 --start-trading --seed 5");
  const ProgramRun second =
      RunProgram("--home '" + other.string() + "' --duration 900 --start-trading --seed 5");
  std::filesystem::remove_all(other);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.output, second.output);
}

TEST_F(HeadlessProgramTest, BadOptionsAreRefusedWithOneLineAndNothingWritten) {
  const char* const cases[] = {"--duration 0", "--duration 12x", "--seed -1", "--bogus", "--home"};
  for (const char* options : cases) {
    const ProgramRun run = RunProgram(std::string(options) + " --home '" + home_.string() + "'");
    EXPECT_EQ(run.exit_code, 2) << options;
    EXPECT_NE(run.output.find("trevik-headless:"), std::string::npos) << options;
    EXPECT_FALSE(std::filesystem::exists(home_ / "DataBase")) << options;
  }
}

}  // namespace
}  // namespace trevik

#endif  // TREVIK_HEADLESS_PROGRAM
