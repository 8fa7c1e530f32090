// Time of the first settings load of a fresh home folder (every key inserted with its
// default), of a load that finds every key, and, for comparison, of the first load read key by
// key with one open and one commit per key.
//
// The folders are made under TMPDIR (the system's temporary folder when unset): point it at
// the disk the home folder lives on, since the commits' flushes are most of the cost.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "persistence/settings_catalogue.h"
#include "persistence/settings_store.h"
#include "persistence/strategy_settings.h"
#include "persistence/trade_database.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAccount = "20261216";

// A new home folder with its account database opened and its tables created; removed with
// everything in it.
class FreshHome {
 public:
  FreshHome() {
    std::string pattern = (fs::temp_directory_path() / "trevik-settings-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
    store_ = std::make_unique<CTradeDataBase>(path_, path_ / "secret.key");
    opened_ = store_->CreateCommonTables() != 0 && store_->OpenAccount(kAccount) != 0;
  }
  ~FreshHome() {
    store_.reset();
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  FreshHome(const FreshHome&) = delete;
  FreshHome& operator=(const FreshHome&) = delete;

  bool Opened() const { return opened_; }
  CTradeDataBase& Store() { return *store_; }

 private:
  fs::path path_;
  std::unique_ptr<CTradeDataBase> store_;
  bool opened_ = false;
};

void FirstLoad(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto home = std::make_unique<FreshHome>();
    if (!home->Opened()) {
      state.SkipWithError("cannot create the account database");
      return;
    }
    StrategySettings settings;
    state.ResumeTiming();
    const bool loaded = LoadStrategySettings(home->Store(), settings);
    benchmark::DoNotOptimize(loaded);
    state.PauseTiming();
    if (!loaded) {
      state.SkipWithError("the first load failed");
      return;
    }
    home.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(FirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadWithEveryKeyStored(benchmark::State& state) {
  FreshHome home;
  StrategySettings settings;
  if (!home.Opened() || !LoadStrategySettings(home.Store(), settings)) {
    state.SkipWithError("cannot prepare the stored keys");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadStrategySettings(home.Store(), settings));
  }
}
BENCHMARK(LoadWithEveryKeyStored)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first load as it was before the keys were read in one transaction.
void FirstLoadKeyByKey(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto home = std::make_unique<FreshHome>();
    if (!home->Opened()) {
      state.SkipWithError("cannot create the account database");
      return;
    }
    CTradeDataBase& store = home->Store();
    const SettingReader read_one = [&store](std::string_view name, std::int32_t default_value,
                                            std::int32_t& value) {
      return store.GetSetting(name, default_value, value) != 0;
    };
    StrategySettings settings;
    state.ResumeTiming();
    const bool loaded = ReadSettingKeys(read_one, settings);
    benchmark::DoNotOptimize(loaded);
    state.PauseTiming();
    if (!loaded) {
      state.SkipWithError("the key-by-key load failed");
      return;
    }
    home.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(FirstLoadKeyByKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace trevik

BENCHMARK_MAIN();
