#include "ui/panels/tab1_panel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

#include "engine/book/position_book.h"
#include "panel_fixture.h"
#include "persistence/trade_export.h"
#include "ui/list/tv_list_ctrl.h"
#include "ui/panels/engine_view.h"

namespace trevik {
namespace {

class Tab1PanelTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    seed_settings_.day_profit_goal = 1'000'000;
    StartUp();
    panel_ = std::make_unique<CTab1Panel>(Context());
    host_.on_history_refresh = [this] { panel_->RefreshTradeHistory(); };
  }

  CTvListCtrl* List(int id) { return panel_->findChild<CTvListCtrl*>(QString::number(id)); }
  QLineEdit* Edit(int id) { return panel_->findChild<QLineEdit*>(QString::number(id)); }
  QComboBox* Selector() { return panel_->findChild<QComboBox*>(QStringLiteral("1073")); }

  std::vector<QString> Row(int id, int row) {
    std::vector<QString> cells;
    CTvListCtrl* list = List(id);
    for (int column = 0; column < list->columnCount(); ++column) {
      cells.push_back(list->CellText(row, column));
    }
    return cells;
  }

  std::vector<QString> Titles(int id) {
    std::vector<QString> titles;
    CTvListCtrl* list = List(id);
    for (int column = 0; column < list->columnCount(); ++column) {
      titles.push_back(list->horizontalHeaderItem(column)->text());
    }
    return titles;
  }

  // Three open sets: two filled, the third ordered at 18,000.25 and not filled yet; two sets
  // closed before them.
  void FillBook() {
    PositionBook& book = engine_->slot(0).book;
    book.open_count = 3;
    book.open_sets[0].in_cheprice = 18000.5;
    book.open_sets[0].in_cheqty = 1;
    book.open_sets[0].in_profit = 12.5;
    book.open_sets[1].in_cheprice = 17990.0;
    book.open_sets[1].in_cheqty = 2;
    book.open_sets[1].in_profit = -40.0;
    book.open_sets[2].in_price = 18000.25;
    book.entered_quantity = 3;
    engine_->slot(0).position.quantity = 3;
  }

  void CloseSet(double in_price, double out_price, std::int32_t quantity, double profit) {
    PositionBook& book = engine_->slot(0).book;
    PositionSet& set = book.closed_sets[book.closed_count % kMaxClosedSets];
    set = PositionSet{};
    set.in_cheprice = in_price;
    set.out_cheprice = out_price;
    set.out_cheqty = quantity;
    set.out_profit = profit;
    book.closed_profit_sum += profit;  // the book's running sum, as a real close keeps it
    ++book.closed_count;
  }

  // Two trades of the previous trading day (one before 07:00 of today still belongs to it)
  // and two of today.
  void LogTrades() {
    LogTrade("20261215101500", "20261215103000", kSideBuy, 1, 17900.0, 17910.0, 50.0, 4.98, 1);
    LogTrade("20261216050000", "20261216055959", kSideSell, 2, 17950.0, 17940.0, 100.0, 9.96, 2);
    LogTrade("20261216080000", "20261216081500", kSideBuy, 1, 18000.0, 17990.0, -50.0, 4.98, 3);
    LogTrade("20261216090000", "20261216093000", kSideSell, 3, 18100.0, 17853.25, 1234.5, 14.94, 4);
  }

  std::unique_ptr<CTab1Panel> panel_;
};

TEST_F(Tab1PanelTest, ListsHaveTheirColumnsAndTenNumberedOpenRows) {
  EXPECT_EQ(Titles(1168),
            (std::vector<QString>{"예수금", "청산손익", "수수료", "매매순익", "평가총액",
                                  "가능금액", "가능수량", "통화", "", "비고"}));
  EXPECT_EQ(Titles(1220), (std::vector<QString>{"", "진입가", "수량", "평가손익($)"}));
  EXPECT_EQ(Titles(1221), (std::vector<QString>{"", "진입가", "청산가", "수량", "청산손익($)"}));
  EXPECT_EQ(Titles(1222).size(), 12u);
  ASSERT_EQ(List(1220)->rowCount(), 10);
  EXPECT_EQ(List(1220)->CellText(0, 0), "1차");
  EXPECT_EQ(List(1220)->CellText(9, 0), "10차");
  EXPECT_EQ(List(1168)->rowHeight(0), List(1220)->rowHeight(0) + 3);
  EXPECT_EQ(List(1221)->rowCount(), 0);
}

