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
};

}  // namespace trevik
