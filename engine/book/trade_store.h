/*
 * Declares the engine's StorePort over a trade database. Each override of the port is implemented
 * against the one CTradeDataBase the store is given: opening and saving the account, loading
 * settings, looking up the chosen item code, saving, resetting and logging position sets, reading
 * the last trade id, counting closed sets and reading the logged tick value.
 */
#pragma once

#include "engine/store_port.h"

namespace trevik {

class CTradeDataBase;

// The engine's store over the trade database.
class TradeStore final : public StorePort {
 public:
  explicit TradeStore(CTradeDataBase& database) : database_(database) {}

  bool OpenAccount(std::string_view account) override;
  bool LoadSettings(StrategySettings& settings) override;
  bool SelectedItemCode(std::int32_t chosen_index, std::string& code) override;
  bool SaveAccount(const LoginValues& login, std::string_view item_code,
                   std::string_view admin_password) override;
  // The stored quantity is −1 when the stored sets cannot be read, which never matches a
  // position.
  std::int32_t LoadSets(ItemSlot& slot) override;
  void SaveOpenSets(const ItemSlot& slot) override;
  bool SaveSet(std::int32_t set_number, std::int32_t trade_id, const PositionSet& set) override;
  bool LogClosedSet(std::string_view account, std::string_view item_code, std::int32_t trade_id,
                    std::int32_t sequence, std::int32_t set_number,
                    const PositionSet& set) override;
  bool ResetSets() override;
  std::int32_t LastTradeId() override;
  std::int32_t CountClosedSets(std::string_view account, std::string_view from,
                               std::string_view to) override;
  double LoggedTickValue(std::string_view account, std::string_view item_code,
                         double tick_size) override;

 private:
  // Held by reference, so the database must outlive the store and the store cannot be
  // copy-assigned. It is bound once, in the constructor, and every override reaches storage only
  // through it.
  CTradeDataBase& database_;
};

}  // namespace trevik
