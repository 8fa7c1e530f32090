#pragma once

#include <span>
#include <string>
#include <vector>

#include "apps/import/tick_import.h"
#include "base/program_help.h"

namespace trevik {

struct ImportOptions {
  std::string item;
  ImportSettings settings;  // without the item's tick size and decimals
  std::vector<std::string> inputs;
  std::string out;  // "" for standard output
};

// The command line after the program's name; false with the reason.
bool ParseImportOptions(std::span<const char* const> arguments, ImportOptions& options,
                        std::string& error);

// The --help text and the manual page.
const ProgramHelp& ImportProgramHelp();

}  // namespace trevik
