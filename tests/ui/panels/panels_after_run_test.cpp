// The trade panels after a real trading run: the engine, the brokerage link and the simulated
// brokerage trade in simulated time while the engine's refreshes reach both panels as the main
// window forwards them; then every list and figure is checked against the engine's book and
// the trade store.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/session/simulated_session.h"
#include "engine/time_zone_guard.h"
#include "panel_fixture.h"
#include "persistence/trade_export.h"
#include "ui/list/tv_list_ctrl.h"
#include "ui/panels/engine_view.h"
#include "ui/panels/tab1_panel.h"
#include "ui/panels/tab2_panel.h"

namespace trevik {
namespace {

constexpr int kMaxRunSeconds = 8 * 3600;

// The window's side of the engine: run-log lines are kept, and the refreshes go to the panels
// the way the main window forwards them.
class PanelDisplay final : public DisplayPort {
 public:
  void WriteRunLog(std::string_view text) override { log.emplace_back(text); }
  void RefreshStatusRow(int) override {}
  void SetTradingState(std::int32_t code) override { state_ = code; }
  std::int32_t GetTradingState() const override { return state_; }
  void EnableTradingButtons(bool) override {}
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void PlaySoundCode(int) override {}
  void ResetDisplays() override {
    if (tab1 != nullptr) {
      tab1->ResetDisplays();
      tab2->ResetDisplays();
    }
  }
  void ShowClock() override {}
  void ShowAccountNumber() override {}
  void RefreshAccountPanel(int) override {
    if (tab1 != nullptr) {
      tab1->RefreshAccountRows();
      tab1->RefreshSets();
      tab2->RefreshAccountRows();
    }
  }
  void RefreshQuote(int) override {
    if (tab1 != nullptr) {
      tab1->RefreshSets();
      tab1->RefreshSignalTexts();
    }
  }
  void RefreshChart(int) override {
    if (tab1 != nullptr) {
      tab1->RefreshLines();
      tab2->RefreshIndicators();
      tab2->RefreshLines();
    }
  }
  void RefreshSettingsDisplay() override {}
  void RefreshEntryExitPanel(int) override {
    if (tab1 != nullptr) {
      tab1->RefreshSignalTexts();
      tab2->RefreshEntryStatus();
      tab2->RefreshExitStatus();
    }
  }
  void ClearManualStopLoss() override {}
  void PostExitWhenFlat() override {}
  void PostDayGoalReached() override {}
  void StartReserveRestartTimer(std::int32_t) override {}

  CTab1Panel* tab1 = nullptr;
  CTab2Panel* tab2 = nullptr;
  std::vector<std::string> log;
  std::vector<std::string> messages;

 private:
  std::int32_t state_ = 0;
};

class PanelsAfterRunTest : public ::testing::Test {
 protected:
  PanelsAfterRunTest() : zone_("Asia/Seoul") {}

  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_panels_run_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    home_ = root_ / "home";
    std::filesystem::create_directories(home_ / "Log");
    host_.export_folder = home_;
    SimulatedSessionSetup setup;
    setup.sim.home = home_;
    setup.sim.seed = 11;
    setup.sim.start_clock = "20201201090000";  // inside the default trading window
    setup.sim.history_days = 2;
    setup.display = &display_;
    setup.secret_key_file = root_ / "secret.key";
    std::string error;
    session_ = SimulatedSession::Open(setup, error);
    ASSERT_NE(session_, nullptr) << error;
    database_ = &session_->database();
    engine_ = &session_->engine();

    ASSERT_EQ(database_->OpenAccount(kSimDemoAccount), 1);
    // Scalp trading both ways with chained add-ons, so positions of more than one set are
    // built; no day limits, so the run keeps trading.
    StrategySettings settings;
    settings.trade_type = 0;
    settings.trade_way = 0;
    settings.in_count = 1;
    settings.in_2th_type = 0;
    settings.in_2th_count = 1;
    settings.in_accum_count = 3;
    settings.in_order_type = 0;
    settings.day_loss_limit_use = 0;
    settings.day_profit_goal = 2'000'000;
    ASSERT_TRUE(SaveIndicatorSettings(*database_, settings));
    ASSERT_TRUE(SaveStrategySettings(*database_, settings));
    ItemList list;
    SetItemEntry(list.entries[0], "NQZ20", "NQZ20");
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(0), 1);

