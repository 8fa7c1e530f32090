#pragma once

#include <string>
#include <string_view>

namespace trevik {

// Writes all of `data` to the file descriptor, carrying on after interrupted or partial
// writes. False when the system refuses (errno tells why).
bool WriteAll(int fd, std::string_view data);

// Replaces a small file with `content` at once: written to a temporary file beside it,
// flushed to the disk, then renamed over it, and the folder flushed, so after a crash the
// file holds the old content or the new one, never a part. The file gets `mode`. False with
// the reason when anything fails; the old file is then left as it was.
bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode,
                         std::string& error_text);

}  // namespace trevik
