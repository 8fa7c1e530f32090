// Tick files as people bring them: any text is refused with its line, or reads into ticks on
// the item's price grid, in time order.
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "sim/tick_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  constexpr double kTickSize = 0.25;
  std::vector<SimTick> ticks;
  std::string error;
  if (!ParseTickText(fuzz::InputText(data, size), kTickSize, ticks, error)) {
    fuzz::Require(!error.empty(), "a refused tick file says why");
    return 0;
  }
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    fuzz::Require(ticks[i].price > 0 && ticks[i].volume >= 0, "a tick has a price and a volume");
    fuzz::Require(i == 0 || ticks[i - 1].time <= ticks[i].time, "ticks in time order");
  }
  return 0;
}
