/*
 * Turns an entry order type index into a label for the dialogs and into a price type with a limit
 * price. EntryOrderPrice bounds the index first. It puts the base price on the tick grid with
 * OnTickGrid; for items that refuse market orders it uses the last trade instead. It then adds
 * whole ticks and rounds with RoundTo to the item's decimals. No state is kept between calls.
 */
#include "engine/strategy/order_prices.h"

#include <cmath>
#include <cstdio>

namespace trevik {
namespace {

// Side code of a buy, as the header's `side` argument uses it; any other value is handled as a
// sell.
constexpr std::int32_t kSideBuyCode = 2;

// Rounds to the item's decimals so that sums of ticks compare equal to typed prices.
double RoundTo(double value, std::int32_t decimals) {
  // Decimals are clamped to 0 through 9. For example, RoundTo(1234.567, 2) gives round(123456.7) /
  // 100 = 1234.57.
  const int places = decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
  const double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

}  // namespace

std::string_view OrderTypeLabel(std::int32_t index, char (&buffer)[24]) {
  if (index == 0) {
    return "시장가";
  }
  if (index == 1) {
    return "현재가";
  }
  if (index == 2) {
    return "현재가+1";
  }
  // Indexes 3 through 52 give "-N" labels with N = index - 2, so index 5 gives "현재가-3"; anything
  // else outside the table gives an empty view.
  if (index < 0 || index >= kOrderTypeCount) {
    return {};
  }
  // The returned view points into the caller's buffer and is only valid while that buffer lives
  // and is not rewritten.
  const int length = std::snprintf(buffer, sizeof(buffer), "현재가-%d", index - 2);
  return std::string_view(buffer, static_cast<std::size_t>(length));
}

std::int32_t BoundOrderType(std::int32_t index) {
  if (index < 0) {
    return 0;
  }
  return index >= kOrderTypeCount ? kOrderTypeCount - 1 : index;
}

bool NoMarketOrders(std::string_view item_code) {
  return item_code.find("HSI") != std::string_view::npos ||
         item_code.find("MHI") != std::string_view::npos;
}

double OnTickGrid(double price, double tick_size, std::int32_t side, std::int32_t decimals) {
  if (tick_size <= 0.0) {
    return price;
  }
  // The 1e-7 tolerance keeps on-grid prices whose division lands just off a whole number. Example
  // with tick 0.05: 100.03 gives 2000.6 ticks, so a buy floors to 100.00 and a sell ceils to
  // 100.05.
  const double ticks = price / tick_size;
  const double nearest = std::round(ticks);
  double whole = nearest;
  if (std::fabs(ticks - nearest) > 1e-7) {
    whole = side == kSideBuyCode ? std::floor(ticks) : std::ceil(ticks);
  }
  return RoundTo(whole * tick_size, decimals);
}

OrderPrice EntryOrderPrice(std::int32_t index, std::int32_t side, double base, double current,
                           double tick_size, std::int32_t price_decimals,
                           std::string_view item_code) {
  const std::int32_t type = BoundOrderType(index);
  // +1 for a buy and -1 for a sell, so a positive tick count always moves toward the price that
  // fills sooner.
  const double through = side == kSideBuyCode ? 1.0 : -1.0;  // toward paying more
  if (type == kOrderTypeMarket) {
    if (!NoMarketOrders(item_code)) {
      return OrderPrice{kPriceTypeMarket, 0.0};
    }
    // For these items the order is a limit order 50 ticks through the gridded last trade; a buy at
    // 20000 with tick 1 is priced 20050.
    const double start = OnTickGrid(current, tick_size, side, price_decimals);
    return OrderPrice{kPriceTypeLimit,
                      RoundTo(start + through * kMarketThroughTicks * tick_size, price_decimals)};
  }
  const double grid_base = OnTickGrid(base, tick_size, side, price_decimals);
  double offset_ticks = 0.0;
  // Type 1 keeps offset 0. Type 2 is one tick through. Types 3 and up move away on the waiting
  // side: a buy of type 5 on base 100.00 with tick 0.05 is priced at 99.85.
  if (type == 2) {
    offset_ticks = through;
  } else if (type >= 3) {
    offset_ticks = -through * (type - 2);
  }
  return OrderPrice{kPriceTypeLimit, RoundTo(grid_base + offset_ticks * tick_size, price_decimals)};
}

}  // namespace trevik
