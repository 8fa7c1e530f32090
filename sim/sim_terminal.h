#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace trevik {

// The simulated terminal's "installation": the control file the launcher's terminal check
// looks for, beside the item master file in home/"sim". The file is a short marker text;
// nothing reads its contents.
std::filesystem::path SimControlFilePath(const std::filesystem::path& home);

// Puts the control file in place when it is not there yet (written at once, never a part);
// an existing file is left as it is. False with the reason when it cannot be written, or
// when something other than a file is in its place.
bool InstallSimTerminal(const std::filesystem::path& home, std::string& error);

// The terminal's files of a home: the control file and the item master file of the items
// (the simulated products of those codes; a code without a product is left out). A program
// that trades over a brokerage server has its terminal files in its own home.
bool InstallSimTerminalFiles(const std::filesystem::path& home,
                             const std::vector<std::string>& codes, std::string& error);

}  // namespace trevik
