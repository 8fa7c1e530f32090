/*
 * Chooses the program's home folder and creates it with its data and log folders.
 * ReadHomeEnvironment captures the environment once, ResolveHomeFolder picks a root from an option
 * and those values in a fixed order, HomeFoldersOf derives the two inner paths, and
 * CreateHomeFolders builds every folder from the top down and then checks that files can be made
 * in both inner ones. Each failing step leaves a text naming the path and the system's reason.
 */
#include "base/home_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace trevik {
namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string PasswordDatabaseHome() {
  // sysconf may give -1 when the system sets no limit; a 16384-byte buffer is used then.
  long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A nonzero return is an error; a null found means the user has no entry.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(std::string folder, const std::string& name) {
  // Trailing slashes are dropped but a lone "/" is kept: "/home/u//" becomes "/home/u", then one
  // "/" is added; an empty folder gives "/name".
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  if (folder.empty() || folder.back() != '/') {
    folder += '/';
  }
  return folder + name;
}

std::string ErrorText(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::error_code(error, std::generic_category()).message();
}

// Makes sure one folder exists, creating it with mode 0700 when it is missing.
bool EnsureFolder(const std::string& path, std::string& error_text) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    // Only a missing folder is created; any other stat error is reported.
    if (errno != ENOENT) {
      error_text = ErrorText("cannot reach folder", path, errno);
      return false;
    }
    // EEXIST is tolerated in case the folder appeared between the stat and the mkdir; the
    // requested mode is reduced by the umask.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      error_text = ErrorText("cannot create folder", path, errno);
      return false;
    }
    // Stat again so the type check below sees the folder that now exists.
    if (stat(path.c_str(), &status) != 0) {
      error_text = ErrorText("cannot reach folder", path, errno);
      return false;
    }
  }
  // A plain file at the path fails here rather than later when writing into it.
  if (!S_ISDIR(status.st_mode)) {
    error_text = path + " exists and is not a folder";
    return false;
  }
  return true;
}

bool CheckWritable(const std::string& path, std::string& error_text) {
  // Making a file in a folder needs both write and search permission.
  if (access(path.c_str(), W_OK | X_OK) != 0) {
    error_text = ErrorText("cannot write into folder", path, errno);
    return false;
  }
  return true;
}

}  // namespace

HomeEnvironment ReadHomeEnvironment() {
  HomeEnvironment env;
  env.trevik_home = EnvironmentValue("TREVIK_HOME");
  env.xdg_data_home = EnvironmentValue("XDG_DATA_HOME");
  env.user_home = EnvironmentValue("HOME");
  if (env.user_home.empty()) {
    // An unset or empty HOME falls back to the password database entry of the real user id.
    env.user_home = PasswordDatabaseHome();
  }
  return env;
}

std::string ResolveHomeFolder(const std::string& home_option, const HomeEnvironment& env) {
  if (!home_option.empty()) {
    return home_option;
  }
  if (!env.trevik_home.empty()) {
    return env.trevik_home;
  }
  if (!env.xdg_data_home.empty() && env.xdg_data_home.front() == '/') {
    return JoinPath(env.xdg_data_home, "trevik");
  }
  if (!env.user_home.empty()) {
    return JoinPath(env.user_home, ".local/share/trevik");
  }
  return {};
}

HomeFolders HomeFoldersOf(const std::string& root) {
  return HomeFolders{root, JoinPath(root, "DataBase"), JoinPath(root, "Log")};
}

bool CreateFolderPath(const std::string& path, std::string& error_text) {
  error_text.clear();
  if (path.empty()) {
    error_text = "no folder given";
    return false;
  }
  // Every folder from the top down: "/a/b/c" needs "/a", "/a/b" and "/a/b/c".
  std::size_t end = path.find_first_not_of('/');
  while (end != std::string::npos) {
    end = path.find('/', end);
    if (!EnsureFolder(path.substr(0, end), error_text)) {
      return false;
    }
    if (end != std::string::npos) {
      // Runs of slashes are skipped so "/a//b" checks "/a" and then "/a//b", never an empty part.
      end = path.find_first_not_of('/', end);
    }
  }
  return true;
}

bool CreateHomeFolders(const HomeFolders& folders, std::string& error_text) {
  if (folders.root.empty()) {
    error_text = "no home folder: give --home or set TREVIK_HOME, XDG_DATA_HOME or HOME";
    return false;
  }
  // All three folders are made before any write check; the && chain stops at the first failure, so
  // error_text holds that step's reason.
  return CreateFolderPath(folders.root, error_text) &&
         CreateFolderPath(folders.database, error_text) &&
         CreateFolderPath(folders.log, error_text) && CheckWritable(folders.database, error_text) &&
         CheckWritable(folders.log, error_text);
}

}  // namespace trevik
