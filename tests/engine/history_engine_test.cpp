// The chart stages inside the engine: history pages through the event handler, live ticks,
// bricks counted since entry, the minute roll of the timer and the refresh page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/chart/trend_chart.h"
#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "engine_fixture.h"
#include "engine_setup.h"
#include "sim/item_master_writer.h"
#include "time_zone_guard.h"

namespace trevik {
namespace {

// 2026-12-16 09:00:00 in Seoul.
constexpr std::int64_t kMorning = 1797379200;

class ChartStore final : public StorePort {
 public:
  bool OpenAccount(std::string_view) override { return true; }
  bool LoadSettings(StrategySettings& settings) override {
    settings = stored_settings;
    settings.loaded = true;
    return true;
  }
  bool SelectedItemCode(std::int32_t, std::string& code) override {
    code = "NQH27";
    return true;
  }
  bool SaveAccount(const LoginValues&, std::string_view, std::string_view) override { return true; }
  std::int32_t LoadSets(ItemSlot& slot) override {
    // A held long position is one filled set of that quantity.
    slot.book.open_count = stored_quantity > 0 ? 1 : 0;
    slot.book.open_sets[0] = PositionSet{};
    slot.book.open_sets[0].in_type = kSideBuy;
    slot.book.open_sets[0].in_volume = stored_quantity;
    slot.book.open_sets[0].in_cheqty = stored_quantity;
    return stored_quantity;
  }
  void SaveOpenSets(const ItemSlot&) override {}
  // The chart tests trade nothing: the book's rows are not kept.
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

  StrategySettings stored_settings;
  std::int32_t stored_quantity = 0;
};

// A minute candle of the history: `minute` counts from 2026-12-16 00:00 (negative: the day
// before).
struct MinuteBar {
  int minute;
  double open, high, low, close;
};

class HistoryEngineTest : public ::testing::Test {
 protected:
  HistoryEngineTest() : zone_("Asia/Seoul"), loop_(kMorning) {}

  void SetUp() override {
    home_ = FreshTestFolder("chart");
    ASSERT_TRUE(CreateTestHome(home_, {kNasdaqItem}));
    store_.stored_settings.in_tick_type_t = 1;  // 1-minute candles
    store_.stored_settings.in_tick_t = 1;
    store_.stored_settings.bong_volume_use = 0;  // every tick is tested for a brick
    engine_ = std::make_unique<TradingEngine>(EngineSetup{
        &display_, &requests_, &loop_.clock(), &store_, home_, DefaultItemMasterPath(home_)});
    receiver_ = std::make_unique<EngineEventReceiver>(*engine_);
    loop_.SetReceiver(kMainWindow, receiver_.get());
    LoginValues login{};
    std::strcpy(login.account_number, "12345678");
    engine_->SetLogin(login);

    // 800 minutes of history up to the forming 09:00 candle.
    double price = 15000.0;
    for (int minute = 9 * 60 - 799; minute <= 9 * 60; ++minute) {
      const double open = price;
      price += ((minute * 7919) % 9 - 4) * 0.25;
      bars_.push_back(
          MinuteBar{minute, open, std::max(open, price) + 0.5, std::min(open, price) - 0.5, price});
    }
  }

  void TearDown() override {
    engine_.reset();
    std::filesystem::remove_all(home_);
  }

  void Send(std::int32_t code, std::int64_t slot = -1) {
    loop_.Send(Message{kMainWindow, kMsgTrDone, code, slot});
  }

  // Start-up with a held long position of one contract, then the quote answer.
  void StartWithPosition() { Start(true); }

  // Start-up, flat or with a held long position of one contract, then the quote answer.
  void Start(bool with_position) {
    store_.stored_quantity = with_position ? 1 : 0;
    Send(kEventStartup);
    Send(kEventAccount);
    if (with_position) {
      // The positions answer as the brokerage link records it.
      engine_->slot(0).answers.position_listed = true;
      engine_->slot(0).answers.position_side = kSideBuy;
      engine_->slot(0).answers.position_quantity = 1;
      engine_->slot(0).answers.position_tick_value = 5.0;
    }
    engine_->slot(0).position.orderable_quantity = 3;
    engine_->slot(0).instrument.tick_value = 5.0;  // as the positions answer delivers it
    Send(kEventPositions);
    Send(kEventUnfilled);
    Send(kEventOrderable);
    std::strcpy(engine_->slot(0).identity.business_date, "20261216");
    requests_.TakeAll();
    Send(kEventQuote, 0);
  }

