#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "engine/time_zone_guard.h"
#include "engine/trading_states.h"
#include "support/live_window.h"
#include "ui/app/sim_live_link.h"
#include "ui/chart/chart_axis_labels.h"
#include "ui/chart/chart_pane.h"
#include "ui/chart/chart_view.h"
#include "ui/chart/live_chart.h"
#include "ui/list/tv_list_ctrl.h"
#include "ui/run_log/run_log_panel.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

// The program's real pieces put together as the program does: login dialog, main window with
// its real panels, engine, link with its request thread, and the simulated brokerage. The
// market's time is moved by the test, a second at a time.
class LiveRunTest : public ::testing::Test {
 protected:
  LiveRunTest() : zone_("Asia/Seoul") {}

  void SetUp() override {
    live_ = std::make_unique<test_support::LiveWindow>(home_.path(), prompter_, sounds_);
    std::string error;
    ASSERT_TRUE(live_->Open({}, error)) << error;
    window_ = &live_->window();
    engine_ = &live_->engine();
    link_ = &live_->link();
  }

  void TearDown() override { live_.reset(); }

  // Logs in with the demo account as a person would, with a trading window that covers the
  // simulated market's morning, and runs until the engine is ready.
  void StartDemoSession() {
    std::string error;
    ASSERT_TRUE(live_->LogInDemoAccount(error)) << error;
    ASSERT_TRUE(RunUntil([this] { return engine_->control().load_phase == kLoadPhaseReady; }, 120))
        << "load phase " << engine_->control().load_phase;
    EXPECT_TRUE(prompter_.notices.empty()) << prompter_.notices.front();
    EXPECT_FALSE(link_->link().startup_stopped());
  }

  // One simulated second: the market moves on, the second timer's event when it runs, and
  // the window's events (with the request thread's answers) are handled.
  void RunSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      live_->MoveMarket(1000);
      // The request thread answers within a few milliseconds; its calls are raised here.
      for (int round = 0; round < 5; ++round) {
        QTest::qWait(2);
        link_->Pump();
      }
    }
  }

  bool RunUntil(const std::function<bool()>& done, int max_seconds) {
    for (int i = 0; i < max_seconds && !done(); ++i) {
      RunSeconds(1);
    }
    return done();
  }

  std::vector<std::string> RunLog() const {
    std::vector<std::string> lines;
    QListWidget* list = window_->run_log_panel()->list();
    for (int i = 0; i < list->count(); ++i) {
      lines.push_back(list->item(i)->text().toStdString());
    }
    return lines;
  }

  bool Logged(const std::string& text) const {
    for (const std::string& line : RunLog()) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  TimeZoneGuard zone_;
  TempFolder home_;
  ScriptedPrompter prompter_;
  RecordingSounds sounds_;
  std::unique_ptr<test_support::LiveWindow> live_;
  CTolvenDlg* window_ = nullptr;
  TradingEngine* engine_ = nullptr;
  SimLiveLink* link_ = nullptr;
};

