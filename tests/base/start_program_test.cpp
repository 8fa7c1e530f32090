/*
 * Checks StartProgram, which runs a program with a list of parameters in a working folder. It
 * either waits and stores the exit code, or returns at once. It returns 0 or an errno value, and
 * leaves the exit code unwritten on failure. Each test works in a fresh folder that SetUp makes
 * with mkdtemp and TearDown removes. The tests cover exit codes and signal deaths, parameters
 * passed without shell interpretation, the working folder, lookup of relative and bare program
 * names, refused input, closing of the caller's descriptors, and collection of a program started
 * without waiting.
 */
#include "base/start_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace trevik {
namespace {

// None of the expected exit codes take this value, so it shows when the exit code was not written.
constexpr int kUntouched = -12345;

class StartProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "start_program_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the path of the created
    // folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }

  void WriteFile(const std::string& path, const std::string& content, mode_t mode) const {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  // Waits (at most ten seconds) until the file holds a whole line.
  static std::string WaitForLine(const std::string& path) {
    // Waiting for the newline avoids reading a half-written line. An empty return means the line
    // never came.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      const std::string content = ReadFile(path);
      if (!content.empty() && content.back() == '\n') {
        return content;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  std::filesystem::path folder_;
};

TEST_F(StartProgramTest, WaitsAndGivesTheExitCode) {
  // A program killed by a signal is reported as 128 plus the signal number, the way a shell
  // reports it; here that is SIGTERM.
  const struct {
    const char* program;
    std::vector<std::string> parameters;
    int exit_code;
  } cases[] = {
      {"/bin/true", {}, 0},
      {"/bin/false", {}, 1},
      {"/bin/sh", {"-c", "exit 7"}, 7},
      {"/bin/sh", {"-c", "exit 255"}, 255},
      {"/bin/sh", {"-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    int exit_code = kUntouched;
    EXPECT_EQ(StartProgram(c.program, true, exit_code, c.parameters, ""), 0) << c.program;
    EXPECT_EQ(exit_code, c.exit_code) << c.program;
  }
}

TEST_F(StartProgramTest, ParametersArriveUnchangedOneEach) {
  const std::string output = PathOf("arguments");
  // The list holds quotes, shell metacharacters, an empty string and non-ASCII text. Any
  // splitting, dropped empty argument or expansion would change the written lines.
  const std::vector<std::string> passed = {
      "two words", "it's \"quoted\"; echo broken", "", "$HOME * `id`", "|norun|", "미니 나스닥"};
  // With sh -c, the first argument after the script becomes $0, here the output path. The rest
  // become $1 onward, and the script writes their count and then each one on its own line.
  std::vector<std::string> parameters = {"-c", "printf '%s\\n' \"$#\" \"$@\" > \"$0\"", output};
  parameters.insert(parameters.end(), passed.begin(), passed.end());
  int exit_code = kUntouched;
  ASSERT_EQ(StartProgram("/bin/sh", true, exit_code, parameters, ""), 0);
  ASSERT_EQ(exit_code, 0);

  std::string expected = std::to_string(passed.size()) + "\n";
  for (const std::string& argument : passed) {
    expected += argument + "\n";
  }
  EXPECT_EQ(ReadFile(output), expected);
}

TEST_F(StartProgramTest, RunsInTheWorkingFolder) {
  const std::string work = PathOf("work");
  ASSERT_TRUE(std::filesystem::create_directory(work));
  int exit_code = kUntouched;
  ASSERT_EQ(StartProgram("/bin/sh", true, exit_code, {"-c", "pwd -P > here"}, work), 0);
  ASSERT_EQ(exit_code, 0);
  // pwd -P resolves links, and canonical does the same to the expected path, because the temporary
  // folder may be reached through a link.
  EXPECT_EQ(ReadFile(work + "/here"), std::filesystem::canonical(work).string() + "\n");
}

// bin/five.sh exists only under folder_, so the relative name must be resolved from the caller's
// current folder, not from the working folder given.
TEST_F(StartProgramTest, RelativeProgramIsFoundFromTheCallersFolder) {
  ASSERT_TRUE(std::filesystem::create_directory(PathOf("bin")));
  ASSERT_TRUE(std::filesystem::create_directory(PathOf("work")));
  WriteFile(PathOf("bin/five.sh"), "#!/bin/sh\nexit 5\n", 0755);

  char previous[PATH_MAX];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  int exit_code = kUntouched;
  const int result = StartProgram("bin/five.sh", true, exit_code, {}, PathOf("work"));
  // The old folder is restored before the expectations, so a failure does not leave later tests in
  // a folder that TearDown deletes.
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(exit_code, 5);
}

TEST_F(StartProgramTest, FailuresGiveErrorCodes) {
  WriteFile(PathOf("plain.txt"), "not a program\n", 0644);
  // An empty program, or a NUL inside a program or parameter, cannot be passed as a C string and
  // gives EINVAL. A plain file or a folder gives EACCES. A missing program or working folder gives
  // ENOENT.
  const struct {
    std::string program;
    std::vector<std::string> parameters;
    std::string working_folder;
    int error;
  } cases[] = {
      {"", {}, "", EINVAL},
      {PathOf("missing"), {}, "", ENOENT},
      {PathOf("plain.txt"), {}, "", EACCES},
      {folder_.string(), {}, "", EACCES},
      {"/bin/true", {}, PathOf("no-such-folder"), ENOENT},
      {"/bin/true", {std::string("a\0b", 3)}, "", EINVAL},
      {std::string("/bin/true\0x", 11), {}, "", EINVAL},
  };
  for (const auto& c : cases) {
    int exit_code = kUntouched;
    EXPECT_EQ(StartProgram(c.program, true, exit_code, c.parameters, c.working_folder), c.error)
        << c.program << " in " << c.working_folder;
    EXPECT_EQ(exit_code, kUntouched);
  }
}

TEST_F(StartProgramTest, BareNameIsLookedUpInPath) {
  ASSERT_TRUE(std::filesystem::create_directory(PathOf("bin")));
  WriteFile(PathOf("bin/trevik-test-seven"), "#!/bin/sh\nexit 7\n", 0755);
  const char* previous = std::getenv("PATH");
  const bool had_path = previous != nullptr;
  const std::string saved_path = had_path ? previous : "";
  // The first PATH entry is a folder that does not exist, so lookup must skip it and go on to the
  // next entry.
  setenv("PATH", (PathOf("empty") + ":" + PathOf("bin")).c_str(), 1);

  int exit_code = kUntouched;
  const int found = StartProgram("trevik-test-seven", true, exit_code, {}, "");
  int missing_exit_code = kUntouched;
  const int missing = StartProgram("trevik-no-such-program", true, missing_exit_code, {}, "");
  // PATH is restored, or unset again, before any expectation, so later tests see the caller's own
  // value.
  if (had_path) {
    setenv("PATH", saved_path.c_str(), 1);
  } else {
    unsetenv("PATH");
  }

  EXPECT_EQ(found, 0);
  EXPECT_EQ(exit_code, 7);
  EXPECT_EQ(missing, ENOENT);
  EXPECT_EQ(missing_exit_code, kUntouched);
}

TEST_F(StartProgramTest, OpenFilesOfTheCallerAreNotInherited) {
  // A descriptor opened without O_CLOEXEC, and its duplicate at 77 or above, would be inherited by
  // default. Descriptor 2 serves as a control that standard descriptors stay open.
  const int file = open(PathOf("secret").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
  ASSERT_GE(file, 0);
  const int leaked = fcntl(file, F_DUPFD, 77);
  ASSERT_GE(leaked, 77);
  // /proc/$$/fd lists the shell's own open descriptors, so this check needs Linux's proc file
  // system.
  const std::string check = "for fd in 2 " + std::to_string(leaked) +
                            "; do if [ -e /proc/$$/fd/$fd ]; then echo open; else echo closed; "
                            "fi; done > \"$0\"";
  int exit_code = kUntouched;
  const int result = StartProgram("/bin/sh", true, exit_code, {"-c", check, PathOf("fds")}, "");
  close(leaked);
  close(file);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ReadFile(PathOf("fds")), "open\nclosed\n");
}

TEST_F(StartProgramTest, WithoutWaitReturnsWhileTheProgramRunsAndCollectsItLater) {
  const std::string pid_file = PathOf("pid");
  int exit_code = kUntouched;
  // Without waiting, the call may return before the script runs. The script writes its own pid and
  // then execs sleep, so that pid belongs to the running program.
  ASSERT_EQ(StartProgram("/bin/sh", false, exit_code,
                         {"-c", "echo $$ > \"$0\"; exec sleep 30", pid_file}, ""),
            0);
  EXPECT_EQ(exit_code, kUntouched);

  const std::string line = WaitForLine(pid_file);
  ASSERT_FALSE(line.empty());
  const pid_t child = static_cast<pid_t>(std::stol(line));
  ASSERT_EQ(kill(child, 0), 0) << "the program should still run";
  ASSERT_EQ(kill(child, SIGTERM), 0);

  // A zombie still answers kill(pid, 0); only a collected program is gone.
  bool gone = false;
  for (int attempt = 0; attempt < 1000 && !gone; ++attempt) {
    // ESRCH appears only once the process has been collected, and the test never collects it
    // itself.
    gone = kill(child, 0) == -1 && errno == ESRCH;
    if (!gone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace trevik
