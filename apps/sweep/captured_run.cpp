/*
 * Starts a program with posix_spawnp, with standard input from /dev/null and standard output (and
 * error when asked) sent into a pipe. It reads that pipe to end of file, then reaps the child and
 * turns its wait status into an exit code through ExitCodeOf.
 */
#include "apps/sweep/captured_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "apps/sweep/run_execution.h"

extern char** environ;

namespace trevik {

int RunCaptured(const std::string& program, const std::vector<std::string>& arguments,
                bool with_errors, std::string& output) {
  output.clear();
  int ends[2];
  // O_CLOEXEC keeps both pipe ends out of the child, except where dup2 places the write end on 1
  // and 2.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  if (with_errors) {
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failure = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed right after this so that read reports end of file once the
  // child side closes; left open, the read loop below would never end.
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  int exit_code = -1;
  if (failure == 0) {
    char buffer[4096];
    while (true) {
      const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
      if (got > 0) {
        output.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    int status = 0;
    // Retries the wait when a signal interrupts it, so the status really is the child's.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code = ExitCodeOf(status);
  }
  ::close(ends[0]);
  return exit_code;
}

}  // namespace trevik
