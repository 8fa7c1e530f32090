/*
 * Holds the table of simulated futures products and answers three questions about them: which
 * product an item code names, whether its exchange is in session at a civil time of the Korean
 * clock, and how active trading is then. Session checks turn the Korean civil time into UTC and
 * then into the exchange's local time, through time zones loaded once. Activity reads an hourly
 * table indexed by the Korean hour.
 */
#include "sim/products.h"

#include <string>

#include "base/time_zone.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// Activity by hour of the local (Korean) clock while the market is open. Chicago is busiest
// in the American session (23:30 to 06:00 here); Hong Kong in its day session, quieter at
// night. Closed hours come from the sessions, not from these tables.
constexpr std::array<float, 24> kChicagoActivity = {
    1.0F,  0.9F,  0.8F, 0.8F, 0.9F, 1.2F,  // 00-05
    0.3F,  0.3F,  0.3F, 0.3F, 0.3F, 0.3F,  // 06-11
    0.25F, 0.25F, 0.3F, 0.3F, 0.5F, 0.6F,  // 12-17
    0.5F,  0.5F,  0.5F, 0.6F, 0.9F, 1.5F,  // 18-23
};
constexpr std::array<float, 24> kHongKongActivity = {
    0.35F, 0.3F,  0.3F,  0.25F, 0.25F, 0.25F,  // 00-05
    0.25F, 0.25F, 0.25F, 0.25F, 1.5F,  1.0F,   // 06-11
    0.8F,  0.8F,  0.9F,  0.8F,  1.2F,  0.4F,   // 12-17
    0.4F,  0.4F,  0.4F,  0.5F,  0.5F,  0.4F,   // 18-23
};

// Fields follow SimProduct's order, and prices are kept in ticks: NQ's start price of 48000 ticks
// at 0.25 per tick is 12000.00, MHI's 26500 ticks at 1.0 is 26500.
constexpr SimProduct kProducts[] = {
    // Longer roots first, so "MNQZ20" is not taken for "NQ".
    {"MNQ", "마이크로 나스닥", 0.25, 0.5, 2, SimCurrency::kUsd, 1760.0, 48000, 1.2,
     kChicagoActivity, SimExchange::kChicago, 0.62},
    {"MES", "마이크로 S&P 500", 0.25, 1.25, 2, SimCurrency::kUsd, 1265.0, 14600, 0.9,
     kChicagoActivity, SimExchange::kChicago, 0.62},
    {"MHI", "미니 항생", 1.0, 10.0, 0, SimCurrency::kHkd, 26000.0, 26500, 1.6, kHongKongActivity,
     SimExchange::kHongKong, 10.0},
    {"NQ", "미니 나스닥", 0.25, 5.0, 2, SimCurrency::kUsd, 17600.0, 48000, 1.2, kChicagoActivity,
     SimExchange::kChicago, 2.49},
    {"ES", "미니 S&P 500", 0.25, 12.5, 2, SimCurrency::kUsd, 12650.0, 14600, 0.9, kChicagoActivity,
     SimExchange::kChicago, 2.49},
    {"HSI", "항생", 1.0, 50.0, 0, SimCurrency::kHkd, 130000.0, 26500, 1.6, kHongKongActivity,
     SimExchange::kHongKong, 30.0},
};

// The zones, read once from the system's database (or the rules kept for them).
struct ExchangeZones {
  TimeZone seoul;
  TimeZone chicago;
  TimeZone hong_kong;
  ExchangeZones() {
    std::string error;
    TimeZone::Load("Asia/Seoul", seoul, error);
    TimeZone::Load("America/Chicago", chicago, error);
    TimeZone::Load("Asia/Hong_Kong", hong_kong, error);
  }
};

const ExchangeZones& Zones() {
  // A function-local static is built once, on the first call, even with several threads; later
  // calls reuse the loaded zones.
  static const ExchangeZones zones;
  return zones;
}

constexpr std::int64_t Minute(int hour, int minute) {
  return hour * 60 + minute;
}

