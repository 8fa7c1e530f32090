/*
 * Saves and reloads the trading state through one database: the account login and item choice, the
 * strategy settings, the position's open sets and the closed-trade log. Most methods forward a
 * single database call and report true only when it returns 1. LoadSets refills a slot's book from
 * the stored rows. LoggedTickValue recovers a contract's tick value from logged profits when
 * nothing else supplied one.
 */
#include "engine/book/trade_store.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/book/position_book.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"

namespace trevik {

bool TradeStore::OpenAccount(std::string_view account) {
  return database_.OpenAccount(account) == 1;
}

bool TradeStore::LoadSettings(StrategySettings& settings) {
  return LoadStrategySettings(database_, settings);
}

bool TradeStore::SelectedItemCode(std::int32_t chosen_index, std::string& code) {
  ItemList list;
  const int stored_index = LoadItemList(database_, list);
  // A negative chosen index means nothing was chosen, so the stored index is used; any index
  // outside the shown items falls back to the first one.
  int index = chosen_index >= 0 ? chosen_index : stored_index;
  if (index < 0 || index >= kShownItemCount) {
    index = 0;
  }
  code = list.entries[index].code;
  // An empty code at the chosen entry is reported as false.
  return !code.empty();
}

bool TradeStore::SaveAccount(const LoginValues& login, std::string_view item_code,
                             std::string_view admin_password) {
  AccountRecord record;
  record.id = login.user_id;
  record.password = login.password;
  record.cert_password = login.certificate_password;
  record.account_number = login.account_number;
  record.account_password = login.account_password;
  record.server_type = login.server_type;
  record.trade_item = std::string(item_code);
  record.admin_password = std::string(admin_password);
  database_.GetAdminPassword(record.admin_password);
  return database_.SaveAccount(record) == 1;
}

std::int32_t TradeStore::LoadSets(ItemSlot& slot) {
  StoredBook stored;
  // The database's return is passed through unchanged; RestoreBook treats a negative value as a
  // failed read.
  const int open_quantity = database_.LoadSets(stored);
  PositionBook& book = slot.book;
  book.trade_id = stored.trade_id;
  book.open_count = 0;
  // Stored rows beyond kMaxOpenSets are dropped, so open_count never exceeds the array.
  for (int i = 0; i < stored.open_count && i < kMaxOpenSets; ++i) {
    book.open_sets[i] = stored.open_sets[i];
    ++book.open_count;
  }
  // Every stored closed set counts in the sums; the ring keeps the newest.
  book.closed_count = 0;
  book.closed_profit_sum = 0.0;
  book.closed_fee_sum = 0.0;
  for (const PositionSet& set : stored.closed_sets) {
    AddClosedSet(book, set);
  }
  book.entered_quantity = stored.entered_quantity;
  return open_quantity;
}

void TradeStore::SaveOpenSets(const ItemSlot& slot) {
  // Rows are written with numbers from 1, the same set numbering SaveSet takes.
  for (int i = 0; i < slot.book.open_count && i < kMaxOpenSets; ++i) {
    database_.SaveSet(i + 1, slot.book.trade_id, slot.book.open_sets[i]);
  }
}

bool TradeStore::SaveSet(std::int32_t set_number, std::int32_t trade_id, const PositionSet& set) {
  return database_.SaveSet(set_number, trade_id, set) == 1;
}

bool TradeStore::LogClosedSet(std::string_view account, std::string_view item_code,
                              std::int32_t trade_id, std::int32_t sequence, std::int32_t set_number,
                              const PositionSet& set) {
  return database_.LogClosedSet(account, item_code, trade_id, sequence, set_number, set) == 1;
}

bool TradeStore::ResetSets() {
  return database_.ResetSets() == 1;
}

std::int32_t TradeStore::LastTradeId() {
  return database_.LastTradeId();
}

std::int32_t TradeStore::CountClosedSets(std::string_view account, std::string_view from,
                                         std::string_view to) {
  // As many trades as the trades panel lists for a day.
  constexpr int kCapacity = 10000;
  std::vector<TradeRow> rows(kCapacity);
  // Each bound must begin with an eight-character date; whatever follows it is passed as the time
  // part, which may be empty.
  if (from.size() < 8 || to.size() < 8) {
    return 0;
  }
  return database_.GetTrades(rows.data(), kCapacity, account, from.substr(0, 8), from.substr(8),
                             to.substr(0, 8), to.substr(8));
}

double TradeStore::LoggedTickValue(std::string_view account, std::string_view item_code,
                                   double tick_size) {
  constexpr int kCapacity = 10000;
  std::vector<TradeRow> rows(kCapacity);
  // These bounds take every logged trade of the account, whatever its date.
  const int count = database_.GetTrades(rows.data(), kCapacity, account, "00000000", "000000",
                                        "99999999", "999999");
  // The newest first: the log lists them oldest first.
  for (int i = count - 1; i >= 0; --i) {
    const TradeRow& row = rows[static_cast<std::size_t>(i)];
    // The price move is negated for rows whose side is 1.
    const double moved = (row.out_price - row.in_price) * (row.side == 1 ? -1.0 : 1.0);
    if (std::string_view(row.code) != item_code || row.volume <= 0 || tick_size <= 0.0 ||
        std::fabs(moved) < tick_size / 2.0) {
      continue;
    }
    // Example: in 100.00, out 100.50, tick 0.25 and volume 3 give 2 ticks × 3 = 6; a profit of
    // 30000 then yields 5000 per tick. Moves under half a tick were skipped above, so the divisor
    // is never 0.
    const double ticks = std::round(moved / tick_size) * row.volume;
    const double value = row.profit / ticks;
    if (std::isfinite(value) && value > 0.0) {
      return value;
    }
  }
  // 0 means no logged trade of this item gave a finite, positive value.
  return 0.0;
}

}  // namespace trevik
