#include "base/start_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace trevik {
namespace {

bool HoldsZeroByte(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// posix_spawn file actions, destroyed when they go out of scope.
class SpawnFileActions {
 public:
  SpawnFileActions() : ready_(posix_spawn_file_actions_init(&actions_) == 0) {}
  ~SpawnFileActions() {
    if (ready_) {
      posix_spawn_file_actions_destroy(&actions_);
    }
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  // Changes to the working folder (when given) and closes every file above standard error.
  int Prepare(const std::string& working_folder) {
    if (!ready_) {
      return ENOMEM;
    }
    if (!working_folder.empty()) {
      const int result = posix_spawn_file_actions_addchdir_np(&actions_, working_folder.c_str());
      if (result != 0) {
        return result;
      }
    }
    return posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ready_;
};

// posix_spawn attributes, destroyed when they go out of scope.
class SpawnAttributes {
 public:
  SpawnAttributes() : ready_(posix_spawnattr_init(&attributes_) == 0) {}
  ~SpawnAttributes() {
    if (ready_) {
      posix_spawnattr_destroy(&attributes_);
    }
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // No blocked signals, and the default handling of signals the caller may have ignored.
  int Prepare() {
    if (!ready_) {
      return ENOMEM;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) {
      sigaddset(&defaults, signal_number);
    }
    int result = posix_spawnattr_setsigmask(&attributes_, &none);
    if (result == 0) {
      result = posix_spawnattr_setsigdefault(&attributes_, &defaults);
    }
    if (result == 0) {
      result = posix_spawnattr_setflags(
          &attributes_, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }
    return result;
  }
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ready_;
};

// A relative path names a file below the caller's current folder, not below the working
// folder the new program gets.
int ResolveProgramPath(const std::string& program, std::string& path) {
  path = program;
  if (program.front() == '/' || program.find('/') == std::string::npos) {
    return 0;
  }
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) {
    return errno;
  }
  path = std::string(folder) + "/" + program;
  return 0;
}

int WaitForExit(pid_t child, int& exit_code) {
  int status = 0;
  while (waitpid(child, &status, 0) == -1) {
    if (errno != EINTR) {
      return errno;
    }
  }
  if (WIFEXITED(status)) {
    exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit_code = 128 + WTERMSIG(status);
  }
  return 0;
}

// Collects the ended program in the background so it does not stay behind as a zombie.
void CollectLater(pid_t child) {
  try {
    std::thread([child] {
      int ignored = 0;
      WaitForExit(child, ignored);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the program still runs; it is collected when the caller ends.
  }
}

}  // namespace

int StartProgram(const std::string& program, bool wait, int& exit_code,
                 const std::vector<std::string>& parameters, const std::string& working_folder) {
  if (program.empty() || HoldsZeroByte(program) || HoldsZeroByte(working_folder)) {
    return EINVAL;
  }
  for (const std::string& parameter : parameters) {
    if (HoldsZeroByte(parameter)) {
      return EINVAL;
    }
  }
  std::string path;
  int result = ResolveProgramPath(program, path);
  if (result != 0) {
    return result;
  }

  std::vector<char*> arguments;
  arguments.reserve(parameters.size() + 2);
  arguments.push_back(const_cast<char*>(program.c_str()));  // posix_spawn only reads them
  for (const std::string& parameter : parameters) {
    arguments.push_back(const_cast<char*>(parameter.c_str()));
  }
  arguments.push_back(nullptr);

  SpawnFileActions actions;
  result = actions.Prepare(working_folder);
  if (result != 0) {
    return result;
  }
  SpawnAttributes attributes;
  result = attributes.Prepare();
  if (result != 0) {
    return result;
  }

  pid_t child = 0;
  const bool bare_name = path.find('/') == std::string::npos;
  result = bare_name ? posix_spawnp(&child, path.c_str(), actions.Get(), attributes.Get(),
                                    arguments.data(), environ)
                     : posix_spawn(&child, path.c_str(), actions.Get(), attributes.Get(),
                                   arguments.data(), environ);
  if (result != 0) {
    return result;
  }
  if (!wait) {
    CollectLater(child);
    return 0;
  }
  return WaitForExit(child, exit_code);
}

}  // namespace trevik
