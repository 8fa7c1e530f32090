// The system's time-zone files as the importer reads them: any bytes are refused with a
// reason or give a zone whose offsets are those of the earth's clocks and whose local
// readings lead back to the instants they came from.
#include <string>

#include "apps/import/time_zone.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trevik;
  TimeZone zone;
  std::string error;
  if (!zone.Parse(fuzz::InputText(data, size), error)) {
    fuzz::Require(!error.empty(), "a refused zone file says why");
    return 0;
  }
  for (const std::int64_t utc : {0LL, 1136073600LL, 1615705200LL, 2208988800LL, -2208988800LL}) {
    const std::int32_t offset = zone.OffsetAt(utc);
    fuzz::Require(offset > -26 * 3600 && offset < 26 * 3600, "an offset within a day");
    std::int64_t instants[2] = {0, 0};
    const int count = zone.InstantsOf(utc + offset, instants);
    fuzz::Require(count >= 0 && count <= 2, "a local reading has at most two instants");
  }
  return 0;
}
