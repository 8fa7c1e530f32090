/*
 * Turns remote folder paths and MLSD directory listings into a map from full remote path to size
 * and folder flag. NormaliseRemoteFolder and RemoteFolderOf work on path text only.
 * AddMachineListing parses one listing per call into a RemoteListing the caller owns, so the
 * listings of several folders can be merged into one map.
 */
#include "launcher/core/remote_listing.h"

#include <charconv>

#include "base/text_lines.h"

namespace trevik {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

}  // namespace

std::string NormaliseRemoteFolder(std::string_view folder) {
  // Backslashes become slashes first so that the collapse below treats both alike: "x\y//" becomes
  // "x/y//", then "x/y/", then "x/y". A lone "/" keeps its slash, and empty text stays empty.
  std::string text(folder);
  for (char& c : text) {
    if (c == '\\') {
      c = '/';
    }
  }
  std::string single;
  for (char c : text) {
    if (c == '/' && !single.empty() && single.back() == '/') {
      continue;
    }
    single += c;
  }
  if (single.size() > 1 && single.back() == '/') {
    single.pop_back();
  }
  return single;
}

std::string RemoteFolderOf(std::string_view path) {
  const std::size_t cut =
      path.find('\\') != std::string_view::npos ? path.rfind('\\') : path.rfind('/');
  if (cut == std::string_view::npos) {
    return {};
  }
  return cut == 0 ? std::string("/") : std::string(path.substr(0, cut));
}

void AddMachineListing(std::string_view folder, std::string_view listing, RemoteListing& entries) {
  // For the root the prefix is empty, so names become "/name" rather than "//name".
  const std::string prefix = folder == "/" ? std::string() : std::string(folder);
  std::string_view rest = listing;
  while (!rest.empty()) {
    // A line "type=file;size=42; a.zip" listed for "/pub" splits at its first blank into facts and
    // name, and ends up as "/pub/a.zip" with size 42. Lines without a blank are skipped.
    const std::string_view line = TakeLine(rest);
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) {
      continue;
    }
    const std::string_view facts = line.substr(0, blank);
    const std::string_view name = line.substr(blank + 1);
    if (name.empty() || name == "." || name == "..") {
      continue;
    }
    RemoteEntry entry;
    bool skip = false;
    std::size_t fact_start = 0;
    while (fact_start < facts.size()) {
      std::size_t fact_end = facts.find(';', fact_start);
      if (fact_end == std::string_view::npos) {
        fact_end = facts.size();
      }
      const std::string_view fact = facts.substr(fact_start, fact_end - fact_start);
      fact_start = fact_end + 1;
      const std::size_t equals = fact.find('=');
      if (equals == std::string_view::npos) {
        continue;
      }
      // Fact keys and type values are lowercased, so "Type=DIR" counts as a folder. When a fact
      // repeats, the later one wins.
      const std::string key = Lower(fact.substr(0, equals));
      const std::string_view value = fact.substr(equals + 1);
      if (key == "type") {
        const std::string type = Lower(value);
        if (type == "cdir" || type == "pdir") {
          skip = true;
        }
        entry.folder = type == "dir" || type == "cdir" || type == "pdir";
      } else if (key == "size") {
        // A size that does not parse leaves the entry's size at 0.
        std::from_chars(value.data(), value.data() + value.size(), entry.size);
      }
    }
    if (!skip) {
      // A name that is listed again replaces the earlier entry.
      entries[prefix + "/" + std::string(name)] = entry;
    }
  }
}

}  // namespace trevik
