#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace trevik {

struct RemoteEntry {
  std::uint64_t size = 0;
  bool folder = false;
};

// Remote path → entry, for the entries of listed folders.
using RemoteListing = std::map<std::string, RemoteEntry>;

// Every "\" becomes "/", every "//" becomes "/", and one trailing "/" is removed when the
// text is longer than one character.
std::string NormaliseRemoteFolder(std::string_view folder);

// The folder part of a remote path: the text before its last "/" (its last "\" when it
// holds one); "/" for a file in the root.
std::string RemoteFolderOf(std::string_view path);

// Adds the entries of a machine listing (MLSD lines "fact=value;...; name") under
// folder + "/" + name, leaving out "." and "..", the folder itself and its parent.
void AddMachineListing(std::string_view folder, std::string_view listing, RemoteListing& entries);

}  // namespace trevik
