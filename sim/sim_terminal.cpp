/*
 * Puts the simulated terminal's files under home/"sim": a marker control file, written only when
 * absent, and an item master file built from the simulated products of the given codes.
 * InstallSimTerminalFiles goes through InstallSimTerminal first, so the item master is written
 * only once the marker is in place.
 */
#include "sim/sim_terminal.h"

#include <system_error>

#include <algorithm>

#include "base/atomic_file.h"
#include "sim/item_master_writer.h"
#include "sim/products.h"

namespace trevik {
namespace {

constexpr char kControlFileText[] =
    "trevik simulated terminal\n"
    "The simulated brokerage stands in for the terminal's control; this file marks it as "
    "installed.\n";

}  // namespace

std::filesystem::path SimControlFilePath(const std::filesystem::path& home) {
  return home / "sim" / "QXOpenApiW.ocx";
}

bool InstallSimTerminal(const std::filesystem::path& home, std::string& error) {
  const std::filesystem::path file = SimControlFilePath(home);
  std::error_code code;
  // With the error_code overload a missing file gives a not-found status instead of an exception,
  // so it falls through to the write.
  const std::filesystem::file_status status = std::filesystem::status(file, code);
  if (std::filesystem::is_regular_file(status)) {
    return true;
  }
  if (std::filesystem::exists(status)) {
    error = file.string() + " is not a file";
    return false;
  }
  if (!WriteFileAtomically(file, kControlFileText, {.make_folder = true}, error)) {
    return false;
  }
  return true;
}

bool InstallSimTerminalFiles(const std::filesystem::path& home,
                             const std::vector<std::string>& codes, std::string& error) {
  if (!InstallSimTerminal(home, error)) {
    return false;
  }
  // A code that lies within another one goes after it.
  std::vector<ItemMasterRecord> records;
  for (const std::string& code : codes) {
    if (const SimProduct* product = FindSimProduct(code); product != nullptr) {
      records.push_back(ItemMasterRecord{code, std::string(product->name_utf8), product->decimals,
                                         product->tick_size, 1, 0});
    }
  }
  // Longer codes first, e.g. "MNQZ20" before "NQZ20", which lies within it. The sort is stable, so
  // codes of equal length keep the caller's order.
  std::stable_sort(records.begin(), records.end(),
                   [](const ItemMasterRecord& a, const ItemMasterRecord& b) {
                     return a.code.size() > b.code.size();
                   });
  const std::filesystem::path master = SimItemMasterPath(home);
  if (!WriteItemMasterFile(master, records)) {
    error = "cannot write " + master.string();
    return false;
  }
  return true;
}

}  // namespace trevik
