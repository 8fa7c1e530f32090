#include "persistence/settings_store.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "persistence/settings_catalogue.h"
#include "persistence/trade_database.h"

namespace trevik {

bool LoadStrategySettings(CTradeDataBase& store, StrategySettings& settings) {
  StrategySettings fresh;
  const SettingReader read = [&store](std::string_view name, std::int32_t default_value,
                                      std::int32_t& value) {
    return store.GetSetting(name, default_value, value) != 0;
  };
  if (!ReadSettingKeys(read, fresh)) {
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
