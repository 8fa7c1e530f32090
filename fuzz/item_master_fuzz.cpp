// The terminal's item master file: any contents and any item code give found, not found or
// unreadable, and a found record always has a usable tick size.
#include <algorithm>
#include <cmath>

#include "engine/item_master.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  if (size == 0) {
    return 0;
  }
  // The first byte says how long the item code is; the code is taken from what follows.
  const std::string_view input = fuzz::InputText(data + 1, size - 1);
  const std::size_t code_length = std::min<std::size_t>(data[0] % 12, input.size());
  const std::string_view code = input.substr(0, code_length);
  const std::string_view contents = input.substr(code_length);
  ItemMasterEntry entry{};
  if (FindItemMasterEntry(contents, code, entry) == ItemMasterResult::kFound) {
    fuzz::Require(std::isfinite(entry.tick_size) && entry.tick_size > 0.0,
                  "a found item has a tick size above zero");
    fuzz::Require(code.size() <= 8, "a code longer than 8 characters is never found");
  }
  return 0;
}
