#pragma once

#include <filesystem>
#include <string>

namespace trevik {

// The simulated terminal's "installation": the control file the launcher's terminal check
// looks for, beside the item master file in home/"sim". The file is a short marker text;
// nothing reads its contents.
std::filesystem::path SimControlFilePath(const std::filesystem::path& home);

// Puts the control file in place when it is not there yet (written at once, never a part);
// an existing file is left as it is. False with the reason when it cannot be written, or
// when something other than a file is in its place.
bool InstallSimTerminal(const std::filesystem::path& home, std::string& error);

}  // namespace trevik