    const PanelContext context{*engine_, *database_, host_};
    tab1_ = std::make_unique<CTab1Panel>(context);
    tab2_ = std::make_unique<CTab2Panel>(context);
    display_.tab1 = tab1_.get();
    display_.tab2 = tab2_.get();
    host_.on_history_refresh = [this] { tab1_->RefreshTradeHistory(); };
    host_.on_liquidate = [this] { engine_->LiquidateOneStage(); };
  }

  void TearDown() override {
    display_.tab1 = nullptr;
    display_.tab2 = nullptr;
    tab1_.reset();
    tab2_.reset();
    session_.reset();
    std::filesystem::remove_all(root_);
  }

  void Drain() { ASSERT_TRUE(session_->Drain()) << "the brokerage and the loop never went quiet"; }

  void StepSecond() { session_->StepSecond(); }

  // Logs in with the simulated brokerage's demo account.
  void LogInDemo() {
    LoginValues login{};
    std::strcpy(login.user_id, "tester");
    std::strcpy(login.account_number, kSimDemoAccount);
    std::strcpy(login.account_password, kSimDemoPassword);
    login.server_type = 1;
    session_->LogIn(login);
  }

  // Steps until `done` holds; false when the run ended first.
  template <typename Done>
  bool RunUntil(Done done, int max_seconds) {
    for (int i = 0; i < max_seconds; ++i) {
      if (done()) {
        return true;
      }
      StepSecond();
    }
    return done();
  }

  ItemSlot& Slot() { return engine_->slot(0); }

  // Two or more sets open, all filled, nothing under way.
  bool SettledStack() {
    const ItemSlot& slot = Slot();
    if (slot.book.open_count < 2 || slot.orders.liquidation_mode != LiquidationMode::kNone ||
        slot.orders.pending_entry_set != 0 || slot.orders.pending_exit_set != 0) {
      return false;
    }
    for (int i = 0; i < slot.book.open_count; ++i) {
      const PositionSet& set = slot.book.open_sets[i];
      if (set.in_cheqty == 0 || set.in_cheqty != set.in_volume) {
        return false;
      }
    }
    return true;
  }

  std::string RunLogTail() const {
    std::string tail;
    const std::size_t from = display_.log.size() > 30 ? display_.log.size() - 30 : 0;
    for (std::size_t i = from; i < display_.log.size(); ++i) {
      tail += display_.log[i] + "\n";
    }
    return tail;
  }

  CTvListCtrl* List(QWidget& panel, int id) {
    return panel.findChild<CTvListCtrl*>(QString::number(id));
  }
  QLineEdit* Edit(int id) { return tab1_->findChild<QLineEdit*>(QString::number(id)); }

  std::vector<TradeRow> StoredTrades(const std::string& start_day) {
    std::vector<TradeRow> rows(CTab1Panel::kTradeCapacity);
    const int count =
        database_->GetTrades(rows.data(), CTab1Panel::kTradeCapacity, kSimDemoAccount, start_day,
                             "070000", NextBusinessDate(*engine_), "060000");
    rows.resize(static_cast<std::size_t>(std::max(count, 0)));
    return rows;
  }

  TimeZoneGuard zone_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  PanelDisplay display_;
  RecordingHost host_;
  std::unique_ptr<SimulatedSession> session_;
  CTradeDataBase* database_ = nullptr;
  TradingEngine* engine_ = nullptr;
  std::unique_ptr<CTab1Panel> tab1_;
  std::unique_ptr<CTab2Panel> tab2_;
};

QString Mark(std::int32_t result) {
  return result > 0 ? QStringLiteral("O") : QStringLiteral("X");
}

