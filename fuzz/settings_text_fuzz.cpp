// Setting values as stored text, and the simulated brokerage's fault switches as the
// installation setting holds them: any text is read or refused, and what is read writes back
// to a text that reads the same.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "persistence/settings_conversions.h"
#include "sim/sim_faults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  const std::string_view text = fuzz::InputText(data, size);

  std::int32_t won = 0;
  if (ReadWonChecked(text, won)) {
    std::int32_t again = 0;
    fuzz::Require(ReadWonChecked(ShowWon(won), again) && again == won,
                  "a won amount reads back the same");
  }
  // A fee is read as typed (truncated toward zero in hundredths), so only its reading is
  // checked here, not a round trip.
  static_cast<void>(ReadFee(text));
  const std::int32_t integer = ReadInteger(text);
  fuzz::Require(ReadInteger(ShowInteger(integer)) == integer, "an integer reads back the same");

  std::vector<SimFaultSwitch> switches;
  SimRandomFaults random;
  std::string error;
  if (!ParseSimFaultList(text, switches, random, error)) {
    fuzz::Require(!error.empty(), "a refused fault list says why");
    return 0;
  }
  for (const SimFaultSwitch& fault_switch : switches) {
    SimFaultSwitch again;
    fuzz::Require(ParseSimFault(SimFaultText(fault_switch), again, error),
                  "a fault switch written reads again");
    fuzz::Require(again.kind == fault_switch.kind && again.value == fault_switch.value,
                  "a fault switch reads back the same");
  }
  return 0;
}
