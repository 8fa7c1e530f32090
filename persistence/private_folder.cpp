/*
 * Creates a folder and any missing parents, parents first, each new one with mode 0700 less the
 * process umask.
 */
#include "persistence/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace trevik {

bool MakePrivateFolders(const std::filesystem::path& folder) {
  if (folder.empty()) {
    return false;
  }
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    return true;
  }
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !MakePrivateFolders(parent)) {
    return false;
  }
  // EEXIST is accepted because the folder may appear in the meantime; the final check refuses a
  // non-folder of that name.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  return std::filesystem::is_directory(folder, error);
}

}  // namespace trevik
