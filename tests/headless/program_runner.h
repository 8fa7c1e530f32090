#pragma once

// Runs a program of the build as a process and reads back what it wrote: for the tests that
// drive trevik-headless (and the report after it) from the outside, as a user would.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/whole_file.h"

namespace trevik::testing_support {

struct ProgramRun {
  int exit_code = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::string text;
  ::trevik::ReadWholeFile(file, text);
  return text;
}

inline void WriteWholeFile(const std::filesystem::path& file, std::string_view text) {
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream != nullptr) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fclose(stream);
  }
}

// `program` with `arguments` (already quoted for the shell). The per-user key file goes into
// `config_home`, never the tester's own.
inline ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                             const std::filesystem::path& config_home) {
  ProgramRun run;
  const std::filesystem::path errors_file = config_home / "stderr.txt";
  std::filesystem::create_directories(config_home);
  const std::string command = "XDG_CONFIG_HOME='" + config_home.string() + "' " + program + " " +
                              arguments + " 2>'" + errors_file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    run.output.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = ReadWholeFile(errors_file);
  return run;
}

// The number after `"key": ` in a flat JSON text; NaN-free tests compare it exactly.
inline bool JsonNumber(const std::string& json, std::string_view key, double& value) {
  // Built by appending: gcc 12 at -O3 warns falsely about operator+ on short texts.
  std::string marker(1, '"');
  marker.append(key).append("\": ");
  const std::size_t at = json.find(marker);
  if (at == std::string::npos) {
    return false;
  }
  value = std::stod(json.substr(at + marker.size()));
  return true;
}

// Lines of `text` holding `part`.
inline int CountLines(const std::string& text, std::string_view part) {
  int count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    if (std::string_view(text).substr(start, end - start).find(part) != std::string_view::npos) {
      ++count;
    }
    start = end + 1;
  }
  return count;
}

}  // namespace trevik::testing_support
