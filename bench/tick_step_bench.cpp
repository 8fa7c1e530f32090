// Speed of one live price through the engine's whole tick step: valuation of three open sets,
// the trend tick, the brick test, the signal board, the exit evaluation and the entry
// evaluation; once without a new candle or brick, once with a tick-chart candle completing on
// every tick. Every allocation of the program is counted.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "engine/chart/trend_chart.h"
#include "engine/item_master.h"
#include "engine/quiet_display.h"
#include "engine/trading_engine.h"
#include "engine/trading_states.h"
#include "sim/item_master_writer.h"

namespace {
// Every call of the replaced operator new adds to this count, including calls from the benchmark
// library. TickLoop reads the difference across its loop only. Relaxed order is enough, since only
// the total is read.
std::atomic<long> allocation_count{0};
}  // namespace

// The replacements pair malloc with free; the compiler cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  // A request of zero bytes becomes one byte, so the call still returns a distinct pointer that is
  // not null. When malloc fails, the call throws as the standard operator does.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  // Array allocations pass through the scalar operator, so each one is counted once.
  return operator new(size);
}
void operator delete(void* memory) noexcept {
  // Every delete form frees with free, because all the memory came from malloc.
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace trevik {
namespace {

constexpr std::int64_t kMorning = 1797379200;  // 2026-12-16 09:00:00 in Seoul

// Only order and cancel requests are counted. TickLoop expects zero after the loop; a higher count
// means the engine acted instead of just stepping.
class CountingRequests final : public RequestPort {
 public:
  void PostRequest(std::int32_t window, std::int64_t, std::int64_t) override {
    if (window == kRequestOrder || window == kRequestCancel) {
      ++orders;
    }
  }
  void StopRealTime(std::int32_t) override {}
  void Close() override {}
  long orders = 0;
};

// The clock never moves, so every tick sees the same 09:00:00 morning. The timer calls do nothing.
class FixedClock final : public ClockPort {
 public:
  LocalTime Now() const override { return LocalTime{2026, 12, 16, 9, 0, 0}; }
  std::int64_t EpochSeconds() const override { return kMorning; }
  void StartSecondTimer() override {}
  void StopSecondTimer() override {}
  void Quit() override {}
};

// Settings and the item; the book's rows go nowhere.
class QuietStore final : public StorePort {
 public:
  explicit QuietStore(const StrategySettings& settings) : settings_(settings) {}
  bool OpenAccount(std::string_view) override { return true; }
  // Returns the settings given at construction with loaded set to true.
  bool LoadSettings(StrategySettings& settings) override {
    settings = settings_;
    settings.loaded = true;
    return true;
  }
  bool SelectedItemCode(std::int32_t, std::string& code) override {
    // Whatever the slot, the code is NQH27, which matches the item master record that
    // RunningEngine writes.
    code = "NQH27";
    return true;
  }
  bool SaveAccount(const LoginValues&, std::string_view, std::string_view) override { return true; }
  // No sets are stored. OpenThreeSets writes the three sets straight into the book instead.
  std::int32_t LoadSets(ItemSlot&) override { return 0; }
  void SaveOpenSets(const ItemSlot&) override {}
  bool SaveSet(std::int32_t, std::int32_t, const PositionSet&) override { return true; }
  bool LogClosedSet(std::string_view, std::string_view, std::int32_t, std::int32_t, std::int32_t,
                    const PositionSet&) override {
    return true;
  }
  bool ResetSets() override { return true; }
  std::int32_t LastTradeId() override { return 0; }
  std::int32_t CountClosedSets(std::string_view, std::string_view, std::string_view) override {
    return 0;
  }

 private:
  StrategySettings settings_;
};

// A started engine on NQ with 721 candles of history, three open long sets of one contract
// and no order working. `tick_candles`: a one-tick trend chart, else one-minute candles.
struct RunningEngine {
  std::filesystem::path home;
  QuietDisplay display;
  CountingRequests requests;
  FixedClock clock;
  std::unique_ptr<QuietStore> store;
  std::unique_ptr<TradingEngine> engine;
  // Set in the constructor to a price halfway between the newest brick's thresholds.
  double price = 15000.0;

  explicit RunningEngine(bool tick_candles) {
    home = std::filesystem::temp_directory_path() /
           ("trevik_tick_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Log");
    const ItemMasterRecord records[] = {{"NQH27", "NQ", 2, 0.25, 1, 0}};
    // The item master file is written before the engine is built, since the engine receives its
    // path in EngineSetup.
    WriteItemMasterFile(DefaultItemMasterPath(home), records);
    StrategySettings settings;
    // A value of 0 selects the tick chart and 1 the minute chart. in_tick_t = 1 makes each candle
    // one tick or one minute.
    settings.in_tick_type_t = tick_candles ? 0 : 1;
    settings.in_tick_t = 1;
    settings.in_accum_count = 3;  // three sets open: no entry is placed
    store = std::make_unique<QuietStore>(settings);
    engine = std::make_unique<TradingEngine>(
        EngineSetup{&display, &requests, &clock, store.get(), home, DefaultItemMasterPath(home)});
    LoginValues login{};
    std::strcpy(login.account_number, "12345678");
    engine->SetLogin(login);
    engine->HandleEvent(kEventStartup, -1);
    engine->HandleEvent(kEventAccount, -1);
    ItemSlot& slot = engine->slot(0);
    slot.instrument.tick_value = 5.0;
    slot.position.orderable_quantity = 10;
    engine->HandleEvent(kEventPositions, -1);
    engine->HandleEvent(kEventUnfilled, -1);
    engine->HandleEvent(kEventOrderable, -1);
    // The business date is filled in before the quote event is handled.
    std::strcpy(slot.identity.business_date, "20261216");
    engine->HandleEvent(kEventQuote, 0);
    LoadHistory(tick_candles);
    // Halfway between the newest brick's thresholds, on the tick grid: no brick forms.
    const Candle& brick = slot.chart.base.candles[0];
    // The cast truncates the midpoint onto the 0.25 grid. With thresholds 15010.3 and 15000, the
    // midpoint 15005.15 divided by 0.25 gives 60020.6, which truncates to 60020, so the price is
    // 15005.0.
    price = static_cast<double>(
                static_cast<long>((brick.up_threshold + brick.down_threshold) / 2.0 / 0.25)) *
            0.25;
    // The sets are opened after price is known, because their entry prices are derived from it.
    OpenThreeSets();
    engine->Start();
  }
  ~RunningEngine() {
    // The engine is destroyed first, while its home folder still exists; the folder is removed
    // afterwards.
    engine.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  void LoadHistory(bool tick_candles) {
    ChartState& chart = engine->slot(0).chart;
    double close = 15000.0;
    // Age 0 is 09:00 on the 16th, and each older candle is one minute earlier; age 539 gives
    // "0001". Because close takes the open just made, each older candle's close equals the next
    // newer candle's open.
    for (int age = 0; age < kSeriesLength + 1; ++age) {  // newest first
      const int minute = 9 * 60 + 24 * 60 - age;
      char time[16];
      std::snprintf(time, sizeof(time), "%02d%02d", (minute / 60) % 24, minute % 60);
      // (age * 7919) % 13 lies in 0 to 12, so the open moves between -6 and +6 points from the
      // close.
      const double open = close + ((age * 7919) % 13 - 6) * 1.0;
      AppendHistoryCandle(chart, age < 540 ? "20261216" : "20261215", time, open,
                          std::max(open, close) + 0.5, std::min(open, close) - 0.5, close, 10);
      close = open;
    }
    // The history event has to match the chart kind that the settings selected.
    engine->HandleEvent(tick_candles ? kEventTickHistory : kEventMinuteHistory, 0);
  }

  void OpenThreeSets() {
    ItemSlot& slot = engine->slot(0);
    for (int n = 0; n < 3; ++n) {
      PositionSet& set = slot.book.open_sets[n];
      set.in_id = 10 + n;
      set.in_type = kSideBuy;
      set.in_volume = 1;
      set.in_cheqty = 1;
      set.in_pricetype = 2;
      // Entry prices are price, price - 0.25 and price - 0.5. Their mean, price - 0.25, is the
      // average price set below. The book and the position agree on a quantity of 3.
      set.in_price = price - 0.25 * n;
      set.in_cheprice = set.in_price;
      set.in_lastprice = set.in_price;
      std::strcpy(set.in_time, "20261216085900");
    }
    slot.book.open_count = 3;
    slot.book.entered_quantity = 3;
    slot.position.side = kSideBuy;
    slot.position.quantity = 3;
    slot.position.average_price = price - 0.25;
    slot.orders.position_phase = kPhaseHeld;
  }

  // The quote record as the feed writes it, then event 9.
  void Tick(double value) {
    ItemSlot& slot = engine->slot(0);
    slot.quote.price = value;
    // Nine and seven bytes copy the terminating NUL as well. The forming candle is updated before
    // the real-quote event, as the feed does it.
    std::memcpy(slot.quote.trade_date, "20261216", 9);
    std::memcpy(slot.quote.trade_time, "090005", 7);
    ApplyPriceToFormingCandle(slot.chart.trend, value, "20261216", "090005");
    engine->HandleEvent(kEventRealQuote, 0);
  }
};

void TickLoop(benchmark::State& bench, bool tick_candles) {
  RunningEngine running(tick_candles);
  ItemSlot& slot = running.engine->slot(0);
  // Without a ready chart there is no brick to hold steady, so the run is skipped.
  if (slot.chart.trend_chart_state != TrendChartState::kReady) {
    bench.SkipWithError("the chart was not loaded");
    return;
  }
  // Within the brick thresholds: no brick forms.
  const double prices[2] = {running.price + 0.25, running.price};
  int which = 0;
  // The baseline is taken after all setup, so the counter divides only the loop's allocations by
  // the number of iterations.
  const long allocations_before = allocation_count.load();
  const double brick_close_before = slot.chart.base.candles[0].close;
  for (auto _ : bench) {
    running.Tick(prices[which]);
    which ^= 1;
  }
  bench.counters["allocations_per_tick"] =
      benchmark::Counter(static_cast<double>(allocation_count.load() - allocations_before),
                         benchmark::Counter::kAvgIterations);
  // Any order, a changed set count or a liquidation mode means the timed step did more than the
  // plain path, so the result is flagged.
  if (running.requests.orders != 0 || slot.book.open_count != 3 ||
      slot.orders.liquidation_mode != LiquidationMode::kNone) {
    bench.SkipWithError("an order went out: the tick measured more than the plain step");
  }
  // A changed close of the newest brick shows that a brick formed during the loop.
  if (slot.chart.base.candles[0].close != brick_close_before) {
    bench.SkipWithError("a brick formed");
  }
}

void BM_WholeTickStep(benchmark::State& bench) {
  TickLoop(bench, false);
}
// Nine repetitions, with only the aggregate statistics reported.
BENCHMARK(BM_WholeTickStep)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_WholeTickStepWithTickChartRoll(benchmark::State& bench) {
  TickLoop(bench, true);
}
// Five repetitions of the run where a tick-chart candle completes on every tick.
BENCHMARK(BM_WholeTickStepWithTickChartRoll)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace trevik

BENCHMARK_MAIN();
