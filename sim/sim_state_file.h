#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/sim_account.h"

namespace trevik {

// What the simulated brokerage keeps across a restart.
struct SimStateRecord {
  std::string identity;  // which market the positions below belong to
  std::int64_t origin = 0;
  std::int64_t now = 0;
  SimAccount account;
  std::vector<std::pair<std::string, std::uint64_t>> consumed;  // trades used per item
};

// A text of one record a line, ending with "end"; numbers in the C locale's form, reals
// written so they read back to the same value.
std::string FormatSimState(const SimStateRecord& record);

// False when the text is not a whole state (unknown version, a damaged or missing line).
bool ParseSimState(std::string_view text, SimStateRecord& record);

}  // namespace trevik
