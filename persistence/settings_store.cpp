#include "persistence/settings_store.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/settings_catalogue.h"
#include "persistence/trade_database.h"

namespace trevik {

bool LoadStrategySettings(CTradeDataBase& store, StrategySettings& settings) {
  StrategySettings fresh;
  // One transaction for all keys: a first load inserts every key with its default, and one
  // commit for them all is what keeps a fresh home folder from waiting on a disk flush per key.
  const auto read_all = [&fresh](const CTradeDataBase::SettingGetter& get) {
    return ReadSettingKeys(get, fresh);
  };
  if (store.ReadSettings(read_all) == 0) {
    return false;
  }
  // The password is not needed to trade: when it cannot be read it stays empty.
  std::string password;
  store.GetAdminPassword(password);
  SetAdminPasswordText(fresh, password);
  fresh.loaded = true;
  settings = fresh;
  return true;
}

bool SaveIndicatorSettings(CTradeDataBase& store, const StrategySettings& settings) {
  IndicatorGroupRecords records{};
  BuildIndicatorGroup(settings, records);
  return store.SaveSettings(records.data(), static_cast<int>(records.size())) != 0;
}

bool SaveStrategySettings(CTradeDataBase& store, const StrategySettings& settings) {
  StrategyGroupRecords records{};
  BuildStrategyGroup(settings, records);
  return store.SaveSettings(records.data(), static_cast<int>(records.size())) != 0;
}

}  // namespace trevik