TEST_F(Tab1PanelTest, AccountRowGoalRateAndTotal) {
  engine_->slot(0).orders.position_phase = 3;
  engine_->slot(0).position.side = kSideBuy;
  panel_->RefreshAccountRows();
  EXPECT_EQ(Row(1168, 0),
            (std::vector<QString>{"50,000,000", "300,000", "50,000", "250,000", "49,000,000",
                                  "20,000,000", "1,234", "KRW", "", "매수진입 접수"}));
  EXPECT_EQ(Edit(1103)->text(), "1,000,000원");
  EXPECT_EQ(Edit(1104)->text(), "25.0%");
  EXPECT_EQ(Edit(1105)->text(), "250,000");
  EXPECT_EQ(Edit(1105)->palette().color(QPalette::Text), QColor(246, 41, 8));
  // Colours of the row: profit and result by sign, fees always blue.
  EXPECT_EQ(List(1168)->ColoursOf(0, 1).text, QColor(246, 41, 8));
  EXPECT_EQ(List(1168)->ColoursOf(0, 2).text, QColor(16, 99, 189));
  EXPECT_EQ(List(1168)->ColoursOf(0, 0).text, QColor(Qt::black));

  // Without a goal there is no rate to show.
  engine_->settings().day_profit_goal = 0;
  panel_->RefreshAccountRows();
  EXPECT_EQ(Edit(1103)->text(), "0원");
  EXPECT_EQ(Edit(1104)->text(), "-");
}

TEST_F(Tab1PanelTest, EditsTakeNoTyping) {
  panel_->RefreshAccountRows();
  QTest::keyClicks(Edit(1105), "999");
  EXPECT_EQ(Edit(1105)->text(), "250,000");
}

TEST_F(Tab1PanelTest, OpenAndClosedSetsWithTotals) {
  FillBook();
  CloseSet(17950.0, 17960.0, 1, 50.0);
  panel_->RefreshSets();
  EXPECT_EQ(Row(1220, 0), (std::vector<QString>{"1차", "18,000.50", "1", "12.50"}));
  EXPECT_EQ(Row(1220, 1), (std::vector<QString>{"2차", "17,990.00", "2", "-40.00"}));
  // Ordered, not filled: the order price.
  EXPECT_EQ(Row(1220, 2), (std::vector<QString>{"3차", "18,000.25", "0", "0.00"}));
  for (int row = 3; row < 10; ++row) {
    EXPECT_EQ(Row(1220, row)[1], "0.00") << row;
    EXPECT_EQ(Row(1220, row)[2], "0") << row;
  }
  ASSERT_EQ(List(1221)->rowCount(), 1);
  CloseSet(17800.0, 17700.0, 0, -500.0);
  panel_->RefreshSets();
  ASSERT_EQ(List(1221)->rowCount(), 2);
  EXPECT_EQ(Row(1221, 0), (std::vector<QString>{"2", "17,800.00", "17,700.00", "", "-500.00"}));
  EXPECT_EQ(Row(1221, 1), (std::vector<QString>{"1", "17,950.00", "17,960.00", "1", "50.00"}));
  // 12.5 - 40 + 50 - 500; per contract tick value: / (3 × 5).
  EXPECT_EQ(Edit(1101)->text(), "-477.50");
  EXPECT_EQ(Edit(1102)->text(), "-31.83");
  EXPECT_EQ(Edit(1101)->palette().color(QPalette::Text), QColor(16, 99, 189));
  // Colours by row and sign.
  EXPECT_EQ(List(1220)->ColoursOf(1, 3).background, QColor(223, 244, 255));
  EXPECT_EQ(List(1220)->ColoursOf(1, 3).text, QColor(16, 99, 189));
  EXPECT_EQ(List(1220)->ColoursOf(0, 3).background, QColor(Qt::white));
  EXPECT_EQ(List(1221)->ColoursOf(1, 4).background, QColor(255, 236, 238));

  // A new position without closed sets empties the list.
  engine_->slot(0).book.closed_count = 0;
  engine_->slot(0).book.closed_profit_sum = 0.0;
  panel_->RefreshSets();
  EXPECT_EQ(List(1221)->rowCount(), 0);
}

