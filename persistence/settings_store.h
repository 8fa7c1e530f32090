#pragma once

#include "persistence/strategy_settings.h"

namespace trevik {

class CTradeDataBase;

// Loads every settings key of the opened account from the store in one transaction (a missing
// key is inserted with its default), then derives the window texts and the fee ratio, reads the
// administrator password and sets `loaded`.
//
// When the account database cannot be read the load fails as a whole: it returns false and
// leaves settings exactly as they were (a first load stays not loaded, a reload keeps the
// last complete values); a half-read set is never handed out.
bool LoadStrategySettings(CTradeDataBase& store, StrategySettings& settings);

// Write the indicator group (64 keys) or the strategy group (103 keys) from the current
// values, each as one transaction; true once the account database was opened.
bool SaveIndicatorSettings(CTradeDataBase& store, const StrategySettings& settings);
bool SaveStrategySettings(CTradeDataBase& store, const StrategySettings& settings);

}  // namespace trevik
