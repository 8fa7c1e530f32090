#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trevik {

// Writes all of `data` to the file descriptor, carrying on after interrupted or partial
// writes. False when the system refuses (errno tells why).
bool WriteAll(int fd, std::string_view data);

// Flushes the folder that holds `file`, so a rename in it survives a crash. False when the
// folder cannot be opened or flushed.
bool SyncFolderOf(const std::filesystem::path& file);

struct AtomicWrite {
  unsigned mode = 0600;
  // Flushes the data and the folder to the disk. Off only where a crash may lose the file
  // (it is written again from memory), never where it holds what cannot be rebuilt.
  bool flush = true;
  bool make_folder = false;
};

// Replaces a file with `contents` at once: written to a temporary file of its own beside it
// (two writers never share one), then renamed over it, so after a crash or a kill the file
// holds the old contents or the new ones, never a part. False with the reason when anything
// fails; the old file is then left as it was and no temporary file stays behind.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                         const AtomicWrite& how, std::string& error_text);

}  // namespace trevik