// The history follows the store without being asked: listed at the first account refresh once
// the item is initialised, and again each time a set has closed (its trade was just logged).
TEST_F(Tab1PanelTest, TheHistoryIsListedAtStartAndAfterEachClosedSet) {
  LogTrades();
  EXPECT_EQ(List(1222)->rowCount(), 0);
  panel_->RefreshAccountRows();
  EXPECT_EQ(List(1222)->rowCount(), 2);
  panel_->RefreshSets();  // nothing closed: the list stays as it is
  LogTrade("20261216100000", "20261216101500", kSideBuy, 1, 18000.0, 18010.0, 50.0, 4.98, 5);
  EXPECT_EQ(List(1222)->rowCount(), 2);
  CloseSet(18000.0, 18010.0, 1, 50.0);
  panel_->RefreshSets();
  ASSERT_EQ(List(1222)->rowCount(), 3);
  EXPECT_EQ(Row(1222, 0)[3], "10:15:00");
  // The position went flat (the book's closed sets are gone): the list is read again.
  LogTrade("20261216102000", "20261216103000", kSideSell, 1, 18010.0, 18000.0, 50.0, 4.98, 6);
  engine_->slot(0).book.closed_count = 0;
  engine_->slot(0).book.closed_profit_sum = 0.0;
  panel_->RefreshSets();
  EXPECT_EQ(List(1222)->rowCount(), 4);
  EXPECT_EQ(host_.history_refreshes, 0);
}

TEST_F(Tab1PanelTest, SetsOnlyReadTheBookAndGuardTheirDivision) {
  FillBook();
  // The brokerage has not reported the quantity yet.
  engine_->slot(0).position.quantity = 0;
  const PositionBook before = engine_->slot(0).book;
  panel_->RefreshSets();
  EXPECT_EQ(std::memcmp(&before, &engine_->slot(0).book, sizeof before), 0);
  EXPECT_EQ(Edit(1102)->text(), "0.00");
  EXPECT_EQ(Edit(1101)->text(), "-27.50");
}

TEST_F(Tab1PanelTest, LinesAndBrickColours) {
  CandleSeries& base = engine_->slot(0).chart.base;
  base.candles[1].sign_line = 18001.256;
  base.candles[1].line_direction[kSignLineIndex] = 1;
  base.candles[0].sign_line = 17999.5;
  base.candles[0].line_direction[kSignLineIndex] = -1;
  base.candles[0].close = 17995.0;
  base.candles[0].direction = -1;
  panel_->RefreshLines();
  EXPECT_EQ(Edit(1108)->text(), "18,001.26");
  EXPECT_EQ(Edit(1109)->text(), "17,999.50");
  EXPECT_EQ(Edit(1110)->text(), "17,995.00");
  EXPECT_EQ(Edit(1108)->palette().color(QPalette::Text), QColor(246, 41, 8));
  EXPECT_EQ(Edit(1109)->palette().color(QPalette::Text), QColor(16, 99, 189));
  EXPECT_EQ(Edit(1110)->palette().color(QPalette::Base), QColor(16, 99, 189));
  EXPECT_EQ(Edit(1110)->palette().color(QPalette::Text), QColor(Qt::white));
  // Direction 0 leaves the colours as they were.
  base.candles[0].direction = 0;
  panel_->RefreshLines();
  EXPECT_EQ(Edit(1110)->palette().color(QPalette::Base), QColor(16, 99, 189));
}

TEST_F(Tab1PanelTest, TradeListOfTodayAndOfAllTime) {
  LogTrades();
  panel_->RefreshTradeHistory();
  ASSERT_EQ(List(1222)->rowCount(), 2);
  EXPECT_EQ(Row(1222, 0),
            (std::vector<QString>{"2", "2026-12-16", "09:00:00", "09:30:00", "매도", "3",
                                  "18,100.00", "17,853.25", "1,234.50", "14.94", "NQH27", ""}));
  EXPECT_EQ(Row(1222, 1)[0], "1");
  EXPECT_EQ(Row(1222, 1)[8], "-50.00");
  EXPECT_EQ(List(1222)->ColoursOf(1, 8).text, QColor(16, 99, 189));
  EXPECT_EQ(List(1222)->ColoursOf(1, 8).background, QColor(223, 244, 255));

  // "전체": the selector is remembered before the refill, so all four trades show.
  Selector()->setCurrentIndex(kHistoryAll);
  EXPECT_EQ(host_.history_refreshes, 1);
  EXPECT_EQ(panel_->history_view(), kHistoryAll);
  ASSERT_EQ(List(1222)->rowCount(), 4);
  EXPECT_EQ(Titles(1222).size(), 12u);
  EXPECT_EQ(Row(1222, 3)[1], "2026-12-15");
  // Choosing the same entry again does nothing.
  panel_->SelectHistoryView(kHistoryAll);
  EXPECT_EQ(host_.history_refreshes, 1);
}

