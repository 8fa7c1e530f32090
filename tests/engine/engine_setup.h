#pragma once

// The set-up the engine tests share: a fresh temporary folder per test, a home folder in it
// with the item master file of the test's items, and an engine over test ports on the
// simulated loop, logged in.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "sim/item_master_writer.h"

namespace trevik {

// Items of the tests: a Nasdaq contract (0.25 tick, two decimals), an S&P contract and a
// Hang Seng contract (whole points).
inline const ItemMasterRecord kNasdaqItem{"NQH27", "나스닥", 2, 0.25, 1, 0};
inline const ItemMasterRecord kSp500Item{"ESH27", "S&P", 2, 0.25, 1, 0};
inline const ItemMasterRecord kHangSengItem{"HSIZ6", "항셍", 0, 1.0, 1, 0};

// "<temp>/trevik_<kind>_<pid>_<test name>", emptied; the name keeps parallel runs and tests
// apart.
inline std::filesystem::path FreshTestFolder(const std::string& kind) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("trevik_" + kind + "_" + std::to_string(::getpid()) + "_" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  return folder;
}

// The home folder with its "Log" folder and the item master file of `items`; false when the
// file could not be written.
inline bool CreateTestHome(const std::filesystem::path& home,
                           const std::vector<ItemMasterRecord>& items) {
  std::filesystem::create_directories(home / "Log");
  return WriteItemMasterFile(DefaultItemMasterPath(home), items);
}

// An engine over the given ports, its events delivered by the loop, logged in to `account`
// on `server_type` (1 the mock server).
struct EngineOnLoop {
  std::unique_ptr<TradingEngine> engine;
  std::unique_ptr<EngineEventReceiver> receiver;
};

inline EngineOnLoop StartEngineOnLoop(DisplayPort& display, RequestPort& requests,
                                      SimulatedLoop& loop, StorePort& store,
                                      const std::filesystem::path& home, const char* account,
                                      std::int32_t server_type, TradeEventPort* events = nullptr) {
  EngineOnLoop parts;
  EngineSetup setup{&display, &requests, &loop.clock(), &store, home, DefaultItemMasterPath(home)};
  setup.events = events;
  parts.engine = std::make_unique<TradingEngine>(setup);
  parts.receiver = std::make_unique<EngineEventReceiver>(*parts.engine);
  loop.SetReceiver(kMainWindow, parts.receiver.get());
  LoginValues login{};
  std::strcpy(login.account_number, account);
  std::strcpy(login.user_id, "tester");
  login.server_type = server_type;
  parts.engine->SetLogin(login);
  return parts;
}

}  // namespace trevik
