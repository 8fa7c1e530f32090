#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trevik {

// Replaces the file with `contents` at once: written to a temporary file beside it and
// renamed over it, so a reader (or a program started after a kill) finds the old contents
// or the new ones, never a part. `sync` also flushes the data to the disk before the rename.
// Creates the folder when missing. False when anything fails (the old file is left).
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, bool sync);

}  // namespace trevik
