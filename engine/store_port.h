#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/item_slot.h"
#include "engine/login_values.h"
#include "persistence/strategy_settings.h"

namespace trevik {

// What the engine keeps in and reads from the trade store. Each call opens and closes its
// database; none of them throws.
class StorePort {
 public:
  virtual ~StorePort() = default;

  // Makes `account` the account whose database the calls below use.
  virtual bool OpenAccount(std::string_view account) = 0;
  // The strategy settings of the account; false (settings untouched) when they cannot be read.
  virtual bool LoadSettings(StrategySettings& settings) = 0;
  // The code of the item to trade: entry `chosen_index` of the item list, or the list's
  // stored selection when `chosen_index` is below 0; an index outside the list falls back to
  // the first entry. False when the list is empty or cannot be read.
  virtual bool SelectedItemCode(std::int32_t chosen_index, std::string& code) = 0;
  // Stores the logged-in account as the most recent one, with the traded item and the
  // administrator password (the stored one when there is one, else `admin_password`).
  virtual bool SaveAccount(const LoginValues& login, std::string_view item_code,
                           std::string_view admin_password) = 0;
  // Loads the stored open and closed sets of the current trade into the slot's book; returns
  // the stored open quantity (entry fill quantity less exit fill quantity over the sets).
  virtual std::int32_t LoadSets(ItemSlot& slot) = 0;
  // Saves every open set of the slot under its set number.
  virtual void SaveOpenSets(const ItemSlot& slot) = 0;

  // The book's rows. Writes set `set_number` (1 to 10) with the trade id; a set of zeros
  // clears the row.
  virtual bool SaveSet(std::int32_t set_number, std::int32_t trade_id, const PositionSet& set) = 0;
  // Appends a fully exited set to the closed-trade log.
  virtual bool LogClosedSet(std::string_view account, std::string_view item_code,
                            std::int32_t trade_id, std::int32_t sequence, std::int32_t set_number,
                            const PositionSet& set) = 0;
  // Ten blank set rows, nothing else.
  virtual bool ResetSets() = 0;
  // The greatest trade id of the closed-trade log, 0 when none.
  virtual std::int32_t LastTradeId() = 0;
  // Dollars per tick per contract of `item_code` as the closed-trade log of the account shows
  // it (a logged set whose exit price differs from its entry price); 0 when none does.
  virtual double LoggedTickValue(std::string_view /*account*/, std::string_view /*item_code*/,
                                 double /*tick_size*/) {
    return 0.0;
  }
  // Closed sets of the account whose exit time (YYYYMMDDHHMMSS) lies from `from` to `to`.
  virtual std::int32_t CountClosedSets(std::string_view account, std::string_view from,
                                       std::string_view to) = 0;
};

}  // namespace trevik
