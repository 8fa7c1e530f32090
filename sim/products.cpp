#include "sim/products.h"

#include "sim/civil_time.h"

namespace trevik {
namespace {

// Hours of the local (Korean) clock. The index markets of Chicago trade from 07:00 to 06:00
// the next morning with the American session (23:30 to 06:00) the busiest; Hong Kong trades
// a day session (10:00 to 17:00 with a break from 13:00) and a quieter night session until
// 04:00. Sessions are kept to whole hours.
constexpr std::array<float, 24> kChicagoActivity = {
    1.0F,  0.9F,  0.8F, 0.8F, 0.9F, 1.2F,  // 00-05
    0.0F,  0.3F,  0.3F, 0.3F, 0.3F, 0.3F,  // 06-11
    0.25F, 0.25F, 0.3F, 0.3F, 0.5F, 0.6F,  // 12-17
    0.5F,  0.5F,  0.5F, 0.6F, 0.9F, 1.5F,  // 18-23
};
constexpr std::array<float, 24> kHongKongActivity = {
    0.35F, 0.3F, 0.3F, 0.25F, 0.0F, 0.0F,  // 00-05
    0.0F,  0.0F, 0.0F, 0.0F,  1.5F, 1.0F,  // 06-11
    0.8F,  0.0F, 0.9F, 0.8F,  1.2F, 0.0F,  // 12-17
    0.4F,  0.4F, 0.4F, 0.5F,  0.5F, 0.4F,  // 18-23
};

constexpr SimProduct kProducts[] = {
    // Longer roots first, so "MNQZ20" is not taken for "NQ".
    {"MNQ", "마이크로 나스닥", 0.25, 0.5, 2, SimCurrency::kUsd, 1760.0, 48000, 1.2,
     kChicagoActivity, 6, 7},
    {"MES", "마이크로 S&P 500", 0.25, 1.25, 2, SimCurrency::kUsd, 1265.0, 14600, 0.9,
     kChicagoActivity, 6, 7},
    {"MHI", "미니 항생", 1.0, 10.0, 0, SimCurrency::kHkd, 26000.0, 26500, 1.6, kHongKongActivity, 4,
     10},
    {"NQ", "미니 나스닥", 0.25, 5.0, 2, SimCurrency::kUsd, 17600.0, 48000, 1.2, kChicagoActivity, 6,
     7},
    {"ES", "미니 S&P 500", 0.25, 12.5, 2, SimCurrency::kUsd, 12650.0, 14600, 0.9, kChicagoActivity,
     6, 7},
    {"HSI", "항생", 1.0, 50.0, 0, SimCurrency::kHkd, 130000.0, 26500, 1.6, kHongKongActivity, 4,
     10},
};

bool IsMonthLetter(char c) {
  for (const char m : std::string_view("FGHJKMNQUVXZ")) {
    if (c == m) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::array<const SimProduct*, 6> AllSimProducts() {
  return {&kProducts[0], &kProducts[1], &kProducts[2], &kProducts[3], &kProducts[4], &kProducts[5]};
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

const SimProduct* FindSimProduct(std::string_view item_code) {
  const std::string_view code = TrimBlanks(item_code);
  for (const SimProduct& product : kProducts) {
    if (code.size() < product.root.size() + 2 || code.size() > product.root.size() + 3 ||
        code.substr(0, product.root.size()) != product.root) {
      continue;
    }
    const std::string_view rest = code.substr(product.root.size());
    if (!IsMonthLetter(rest[0])) {
      continue;
    }
    bool digits = true;
    for (const char c : rest.substr(1)) {
      digits = digits && c >= '0' && c <= '9';
    }
    if (digits) {
      return &product;
    }
  }
  return nullptr;
}

std::array<std::string_view, 6> DefaultSimItemCodes() {
  return {"NQZ20", "MNQZ20", "ESZ20", "MESZ20", "HSIZ20", "MHIZ20"};
}

double SimActivity(const SimProduct& product, std::int64_t civil_seconds) {
  const std::int64_t in_day =
      civil_seconds - FloorDiv(civil_seconds, kSecondsPerDay) * kSecondsPerDay;
  const int hour = static_cast<int>(in_day / 3600);
  const int weekday = DayOfWeek(civil_seconds);
  if (weekday == 0 || (weekday == 6 && hour >= product.weekend_close_hour) ||
      (weekday == 1 && hour < product.week_open_hour)) {
    return 0.0;
  }
  return static_cast<double>(product.activity[static_cast<std::size_t>(hour)]);
}

bool SimMarketOpen(const SimProduct& product, std::int64_t civil_seconds) {
  return SimActivity(product, civil_seconds) > 0.0;
}

}  // namespace trevik
