// The chart marks the day's stored trades besides the sets of the book: from a trade store in
// a temporary folder, and after a replayed trading run through the simulated brokerage.

#include "ui/chart/chart_trades.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/session/simulated_session.h"
#include "chart_test_support.h"
#include "engine/quiet_display.h"
#include "engine/trading_engine.h"
#include "headless/tick_texts.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "sim/civil_time.h"
#include "ui/chart/chart_view.h"

namespace trevik {
namespace {

// The only account opened in each store used here.
constexpr char kAccount[] = "0000000001";

class ChartTradesTest : public ::testing::Test {
 protected:
  // Each test gets its own store in a temporary folder named by process id and test name, so
  // concurrent runs and separate tests never share files. remove_all first clears anything a
  // crashed earlier run left behind.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_chart_trades_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    store_ = std::make_unique<CTradeDataBase>(root_ / "home", root_ / "key");
    // Both calls report success as 1.
    ASSERT_EQ(store_->CreateCommonTables(), 1);
    ASSERT_EQ(store_->OpenAccount(kAccount), 1);
  }
  void TearDown() override {
    // The store is released before its folder is removed, so its files are closed first.
    store_.reset();
    std::filesystem::remove_all(root_);
  }

  void Log(const char* code, int trade_id, const char* in_time, double in_price,
           const char* out_time, double out_price) {
    // A one-lot closed buy set with the given times and prices, stored under trade_id.
    PositionSet set;
    set.in_type = kSideBuy;
    set.in_cheqty = 1;
    set.out_cheqty = 1;
    set.in_cheprice = in_price;
    set.out_cheprice = out_price;
    std::snprintf(set.in_time, sizeof set.in_time, "%s", in_time);
    std::snprintf(set.out_time, sizeof set.out_time, "%s", out_time);
    ASSERT_EQ(store_->LogClosedSet(kAccount, code, trade_id, 1, 1, set), 1);
  }

