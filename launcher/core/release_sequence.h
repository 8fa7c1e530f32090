#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevik {

// Every signed release manifest carries a sequence number that grows with each publication.
// The launcher remembers the highest one it accepted in "launcher.state" beside the
// installation (the folder of the programs it protects) and refuses a manifest with a lower
// one, so an old manifest (signed, but replayed by a changed server) cannot bring an older
// program back.

inline constexpr const char* kLauncherStateFile = "launcher.state";

// A sequence number as the release list writes it: decimal digits only, 1 or more.
bool ParseReleaseSequence(std::string_view text, std::uint64_t& sequence);

// The highest accepted sequence; 0 when the launcher never accepted a list (no state file).
// False with the reason when the state file cannot be read or is not the launcher's.
bool ReadAcceptedReleaseSequence(const std::string& state_folder, std::uint64_t& sequence,
                                 std::string& error_text);

// Accepts a verified list's sequence when it is not below the highest accepted one, and
// remembers a higher one at once (written atomically). False with the reason when it is
// lower, or when the state cannot be read or written: the list must then not be used.
bool AcceptReleaseSequence(const std::string& state_folder, std::uint64_t sequence,
                           std::string& error_text);

}  // namespace trevik