TEST_F(Tab1PanelTest, StatisticsByDayAndByMonth) {
  LogTrades();
  LogTrade("20261130100000", "20261130110000", kSideBuy, 1, 100.0, 101.0, 20.0, 5.0, 5);
  Selector()->setCurrentIndex(kHistoryDaily);
  EXPECT_EQ(Titles(1222), (std::vector<QString>{"", "기준일", "매매횟수", "청산손익($)",
                                                "수수료($)", "순손익($)"}));
  ASSERT_EQ(List(1222)->rowCount(), 3);
  // Newest group on top; the net is the profit less the fees as stored.
  EXPECT_EQ(Row(1222, 0),
            (std::vector<QString>{"3", "2026-12-16", "3", "1,284.50", "29.88", "1,254.62"}));
  EXPECT_EQ(Row(1222, 2)[1], "2026-11-30");

  Selector()->setCurrentIndex(kHistoryMonthly);
  ASSERT_EQ(List(1222)->rowCount(), 2);
  EXPECT_EQ(Row(1222, 0),
            (std::vector<QString>{"2", "2026-12", "4", "1,334.50", "34.86", "1,299.64"}));
  EXPECT_EQ(Row(1222, 1), (std::vector<QString>{"1", "2026-11", "1", "20.00", "5.00", "15.00"}));

  // A trade-list refresh while statistics are shown refreshes the statistics.
  LogTrade("20261216100000", "20261216101000", kSideBuy, 1, 100.0, 101.0, 10.0, 5.0, 6);
  panel_->RefreshTradeHistory();
  EXPECT_EQ(List(1222)->columnCount(), 6);
  EXPECT_EQ(Row(1222, 0)[2], "5");

  // Back to a trade list: the columns switch back.
  Selector()->setCurrentIndex(kHistoryToday);
  EXPECT_EQ(List(1222)->columnCount(), 12);
  EXPECT_EQ(List(1222)->rowCount(), 3);
}

// The "거래횟수" gate of the day goal counts the engine's closed sets, the same in the window
// and in the headless program: listing the history in any view never rewrites it (today's
// trades here are two sets of four contracts).
TEST_F(Tab1PanelTest, TheDayTradeCountStaysTheEnginesOwn) {
  LogTrades();
  engine_->counters().closed_trades_today = 2;
  for (int view : {kHistoryToday, kHistoryAll, kHistoryDaily, kHistoryMonthly, kHistoryToday}) {
    panel_->SelectHistoryView(view);
    panel_->RefreshTradeHistory();
    EXPECT_EQ(engine_->counters().closed_trades_today, 2) << view;
  }
}

// The set total is the engine's: a set partly exited counts its realised part too.
TEST_F(Tab1PanelTest, TheSetTotalIsTheEnginesFigure) {
  FillBook();
  engine_->slot(0).book.open_sets[1].out_profit = 30.0;  // one of its two contracts exited
  CloseSet(17950.0, 17960.0, 1, 50.0);
  engine_->slot(0).book.closed_sets[0].in_profit = 0.5;
  engine_->slot(0).book.closed_profit_sum += 0.5;
  panel_->RefreshSets();
  EXPECT_EQ(Edit(1101)->text(), FixD(SetsTotal(engine_->slot(0).book), 2));
  EXPECT_EQ(Edit(1101)->text(), "53.00");  // 12.5 - 40 + 30 + 50 + 0.5
}

TEST_F(Tab1PanelTest, LiquidateButtonAsksTheEngineThroughTheWindow) {
  panel_->findChild<QPushButton*>(QStringLiteral("1223"))->click();
  EXPECT_EQ(host_.liquidations, 1);
}

TEST_F(Tab1PanelTest, Screenshot) {
  FillBook();
  CloseSet(17950.0, 17960.0, 1, 50.0);
  CloseSet(17800.0, 17700.0, 1, -500.0);
  LogTrades();
  std::strcpy(engine_->slot(0).chart.base.candles[0].time, "093000");
  engine_->slot(0).chart.base.candles[0].close = 17995.0;
  engine_->slot(0).chart.base.candles[0].direction = 1;
  engine_->slot(0).chart.base.candles[0].sign_line = 17990.25;
  panel_->RefreshAccountRows();
  panel_->RefreshSets();
  panel_->RefreshLines();
  panel_->RefreshSignalTexts();
  panel_->RefreshTradeHistory();
  ExpectEverythingShownWhole(*panel_, {1168, 1220, 1221, 1222});
  SaveScreenshot(*panel_, "tab1_panel");
  Selector()->setCurrentIndex(kHistoryDaily);
  SaveScreenshot(*panel_, "tab1_panel_daily_statistics");
}

}  // namespace
}  // namespace trevik