TEST_F(LiveRunTest, TheDemoAccountLogsInLoadsAndTradesOverTheSimulatedBrokerage) {
  ASSERT_NO_FATAL_FAILURE(StartDemoSession());
  // The traded account is shown once the brokerage answered for it, and both account rows
  // carry the answer's figures (the deposit in won, the currency).
  EXPECT_EQ(window_->findChild<QLineEdit*>(QStringLiteral("1057"))->text().toStdString(),
            kSimDemoAccount);
  for (const int list_id : {1168, 1202}) {
    SCOPED_TRACE(list_id);
    auto* account_row = window_->findChild<CTvListCtrl*>(QString::number(list_id));
    ASSERT_NE(account_row, nullptr);
    ASSERT_EQ(account_row->rowCount(), 1);
    EXPECT_FALSE(account_row->CellText(0, 0).isEmpty()) << "deposit";
    EXPECT_NE(account_row->CellText(0, 0), QStringLiteral("0")) << "deposit";
    EXPECT_EQ(account_row->CellText(0, 7), QStringLiteral("KRW"));
  }
  // The history of the chart comes in pages after the start-up.
  ASSERT_TRUE(RunUntil([this] { return Logged("과거차트 조회완료"); }, 120))
      << ::testing::PrintToString(RunLog());
  // The quote the engine shows is the simulated market's.
  RunSeconds(5);
  EXPECT_DOUBLE_EQ(engine_->slot(0).quote.price,
                   link_->brokerage().LastPrice(engine_->slot(0).identity.item_code));

  auto* start = window_->findChild<QPushButton*>(QStringLiteral("1177"));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->isEnabled());
  start->click();
  RunSeconds(3);
  EXPECT_EQ(live_->display().GetTradingState(), kStateTrading);
  // The operator's own lines reach the day's file as well as the list.
  EXPECT_NE(
      OnlyFileText(home_.path() / "Log").find(" 사용자에 의해 시작 명령이 전송되었습니다.\r\n"),
      std::string::npos);
  EXPECT_TRUE(live_->clock().timer_running());

  const QString folder = QString::fromUtf8(TREVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  RunSeconds(20);
  EXPECT_TRUE(window_->grab().save(folder + QStringLiteral("/main_window_live.png")));

  // A later start time applied in the settings column places the engine's trading window
  // again at once: the market's morning is now before it, and trading waits.
  QWidget* client = window_->findChild<QWidget*>(QStringLiteral("client"));
  ASSERT_NE(client, nullptr);
  auto* start_hour =
      client->findChild<QComboBox*>(QStringLiteral("1088"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(start_hour, nullptr);
  const std::string window_start = engine_->window().start;
  ASSERT_EQ(window_start.substr(8), "0700");
  start_hour->setCurrentIndex(23);
  prompter_.answers.push_back(QMessageBox::Yes);
  window_->findChild<QPushButton*>(QStringLiteral("1276"))->click();
  EXPECT_EQ(std::string(engine_->window().start), window_start.substr(0, 8) + "2300");
  EXPECT_TRUE(Logged("매매시간 변경적용 " + window_start.substr(0, 8) + "2300"))
      << ::testing::PrintToString(RunLog());
  RunSeconds(2);
  EXPECT_EQ(engine_->control().trading_state, kStateOutsideWindow);
  EXPECT_FALSE(engine_->control().shut_down);
}

// The chart as a trader sees it, over the live simulated market: nothing is copied for it
// while no chart is on screen, it catches up when its tab is shown, every pane has a plot at
// the window's fixed size, the brick chart's lines start within the bricks' prices and the
// bricks fill a good part of their pane, every price label is whole, and the chart opens in a
// window of its own that can be resized.
TEST_F(LiveRunTest, TheChartIsWholeKeepsUpOnlyWhenSeenAndOpensInAWindowOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(StartDemoSession());
  ASSERT_TRUE(RunUntil([this] { return Logged("과거차트 조회완료"); }, 120));
  LiveChart* chart = window_->live_chart();
  ASSERT_NE(chart, nullptr);
  window_->findChild<QPushButton*>(QStringLiteral("1177"))->click();
  RunSeconds(20);
  // The trades tab is shown: the chart did no work.
  ASSERT_NE(window_->tabs()->currentWidget(), chart);
  EXPECT_FALSE(chart->Seen());
  EXPECT_EQ(chart->snapshots_taken(), 0);

  // Shown, it catches up at once and then follows the market.
  window_->tabs()->setCurrentWidget(chart);
  EXPECT_EQ(chart->snapshots_taken(), 1);
  // The simulated market trades about once a second.
  EXPECT_TRUE(RunUntil(
      [chart] {
        QTest::qWait(kChartRefreshIntervalMs);
        return chart->snapshots_taken() > 1;
      },
      60));
  ChartView* view = chart->view();
  // The live refreshes are drawn a pane per turn of the event loop.
  ASSERT_TRUE(QTest::qWaitFor([view] { return !view->redraw_pending(); }, 5000));
  const ChartSnapshot& shown = chart->snapshot();
  ASSERT_GT(shown.trend.count, 100);
  ASSERT_GT(shown.bricks.count, 10);

  for (ChartPaneId id : kChartPanes) {
    SCOPED_TRACE(static_cast<int>(id));
    const QRect plot = view->PlotArea(id);
    EXPECT_GE(plot.height(), 40);
    EXPECT_TRUE(view->rect().contains(plot));
    const QStringList drawn = view->pane(id).DrawnValueLabels();
    EXPECT_GE(drawn.size(), 2);
    EXPECT_EQ(drawn, view->pane(id).ValueLabelsInPlot());
  }
  for (const AxisLabel& label : view->pane(ChartPaneId::kBricks).value_labels()) {
    EXPECT_NEAR(std::remainder(label.value, shown.tick_size), 0.0, 1e-9) << label.text;
    EXPECT_NE(label.text.find(','), std::string::npos) << label.text;  // prices near 12,000
  }
  EXPECT_FALSE(view->pane(ChartPaneId::kTrend).DrawnTimeLabels().empty());

  // Every drawn line of the brick chart starts within the bricks' prices.
  double low = 1e300;
  double high = -1e300;
  for (int i = 0; i < shown.bricks.count; ++i) {
    low = std::min(low, shown.bricks.candles[i].low);
    high = std::max(high, shown.bricks.candles[i].high);
  }
  for (int line = 0; line < 3; ++line) {
    const std::vector<QPointF> points = view->LinePoints(ChartPaneId::kBricks, line);
    if (!points.empty()) {
      EXPECT_GE(points.front().y(), low - shown.tick_size) << "line " << line;
      EXPECT_LE(points.front().y(), high + shown.tick_size) << "line " << line;
    }
  }
  // The bricks shown take at least a quarter of their pane's height.
  const CandleRange bricks = VisibleRange(view->viewport(), shown.bricks.count);
  double shown_low = 1e300;
  double shown_high = -1e300;
  for (int i = bricks.first; i < bricks.end; ++i) {
    shown_low = std::min(shown_low, shown.bricks.candles[i].low);
    shown_high = std::max(shown_high, shown.bricks.candles[i].high);
  }
  const int brick_pixels = view->BrickPosition(bricks.first, shown_low).y() -
                           view->BrickPosition(bricks.first, shown_high).y();
  EXPECT_GE(brick_pixels * 4, view->PlotArea(ChartPaneId::kBricks).height());

  const QString folder = QString::fromUtf8(TREVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(window_->grab().save(folder + QStringLiteral("/main_window_live_chart.png")));

  // Hidden again, the chart does no work however the market moves.
  window_->tabs()->setCurrentIndex(0);
  const int taken = chart->snapshots_taken();
  RunSeconds(10);
  QTest::qWait(2 * kChartRefreshIntervalMs);
  EXPECT_EQ(chart->snapshots_taken(), taken);

  // Its own window: opened from the chart tab's button, resizable, with the same live data.
  window_->tabs()->setCurrentWidget(chart);
  chart->window_button()->click();
  ChartWindow* own = chart->chart_window();
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(own));
  EXPECT_TRUE(own->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_NE(own->minimumSize(), own->maximumSize());
  own->resize(1200, 900);
  RunSeconds(3);
  QTest::qWait(2 * kChartRefreshIntervalMs);
  ASSERT_TRUE(QTest::qWaitFor(
      [view, own] { return !view->redraw_pending() && !own->view()->redraw_pending(); }, 5000));
  EXPECT_EQ(own->view()->LinePoints(ChartPaneId::kTrend, 0).size(),
            view->LinePoints(ChartPaneId::kTrend, 0).size());
  for (ChartPaneId id : kChartPanes) {
    EXPECT_GE(own->view()->PlotArea(id).height(), 100) << static_cast<int>(id);
  }
  EXPECT_TRUE(own->grab().save(folder + QStringLiteral("/chart_window.png")));
  // With the tab hidden and the window open, the chart still follows the market.
  window_->tabs()->setCurrentIndex(0);
  const int with_window = chart->snapshots_taken();
  EXPECT_TRUE(RunUntil(
      [chart, with_window] {
        QTest::qWait(kChartRefreshIntervalMs);
        return chart->snapshots_taken() > with_window;
      },
      60));
  own->close();
}

}  // namespace
}  // namespace trevik::window_test
