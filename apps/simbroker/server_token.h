#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trevik {

// The token a TCP client gives in its greeting: DIR/simbroker.token, made at start when
// missing (random, mode 0600). A file that others may read is refused. The token is never
// logged.
bool LoadOrMakeServerToken(const std::filesystem::path& file, std::string& token,
                           std::string& error);

// Compares without leaking where the texts differ.
bool SameToken(std::string_view given, std::string_view expected);

}  // namespace trevik