// Sunday 17:00 to Friday 16:00 of Chicago, closed from 16:00 to 17:00 every day.
bool ChicagoOpen(int weekday, std::int64_t minute) {
  // The daily break is checked before the weekday, so Sunday 16:30 is closed and Sunday 17:00
  // opens the week.
  if (minute >= Minute(16, 0) && minute < Minute(17, 0)) {
    return false;
  }
  switch (weekday) {
    case 6:
      return false;
    case 0:
      return minute >= Minute(17, 0);
    case 5:
      return minute < Minute(16, 0);
    default:
      return true;
  }
}

// Monday to Friday: 09:15 to 12:00, 13:00 to 16:30 and 17:15 to 03:00 of the next morning.
bool HongKongOpen(int weekday, std::int64_t minute) {
  if (minute < Minute(3, 0)) {
    // Minutes before 03:00 belong to the previous day's night session: Monday 01:00 is closed
    // because Sunday had none, while Saturday 02:00 continues Friday night.
    return weekday >= 2 && weekday <= 6;  // the night session of the day before
  }
  if (weekday == 0 || weekday == 6) {
    return false;
  }
  return (minute >= Minute(9, 15) && minute < Minute(12, 0)) ||
         (minute >= Minute(13, 0) && minute < Minute(16, 30)) || minute >= Minute(17, 15);
}

bool IsMonthLetter(char c) {
  // The twelve futures month codes, January to December.
  for (const char m : std::string_view("FGHJKMNQUVXZ")) {
    if (c == m) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::array<const SimProduct*, 6> AllSimProducts() {
  // Pointers into the static table, valid for the whole run.
  return {&kProducts[0], &kProducts[1], &kProducts[2], &kProducts[3], &kProducts[4], &kProducts[5]};
}

std::string_view TrimBlanks(std::string_view text) {
  // Only spaces and tabs count as blanks.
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
    // The code must be the root followed by two or three characters, a month letter and one or two
    // digits. Example: "MHIH21" has root MHI and length 6, within 5..6, and its rest "H21" passes;
    // "NQZ2020" is too long for NQ.
    if (code.size() < product.root.size() + 2 || code.size() > product.root.size() + 3 ||
        code.substr(0, product.root.size()) != product.root) {
      continue;
    }
    const std::string_view rest = code.substr(product.root.size());
    // The length check guarantees that rest has at least two characters.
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

bool SimMarketOpen(const SimProduct& product, std::int64_t civil_seconds) {
  const ExchangeZones& zones = Zones();
  // Civil seconds are read as Seoul local time, turned into UTC, then into the exchange's local
  // seconds, so the exchange's daylight saving shifts its sessions on the Korean clock.
  const std::int64_t utc = zones.seoul.UtcOf(civil_seconds);
  const bool chicago = product.exchange == SimExchange::kChicago;
  const std::int64_t local = (chicago ? zones.chicago : zones.hong_kong).LocalOf(utc);
  const std::int64_t day = FloorDiv(local, kSecondsPerDay);
  // local is at least day*86400, so plain division gives the minute of the day, 0..1439.
  const std::int64_t minute = (local - day * kSecondsPerDay) / 60;
  const int weekday = DayOfWeek(local);
  return chicago ? ChicagoOpen(weekday, minute) : HongKongOpen(weekday, minute);
}

double SimActivity(const SimProduct& product, std::int64_t civil_seconds) {
  if (!SimMarketOpen(product, civil_seconds)) {
    return 0.0;
  }
  // The hour index comes from the Korean civil clock, not the exchange's; in_day is 0..86399, so
  // the index is 0..23. Example: 23:45 on the Korean clock reads index 23, which is 1.5 for
  // Chicago products.
  const std::int64_t in_day =
      civil_seconds - FloorDiv(civil_seconds, kSecondsPerDay) * kSecondsPerDay;
  return static_cast<double>(product.activity[static_cast<std::size_t>(in_day / 3600)]);
}

}  // namespace trevik