  // The history answer: rows `first`.. of the history, newest first, then event 11.
  void AnswerPage(std::size_t first, std::size_t count) {
    ChartState& chart = engine_->slot(0).chart;
    for (std::size_t i = first; i < first + count && i < bars_.size(); ++i) {
      const MinuteBar& bar = bars_[bars_.size() - 1 - i];
      const int day = 16 + (bar.minute < 0 ? -1 : 0);
      const int of_day = (bar.minute + 1440) % 1440;
      char date[16];
      char time[16];
      std::snprintf(date, sizeof(date), "202612%02d", day);
      std::snprintf(time, sizeof(time), "%02d%02d", of_day / 60, of_day % 60);
      AppendHistoryCandle(chart, date, time, bar.open, bar.high, bar.low, bar.close, 10);
    }
    Send(kEventMinuteHistory, 0);
  }

  // The live quote record: the slot's quote and the forming candle, then event 9.
  void LiveTick(double price, const char* time) {
    ItemSlot& slot = engine_->slot(0);
    slot.quote.price = price;
    std::strcpy(slot.quote.trade_date, "20261216");
    std::strcpy(slot.quote.trade_time, time);
    ApplyPriceToFormingCandle(slot.chart.trend, price, "20261216", time);
    Send(kEventRealQuote, 0);
  }

  TimeZoneGuard zone_;
  SimulatedLoop loop_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  RecordingRequests requests_;
  ChartStore store_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<EngineEventReceiver> receiver_;
  std::vector<MinuteBar> bars_;  // oldest first
};

TEST_F(HistoryEngineTest, PagesTicksBricksAndTheMinuteRollRunThroughTheEventHandler) {
  StartWithPosition();
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{Request(kRequestMinuteHistory, 0, 0)}));
  const ChartState& chart = engine_->slot(0).chart;
  EXPECT_EQ(chart.trend_chart_state, TrendChartState::kNotLoaded);

  AnswerPage(0, 400);
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{Request(kRequestMinuteHistory, 0, 1)}));
  EXPECT_EQ(std::count(display_.log.begin(), display_.log.end(), "과거차트 조회완료"), 0);

  AnswerPage(400, 400);
  EXPECT_TRUE(requests_.TakeAll().empty());
  EXPECT_EQ(std::count(display_.log.begin(), display_.log.end(), "과거차트 조회완료"), 1);
  EXPECT_EQ(chart.trend_chart_state, TrendChartState::kReady);
  EXPECT_EQ(chart.history_count, 721);
  EXPECT_NE(chart.trend.candles[0].sign_line, 0.0);
  EXPECT_NE(chart.base.candles[0].close, 0.0);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 1);  // completed with a position held

  // A tick moves the forming candle and its lines; a jump beyond the up threshold makes a
  // brick, which counts since entry.
  const double sign_before = chart.trend.candles[0].sign_line;
  const double up = chart.base.candles[0].up_threshold;
  LiveTick(up + 0.25, "090010");
  EXPECT_EQ(chart.trend.closes[720], up + 0.25);
  EXPECT_NE(chart.trend.candles[0].sign_line, sign_before);
  EXPECT_EQ(chart.base.candles[0].close, up);
  EXPECT_STREQ(chart.base.candles[0].time, "090010");
  EXPECT_EQ(engine_->counters().bricks_since_entry, 2);

  // At 09:01:01 the timer finds the 09:00 candle over; the next tick rolls it and asks for
  // the newest candles again.
  bars_.push_back(MinuteBar{9 * 60 + 1, up, up + 1.0, up - 1.0, up + 0.5});
  loop_.RunSeconds(61);
  EXPECT_EQ(chart.history_count, 0);
  LiveTick(up + 0.5, "090102");
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{Request(kRequestMinuteHistory, 0, 0)}));
  EXPECT_TRUE(chart.refresh_pending);
  EXPECT_STREQ(chart.trend.candles[1].time, "0900");

  const int charts_before = display_.Count("RefreshChart");
  AnswerPage(0, 400);
  EXPECT_TRUE(requests_.TakeAll().empty());
  EXPECT_FALSE(chart.refresh_pending);
  EXPECT_EQ(chart.history_count, 721);
  EXPECT_STREQ(chart.trend.candles[0].time, "0901");
  EXPECT_EQ(chart.trend.closes[720], up + 0.5);
  EXPECT_GT(display_.Count("RefreshChart"), charts_before);
  EXPECT_EQ(std::count(display_.log.begin(), display_.log.end(), "과거차트 조회완료"), 1);
}

TEST_F(HistoryEngineTest, ABrickWhileFlatLeavesTheBricksSinceEntryAt0) {
  Start(false);
  AnswerPage(0, 400);
  AnswerPage(400, 400);
  const ChartState& chart = engine_->slot(0).chart;
  ASSERT_EQ(chart.trend_chart_state, TrendChartState::kReady);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 0);  // completed while flat

  const Candle newest = chart.base.candles[0];
  LiveTick(newest.up_threshold + 0.25, "090010");
  ASSERT_EQ(chart.base.candles[0].close, newest.up_threshold);  // a brick formed
  ASSERT_EQ(chart.base.candles[1].close, newest.close);
  EXPECT_EQ(engine_->counters().bricks_since_entry, 0);
}

}  // namespace
}  // namespace trevik
