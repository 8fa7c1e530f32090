#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trevik {

enum class SimCurrency { kUsd, kHkd };

// One futures contract the simulated brokerage trades. Item codes are the root followed by a
// month letter and one or two year digits ("NQZ20", "MHIH21").
struct SimProduct {
  std::string_view root;
  std::string_view name_utf8;
  double tick_size;
  double tick_value;  // per tick per contract, in the product's currency
  std::int32_t decimals;
  SimCurrency currency;
  double margin;             // per contract, in the product's currency
  std::int32_t start_price;  // in ticks: where a generated market begins
  double step_sigma;         // typical move of one tick at full activity, in ticks
  // Activity by hour of the local clock, 0 when the market is closed in that hour.
  std::array<float, 24> activity;
  std::int32_t weekend_close_hour;  // Saturday: closed from this hour
  std::int32_t week_open_hour;      // Monday: open again from this hour
};

// The products the simulated brokerage knows.
std::array<const SimProduct*, 6> AllSimProducts();

// The product of an item code (blanks around it ignored); null when the code is not a known
// root with a month letter and one or two year digits.
const SimProduct* FindSimProduct(std::string_view item_code);

// The items served when none are configured: the codes the program's item list starts with,
// and the mini Hang Seng.
std::array<std::string_view, 6> DefaultSimItemCodes();

// Whether the market of the product trades at that civil time.
bool SimMarketOpen(const SimProduct& product, std::int64_t civil_seconds);

// Activity at that civil time (0 when closed).
double SimActivity(const SimProduct& product, std::int64_t civil_seconds);

// Blanks removed from both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace trevik
