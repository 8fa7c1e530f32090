#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace trevik {

enum class SimCurrency { kUsd, kHkd };

// Where a product trades, which sets its sessions and their time zone: the Chicago equity
// index futures (America/Chicago, Sunday 17:00 to Friday 16:00 with a daily break from 16:00
// to 17:00), the Hang Seng futures (Asia/Hong_Kong, a day session 09:15 to 12:00 and 13:00 to
// 16:30, a night session 17:15 to 03:00 of the next morning, Monday to Friday).
enum class SimExchange { kChicago, kHongKong };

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
  // Activity by hour of the local clock while the market is open.
  std::array<float, 24> activity;
  SimExchange exchange;
  double fee;  // per contract per side, in the product's currency
};

// The products the simulated brokerage knows.
std::array<const SimProduct*, 6> AllSimProducts();

// The product of an item code (blanks around it ignored); null when the code is not a known
// root with a month letter and one or two year digits.
const SimProduct* FindSimProduct(std::string_view item_code);

// The items served when none are configured: the codes the program's item list starts with,
// and the mini Hang Seng.
std::array<std::string_view, 6> DefaultSimItemCodes();

// Whether the market of the product trades at that civil time of the local (Korean) clock,
// with the exchange's time zone and daylight saving.
bool SimMarketOpen(const SimProduct& product, std::int64_t civil_seconds);

// Activity at that civil time (0 when closed).
double SimActivity(const SimProduct& product, std::int64_t civil_seconds);

// Blanks removed from both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace trevik
