#pragma once

// Runs a program directly (no shell) and keeps what it prints.

#include <string>
#include <vector>

namespace trevik {

// Runs `program` (a path, or a name looked up in PATH) with the arguments, standard input
// from /dev/null, and waits. Standard output (and error when `with_errors`) goes into output.
// The exit code (128 + the signal when killed), or -1 when it could not be started.
int RunCaptured(const std::string& program, const std::vector<std::string>& arguments,
                bool with_errors, std::string& output);

}  // namespace trevik
