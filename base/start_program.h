#pragma once

#include <string>
#include <vector>

namespace trevik {

// Starts another program directly, without a shell: the program file and every parameter
// reach the new program as separate arguments, unchanged (blanks, quotes and ";" included).
//
// - program: a path (absolute, or relative to the caller's current folder even when a
//   working folder is given), or a bare name looked up in PATH.
// - working_folder: the new program's current folder; empty keeps the caller's.
// - wait: wait until the program ends and put its exit code into exit_code; a program ended
//   by a signal gives 128 + the signal number. Without wait, exit_code is left as it is and
//   the ended program is collected in the background.
//
// The new program gets standard input, output and error but no other open file of the
// caller, no blocked signals, and the default handling of the usual stop signals and of
// SIGPIPE.
//
// Returns 0 on success, else an errno code: EINVAL for an empty program or a zero byte in
// any text, ENOENT for a missing program or working folder, EACCES for a file that may not be
// run, or whatever the system reports.
int StartProgram(const std::string& program, bool wait, int& exit_code,
                 const std::vector<std::string>& parameters, const std::string& working_folder);

}  // namespace trevik