  std::filesystem::path root_;
  std::unique_ptr<CTradeDataBase> store_;
};

TEST_F(ChartTradesTest, StoredTradesOfTheItemInTheKeptCandlesAreMarkedOnce) {
  // The known chart's candles are filed from 2026-12-16 10:00, one a minute.
  Log("NQZ20", 1, "20261216090000", 100.0, "20261216093000", 101.0);  // before the candles
  // Entry at 10:05:10 falls on candle 5 and exit at 10:12:45 on candle 12, as checked below.
  Log("NQZ20", 2, "20261216100510", 15003.0, "20261216101245", 15008.0);
  Log("MNQZ20", 3, "20261216101000", 15004.0, "20261216101100", 15005.0);  // another item
  const auto slot = chart_testing::KnownSlot();
  // The book's closed set (candles 20 to 40) is also in the store, as every closed set is.
  const PositionSet& in_book = slot->book.closed_sets[0];
  // Storing the book's set under id 4 checks that it is not marked a second time from the store.
  ASSERT_EQ(store_->LogClosedSet(kAccount, "NQZ20", 4, 1, 1, in_book), 1);

  auto snapshot = chart_testing::KnownSnapshot(1);
  // Markers from the store are appended after the book's markers, so the new ones start at this
  // index.
  const int book_markers = snapshot->marker_count;
  ChartTradeHistory history;
  // Reads the item's trades from the oldest kept candle's time. The last argument is the
  // closed-trade count; it tells Follow when the store has something new.
  ASSERT_TRUE(history.Follow(*store_, kAccount, "NQZ20", OldestCandleTime(*snapshot), 4));
  ASSERT_EQ(history.trades().size(), 2u);  // the book's set and trade 2; not 1, not MNQ
  // The book's set already has markers from the book, so only trade 2 adds its entry and exit.
  AddStoredTradeMarkers(history.trades(), slot->book, *snapshot);
  ASSERT_EQ(snapshot->marker_count, book_markers + 2);
  const ChartMarker& entry = snapshot->markers[book_markers];
  const ChartMarker& exit = snapshot->markers[book_markers + 1];
  EXPECT_TRUE(entry.entry);
  EXPECT_EQ(entry.candle, 5);
  EXPECT_DOUBLE_EQ(entry.price, 15003.0);
  EXPECT_FALSE(exit.entry);
  EXPECT_EQ(exit.candle, 12);
  EXPECT_DOUBLE_EQ(exit.price, 15008.0);

  // Nothing changed: the store is not read again; a new closed set is read.
  Log("NQZ20", 5, "20261216102100", 15011.0, "20261216102200", 15012.0);
  ASSERT_TRUE(history.Follow(*store_, kAccount, "NQZ20", OldestCandleTime(*snapshot), 4));
  EXPECT_EQ(history.trades().size(), 2u);
  // A higher count makes Follow read the store again, which picks up trade 5.
  ASSERT_TRUE(history.Follow(*store_, kAccount, "NQZ20", OldestCandleTime(*snapshot), 5));
  EXPECT_EQ(history.trades().size(), 3u);
}

// Writes a tick file and saved settings into a temporary home, then replays the day second by
// second through a simulated session. It starts the engine once loading is ready, checks that
// stored exits inside the kept candles appear as markers, and renders the chart view to a
// screenshot.
TEST(ChartReplayTest, TheTradesOfAReplayedDayAreOnTheChart) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("trevik_chart_replay_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "home" / "Log");
  {
    std::FILE* out = std::fopen((root / "ticks.csv").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string text = testing_support::SwingingTickText(6);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    CTradeDataBase database(root / "home", root / "key");
    database.CreateCommonTables();
    ASSERT_EQ(database.OpenAccount(kAccount), 1);
    StrategySettings settings;
    settings.day_loss_limit = 100000000;
    settings.day_profit_goal_use = 0;
    ASSERT_TRUE(SaveIndicatorSettings(database, settings));
    ASSERT_TRUE(SaveStrategySettings(database, settings));
    ItemList list;
    // LoadItemList reports 0 here.
    ASSERT_EQ(LoadItemList(database, list), 0);
  }
  QuietDisplay display;
  SimulatedSessionSetup setup;
  setup.sim.home = root / "home";
  setup.sim.tick_file = root / "ticks.csv";
  setup.sim.replay_item = "NQZ20";
  setup.display = &display;
  setup.secret_key_file = root / "key";
  std::string error;
  std::unique_ptr<SimulatedSession> session = SimulatedSession::Open(setup, error);
  ASSERT_NE(session, nullptr) << error;
  LoginValues login{};
  std::snprintf(login.user_id, sizeof login.user_id, "%s", "demo");
  std::snprintf(login.account_number, sizeof login.account_number, "%s", kAccount);
  std::snprintf(login.account_password, sizeof login.account_password, "%s", "0000");
  login.server_type = 1;
  session->LogIn(login);
  bool started = false;
  // Runs until the ticks run out or the session finishes. Start is issued only once, on the first
  // step where the load phase reads ready.
  while (!session->sim().AtEnd() && !session->Finished()) {
    session->StepSecond();
    if (!started && session->engine().control().load_phase == kLoadPhaseReady) {
      started = true;
      session->Operate([](TradingEngine& engine) { engine.Start(); });
    }
  }
  ASSERT_TRUE(started);

  auto snapshot = std::make_unique<ChartSnapshot>();
  // This overload fills from the engine's slot 0.
  FillChartSnapshot(session->engine(), 0, *snapshot);
  ChartTradeHistory history;
  // Today's closed-trade count serves as the change signal for Follow.
  ASSERT_TRUE(history.Follow(session->database(), kAccount, "NQZ20", OldestCandleTime(*snapshot),
                             session->engine().counters().closed_trades_today));
  ASSERT_GE(history.trades().size(), 2u) << "the replay should trade";
  AddStoredTradeMarkers(history.trades(), session->engine().slot(0).book, *snapshot);

  // Every stored exit inside the kept candles is a marker at its price.
  std::multiset<double> exits;
  for (int i = 0; i < snapshot->marker_count; ++i) {
    if (!snapshot->markers[i].entry) {
      exits.insert(snapshot->markers[i].price);
    }
  }
  int inside = 0;
  for (const ChartTrade& trade : history.trades()) {
    // CandleAtTime gives -1 for an exit outside the kept candles, and only exits inside them are
    // expected as markers.
    if (CandleAtTime(snapshot->trend, trade.out_time) >= 0) {
      ++inside;
      EXPECT_GT(exits.count(trade.out_price), 0u) << trade.out_time;
    }
  }
  // Makes sure the marker check above was not vacuous.
  EXPECT_GT(inside, 0);

  ChartView view;
  view.resize(1200, 900);
  view.Refresh(*snapshot);
  // Applies the snapshot at once, so the first paint already shows it.
  view.ApplyNow();
  view.show();
  // Waits until the window is exposed and pending events are processed, so that grab() captures a
  // painted view.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();
  EXPECT_FALSE(view.MarkerLabels().empty());
  const QImage image = view.grab().toImage();
  std::filesystem::create_directories(TREVIK_SCREENSHOT_DIR);
  image.save(QString::fromStdString(
      (std::filesystem::path(TREVIK_SCREENSHOT_DIR) / "chart_view_replay.png").string()));
  // The session is closed before the folder is removed, so none of its files are still open.
  session.reset();
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace trevik