TEST_F(PanelsAfterRunTest, PanelsShowTheBookAndTheStoreAfterATradingRun) {
  LogInDemo();
  ASSERT_TRUE(RunUntil([this] { return engine_->control().load_phase == kLoadPhaseReady; }, 120));
  engine_->Start();
  Drain();

  // Trade until a position of two or more filled sets stands after at least one closed trade.
  ASSERT_TRUE(RunUntil([this] { return SettledStack() && !StoredTrades("00000000").empty(); },
                       kMaxRunSeconds))
      << RunLogTail();
  // The operator closes the newest set with the panel's "청산" button; trading is paused so
  // the signals leave the rest of the position alone while the exit fills.
  engine_->Pause();
  Drain();
  const int open_before = Slot().book.open_count;
  tab1_->findChild<QPushButton*>(QStringLiteral("1223"))->click();
  Drain();
  ASSERT_EQ(host_.liquidations, 1);
  ASSERT_TRUE(RunUntil(
      [this] {
        return Slot().book.closed_count >= 1 && Slot().orders.pending_exit_set == 0 &&
               Slot().orders.liquidation_mode == LiquidationMode::kNone;
      },
      120))
      << RunLogTail();
  const PositionBook& book = Slot().book;
  ASSERT_EQ(book.open_count, open_before - 1);
  ASSERT_GE(book.open_count, 1);
  ASSERT_GE(book.closed_count, 1);

  // Everything shown came from the engine's own refreshes: the history list was refilled by
  // the panel when the set closed.
  EXPECT_EQ(host_.history_refreshes, 0);

  const TradingEngine& engine = *engine_;
  const int decimals = PriceDecimals(engine);
  const int display_code = PriceDisplayCode(engine);

  // Account row of both panels: the engine's day figures from the brokerage's answers.
  const auto account = AccountRowTexts(engine);
  EXPECT_GT(engine.day().deposit_balance, 0.0);
  for (int column = 0; column < kAccountColumnCount; ++column) {
    const QString& text = account[static_cast<std::size_t>(column)];
    EXPECT_EQ(List(*tab1_, 1168)->CellText(0, column), text) << column;
    EXPECT_EQ(List(*tab2_, 1202)->CellText(0, column), text) << column;
  }
  EXPECT_EQ(account[0], WholeWithSeparators(engine.day().deposit_balance));
  EXPECT_EQ(account[7], "KRW");
  EXPECT_EQ(Edit(1105)->text(), WholeWithSeparators(engine.day().day_result_after_cost));

  // Open sets: one row per held set, zeros below.
  CTvListCtrl* open_list = List(*tab1_, 1220);
  double total = 0.0;
  for (int row = 0; row < kMaxOpenSets; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(open_list->CellText(row, 0), QStringLiteral("%1차").arg(row + 1));
    if (row < book.open_count) {
      const PositionSet& set = book.open_sets[row];
      EXPECT_GT(set.in_cheqty, 0);
      EXPECT_EQ(open_list->CellText(row, 1), PriceText(set.in_cheprice, decimals, display_code));
      EXPECT_EQ(open_list->CellText(row, 2), QString::number(set.in_cheqty));
      EXPECT_EQ(open_list->CellText(row, 3), FixD(set.in_profit, decimals, true));
      total += set.in_profit;
    } else {
      EXPECT_EQ(open_list->CellText(row, 1), PriceText(0.0, decimals, display_code));
      EXPECT_EQ(open_list->CellText(row, 2), "0");
    }
  }
  // Closed sets of the position, the latest on top, numbered from the first closed.
  CTvListCtrl* closed_list = List(*tab1_, 1221);
  ASSERT_EQ(closed_list->rowCount(), book.closed_count);
  for (int ordinal = 0; ordinal < book.closed_count; ++ordinal) {
    SCOPED_TRACE(ordinal);
    const int row = book.closed_count - 1 - ordinal;
    const PositionSet& set = book.closed_sets[ordinal];
    EXPECT_EQ(closed_list->CellText(row, 0), QString::number(ordinal + 1));
    EXPECT_EQ(closed_list->CellText(row, 1), PriceText(set.in_cheprice, decimals, display_code));
    EXPECT_EQ(closed_list->CellText(row, 2), PriceText(set.out_cheprice, decimals, display_code));
    EXPECT_EQ(closed_list->CellText(row, 3), QString::number(set.out_cheqty));
    EXPECT_EQ(closed_list->CellText(row, 4), FixD(set.out_profit, decimals, true));
    EXPECT_GT(set.out_cheqty, 0);
    total += set.out_profit;
  }
  EXPECT_EQ(Edit(1101)->text(), FixD(total, decimals, true));

  // Signal prices and lines as the engine keeps them.
  EXPECT_EQ(Edit(1107)->text(), QString::fromUtf8(engine.signals().last_buy_signal_price));
  EXPECT_EQ(Edit(1106)->text(), QString::fromUtf8(engine.signals().last_sell_signal_price));
  EXPECT_EQ(Edit(1100)->text(), QString::fromUtf8(engine.signals().last_exit_signal_price));
  EXPECT_EQ(Edit(1110)->text(), PriceText(Brick(engine, 0).close, decimals, display_code));
  EXPECT_EQ(Edit(1109)->text(), PriceText(Brick(engine, 0).sign_line, decimals, display_code));

  // Today's trades, newest on top, the same as the store holds; the day count adds them up.
  const std::vector<TradeRow> today = StoredTrades(BusinessDate(engine));
  ASSERT_FALSE(today.empty());
  CTvListCtrl* history = List(*tab1_, 1222);
  ASSERT_EQ(history->rowCount(), static_cast<int>(today.size()));
  double profit = 0.0;
  double fees = 0.0;
  for (std::size_t i = 0; i < today.size(); ++i) {
    SCOPED_TRACE(i);
    const TradeRow& trade = today[i];
    const int row = static_cast<int>(today.size() - 1 - i);
    EXPECT_EQ(history->CellText(row, 0), QString::number(i + 1));
    EXPECT_EQ(history->CellText(row, 4), trade.side == kSideBuy ? "매수" : "매도");
    EXPECT_EQ(history->CellText(row, 5), QString::number(trade.volume));
    EXPECT_EQ(history->CellText(row, 6), PriceText(trade.in_price, decimals, display_code));
    EXPECT_EQ(history->CellText(row, 7), PriceText(trade.out_price, decimals, display_code));
    EXPECT_EQ(history->CellText(row, 8), FixD(trade.profit, 2, true));
    EXPECT_EQ(history->CellText(row, 9), FixD(trade.fee, 2, true));
    EXPECT_EQ(history->CellText(row, 10), "NQZ20");
    profit += trade.profit;
    fees += trade.fee;
  }
  // The day goal's trade count is the engine's count of closed sets, one per trade listed.
  EXPECT_EQ(engine.counters().closed_trades_today, static_cast<std::int32_t>(today.size()));
  // The newest trade is the set the button closed.
  const PositionSet& newest_closed = book.closed_sets[book.closed_count - 1];
  EXPECT_EQ(history->CellText(0, 7), PriceText(newest_closed.out_cheprice, decimals, display_code));
  EXPECT_EQ(history->CellText(0, 5), QString::number(newest_closed.out_cheqty));
  SavePanelScreenshot(*tab1_, "panel_tab1_after_run");

  // Statistics by day and by month: every trade of the run falls on the one trading day and
  // month; the figures are the sums of the trade rows above (fees as stored).
  const std::vector<TradeRow> all = StoredTrades("00000000");
  std::set<std::string> days;
  for (const TradeRow& trade : all) {
    days.insert(std::string(trade.out_time, 8));
  }
  const auto check_statistics = [&](int view, int groups) {
    tab1_->SelectHistoryView(view);
    ASSERT_EQ(history->columnCount(), 6);
    ASSERT_EQ(history->rowCount(), groups);
    int count = 0;
    for (int row = 0; row < groups; ++row) {
      count += history->CellText(row, 2).toInt();
    }
    EXPECT_EQ(count, static_cast<int>(all.size()));
    if (groups == 1) {
      EXPECT_EQ(history->CellText(0, 0), "1");
      EXPECT_EQ(history->CellText(0, 3), PriceText(profit, decimals, display_code));
      EXPECT_EQ(history->CellText(0, 4), PriceText(fees, decimals, display_code));
      EXPECT_EQ(history->CellText(0, 5), FixD(profit - fees, decimals, true));
    }
  };
  ASSERT_EQ(all.size(), today.size());  // the run stayed inside one trading day
  check_statistics(kHistoryDaily, static_cast<int>(days.size()));
  EXPECT_EQ(history->CellText(0, 1).remove('-'), QString::fromStdString(*days.rbegin()));
  SavePanelScreenshot(*tab1_, "panel_tab1_daily_stats_after_run");
  check_statistics(kHistoryMonthly, 1);
  EXPECT_EQ(history->CellText(0, 1).remove('-'),
            QString::fromStdString(days.rbegin()->substr(0, 6)));
  SavePanelScreenshot(*tab1_, "panel_tab1_monthly_stats_after_run");
  // Back to today's trades: the trade columns and rows again.
  tab1_->SelectHistoryView(kHistoryToday);
  EXPECT_EQ(history->columnCount(), 12);
  EXPECT_EQ(history->rowCount(), static_cast<int>(today.size()));

  // Tab 2: a row per evaluation, the newest as the board left it.
  const SignalBoard& board = engine.signals();
  CTvListCtrl* entries = List(*tab2_, 1200);
  CTvListCtrl* exits = List(*tab2_, 1201);
  ASSERT_GT(entries->rowCount(), 0);
  ASSERT_GT(exits->rowCount(), 0);
  // Exactly one row per evaluation the engine made (the lists keep the newest).
  EXPECT_EQ(entries->rowCount(),
            static_cast<int>(std::min<std::int64_t>(board.entry_evaluations, CTab2Panel::kRowCap)));
  EXPECT_EQ(exits->rowCount(),
            static_cast<int>(std::min<std::int64_t>(board.exit_evaluations, CTab2Panel::kRowCap)));
  // The newest row is the last entry evaluation's: its checks as the board keeps them (the
  // style signals move on with every tick, evaluated or not, and are not compared here).
  for (int column = 0; column < kEntryCheckCount; ++column) {
    EXPECT_EQ(entries->CellText(0, column), Mark(board.entry_checks[column])) << column;
  }
  for (int column = 0; column < kExitMarkCount; ++column) {
    EXPECT_EQ(exits->CellText(0, column), Mark(board.exit_results[column])) << column;
  }
  // Trading time held while the run traded: some evaluation shows it.
  bool window_open_seen = false;
  for (int row = 0; row < entries->rowCount(); ++row) {
    window_open_seen = window_open_seen || entries->CellText(row, 0) == "O";
  }
  EXPECT_TRUE(window_open_seen);
  // One row per completed trend candle, the newest on top.
  CTvListCtrl* trend = List(*tab2_, 1175);
  ASSERT_GT(trend->rowCount(), 0);
  const Candle& completed = CompletedTrendCandle(engine);
  const std::string hhmmss = std::string(completed.time) + "000000";
  EXPECT_EQ(trend->CellText(0, 0),
            QString::fromStdString(hhmmss.substr(0, 2) + ":" + hhmmss.substr(2, 2) + ":" +
                                   hhmmss.substr(4, 2)));
  // Each completed candle is listed once, even when a refresh page recomputed its lines.
  std::set<QString> listed_times;
  for (int row = 0; row < trend->rowCount(); ++row) {
    listed_times.insert(trend->CellText(row, 0));
  }
  EXPECT_EQ(static_cast<int>(listed_times.size()), trend->rowCount());
  SavePanelScreenshot(*tab2_, "panel_tab2_after_run");
}

