// Vendors' market data as trevik-import reads it: any lines give trades on the item's grid in
// time order, or are reported as bad lines, and every trade comes from a row read.
#include <string>

#include "apps/import/tick_import.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  if (size == 0) {
    return 0;
  }
  ImportSettings settings;
  settings.tick_size = 0.25;
  // The first byte chooses whether the input's clock is a zone of its own.
  settings.from_zone = (data[0] & 1) != 0 ? "America/Chicago" : "";
  TickImport import;
  std::string error;
  if (!import.Begin(settings, error)) {
    return 0;  // no time-zone database on this machine
  }
  std::string_view text = fuzz::InputText(data + 1, size - 1);
  import.BeginFile("input.csv");
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    import.AddLine(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  if (!import.EndFile(error)) {
    fuzz::Require(!error.empty(), "a refused input says why");
    return 0;
  }
  import.Finish();
  const auto& ticks = import.ticks();
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    fuzz::Require(ticks[i].price > 0 && ticks[i].volume >= 0, "a trade has a price and volume");
    fuzz::Require(i == 0 || ticks[i - 1].time <= ticks[i].time, "trades in time order");
  }
  // A trade line gives one trade, a bar four.
  fuzz::Require(ticks.size() <= 4 * import.summary().rows, "every trade comes from a row");
  return 0;
}