// The brick list: the newest brick the history built is listed once when the history
// completes (with the time of the candle it came from), and every brick formed live after it
// gets a row of its own on top, as the engine holds them.
TEST_F(PanelsAfterRunTest, TheBrickListHasTheHistorysBrickAndEveryLiveBrick) {
  // Bricks of four ticks: the simulated morning moves a few points an hour.
  StrategySettings settings;
  settings.in_tick = 4;
  ASSERT_TRUE(SaveIndicatorSettings(*database_, settings));
  LogInDemo();
  ASSERT_TRUE(
      RunUntil([this] { return Slot().chart.trend_chart_state == TrendChartState::kReady; }, 600));
  const TradingEngine& engine = *engine_;
  const int decimals = PriceDecimals(engine);
  ASSERT_GT(Slot().chart.history_bricks.total, 1) << "the history built no bricks";
  const Candle from_history = Brick(engine, 0);
  CTvListCtrl* lines = List(*tab2_, 1169);
  ASSERT_EQ(lines->rowCount(), 1);
  // Where the history's newest brick stands now: bricks formed live push it down.
  const auto history_brick_index = [&] {
    for (int index = 0; index < CTab2Panel::kRowCap; ++index) {
      const Candle& brick = Brick(engine, index);
      if (brick.close == from_history.close && brick.direction == from_history.direction &&
          std::string(brick.date) + brick.time ==
              std::string(from_history.date) + from_history.time) {
        return index;
      }
    }
    return -1;
  };
  // Live bricks form as the market moves (trading stays off: only the chart is followed).
  ASSERT_TRUE(RunUntil([&] { return history_brick_index() >= 2; }, kMaxRunSeconds))
      << "two live bricks never formed";
  const int listed = history_brick_index() + 1;
  ASSERT_EQ(lines->rowCount(), listed);
  for (int row = 0; row < listed; ++row) {
    SCOPED_TRACE(row);
    const Candle& brick = Brick(engine, row);
    EXPECT_EQ(lines->CellText(row, 4), FixD(brick.close, decimals, true));
    EXPECT_EQ(lines->CellText(row, 1), FixD(brick.sign_line, decimals, true));
    EXPECT_EQ(lines->CellText(row, 8), QString::number(brick.direction));
    // Every brick has a time, also the one built from the history (its candle's).
    EXPECT_FALSE(lines->CellText(row, 0).isEmpty());
  }
}

}  // namespace
}  // namespace trevik
