// The panels with the largest realistic figures (a deposit of 1,000,000,000 won, prices of
// five digits, a day's loss in the millions): nothing is cut, nothing hides behind a scroll
// bar, and the headers are painted over their whole width.

#include <QImage>
#include <cstring>

#include "panel_fixture.h"
#include "persistence/trade_export.h"
#include "ui/list/custom_header_ctrl.h"
#include "ui/panels/tab1_panel.h"
#include "ui/panels/tab2_panel.h"

namespace trevik {
namespace {

// Fixture with one set of very large figures: SetUp fills the account answer and the day goal
// before StartUp(), then changes slot 0 and only then builds both panels on Context().
class PanelsShownWholeTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The first figure is the 1,000,000,000 deposit that the first test expects as "1,000,000,000"
    // in cell (0, 0) of list 1168; the negative figures in the millions give the widest texts with
    // their signs.
    answer_ = AccountAnswer{1'000'000'000.0, 0, 0, -98'765'432.0, 0, -9'876'543.0, 999'999'999.0, 0,
                            987'654'321.0};
    seed_settings_.day_profit_goal = 20'000'000;
    StartUp();
    // A five-digit orderable quantity, for the widest quantity text.
    engine_->slot(0).position.orderable_quantity = 12'345;
    engine_->slot(0).orders.position_phase = 3;
    engine_->slot(0).position.side = kSideSell;
    tab1_ = std::make_unique<CTab1Panel>(Context());
    tab2_ = std::make_unique<CTab2Panel>(Context());
  }

  // Three open sets near 21,000 and two closed ones; bricks and a completed trend candle.
  void FillFigures() {
    PositionBook& book = engine_->slot(0).book;
    book.open_count = 3;
    for (int i = 0; i < 3; ++i) {
      // Entry prices 21,345.25, 21,346.25 and 21,347.25; row 0 of list 1220 is expected as
      // "21,345.25".
      book.open_sets[i].in_cheprice = 21'345.25 + i;
      book.open_sets[i].in_cheqty = 10;
      book.open_sets[i].in_profit = -2'345.75;
    }
    // 30 matches the three sets of 10 above.
    book.entered_quantity = 30;
    engine_->slot(0).position.quantity = 30;
    for (int i = 0; i < 2; ++i) {
      PositionSet& set = book.closed_sets[i];
      set.in_cheprice = 21'400.5;
      set.out_cheprice = 21'399.75;
      set.out_cheqty = 10;
      set.out_profit = -4'567.5;
    }
    // The count is set after both closed sets are filled, so the closed list gets two rows.
    book.closed_count = 2;
    CandleSeries& base = engine_->slot(0).chart.base;
    // Candles 0 and 1 get the same values, so the close text in edit 1110 reads "21,345.25"
    // whichever of them the panel shows.
    for (int i = 0; i < 2; ++i) {
      std::strcpy(base.candles[i].time, "235959");
      base.candles[i].close = 21'345.25;
      base.candles[i].sign_line = 21'346.5;
      base.candles[i].base_line = 21'340.25;
      base.candles[i].signal_line = 21'330.75;
      base.candles[i].direction = -1;
    }
    Candle& trend = engine_->slot(0).chart.trend.candles[1];
    std::strcpy(trend.date, "20261216");
    std::strcpy(trend.time, "2359");
    trend.close = 21'345.25;
    trend.sign_line = 21'346.5;
    trend.base_line = 21'340.25;
    trend.signal_line = 21'330.75;
    trend.trend_line = 21'300.5;
    trend.macd = -123.45;
    trend.plus_di = 45.67;
    trend.minus_di = 54.32;
    // signals() hands out a const reference, so the cast is needed to write the buy signal price
    // the panel shows.
    std::strcpy(const_cast<SignalBoard&>(engine_->signals()).last_buy_signal_price, "21,345.25");
    // The only stored trade: a sell of 30 priced 21,345.25 in and 21,299.75 out, closed on
    // 20261216. It gives "2026-12-16" in the trade and daily views and "2026-12" in the monthly
    // view.
    LogTrade("20261216090000", "20261216235959", kSideSell, 30, 21'345.25, 21'299.75, -45'678.5,
             123.45, 1);
  }

  // The same refresh calls the engine's display forwards, for both panels.
  void RefreshAll() {
    tab1_->RefreshAccountRows();
    tab1_->RefreshSets();
    tab1_->RefreshLines();
    tab1_->RefreshSignalTexts();
    tab1_->RefreshTradeHistory();
    tab2_->RefreshAccountRows();
    tab2_->RefreshIndicators();
    tab2_->RefreshLines();
  }

  std::unique_ptr<CTab1Panel> tab1_;
  std::unique_ptr<CTab2Panel> tab2_;
};

TEST_F(PanelsShownWholeTest, ABillionWonDepositAndFiveDigitPricesFitEverywhere) {
  FillFigures();
  RefreshAll();
  const auto* deposit = tab1_->findChild<CTvListCtrl*>(QStringLiteral("1168"));
  ASSERT_EQ(deposit->CellText(0, 0), "1,000,000,000");
  {
    SCOPED_TRACE("tab 1");
    ExpectEverythingShownWhole(*tab1_, {1168, 1220, 1221, 1222});
  }
  {
    SCOPED_TRACE("tab 2");
    ExpectEverythingShownWhole(*tab2_, {1202, 1200, 1175, 1169});
  }
  // The statistics columns as well.
  tab1_->SelectHistoryView(kHistoryDaily);
  ExpectEverythingShownWhole(*tab1_, {1222});
  tab1_->SelectHistoryView(kHistoryToday);
  // The window refills the list on the panel's request; here the test does.
  tab1_->RefreshTradeHistory();
  ASSERT_EQ(tab1_->findChild<CTvListCtrl*>(QStringLiteral("1222"))->rowCount(), 1);
  ExpectEverythingShownWhole(*tab1_, {1222});
  SaveScreenshot(*tab1_, "panel_tab1_billion_deposit");
  SaveScreenshot(*tab2_, "panel_tab2_billion_deposit");
}

TEST_F(PanelsShownWholeTest, OnePriceAndOneDateFormatAndDollarColumnsSayDollars) {
  FillFigures();
  RefreshAll();
  auto list = [this](QWidget& panel, int id) {
    return panel.findChild<CTvListCtrl*>(QString::number(id));
  };
  EXPECT_EQ(list(*tab1_, 1220)->CellText(0, 1), "21,345.25");
  EXPECT_EQ(list(*tab1_, 1221)->CellText(0, 2), "21,399.75");
  EXPECT_EQ(list(*tab1_, 1222)->CellText(0, 6), "21,345.25");
  EXPECT_EQ(list(*tab1_, 1222)->CellText(0, 1), "2026-12-16");
  EXPECT_EQ(list(*tab2_, 1169)->CellText(0, 4), "21,345.25");
  EXPECT_EQ(tab1_->findChild<QLineEdit*>(QStringLiteral("1110"))->text(), "21,345.25");
  // The profit and fee headers carry "($)", and the daily view's net-profit header does too.
  EXPECT_EQ(list(*tab1_, 1220)->horizontalHeaderItem(3)->text(), "평가손익($)");
  EXPECT_EQ(list(*tab1_, 1221)->horizontalHeaderItem(4)->text(), "청산손익($)");
  EXPECT_EQ(list(*tab1_, 1222)->horizontalHeaderItem(8)->text(), "청산손익($)");
  EXPECT_EQ(list(*tab1_, 1222)->horizontalHeaderItem(9)->text(), "수수료($)");
  tab1_->SelectHistoryView(kHistoryDaily);
  EXPECT_EQ(list(*tab1_, 1222)->CellText(0, 1), "2026-12-16");
  EXPECT_EQ(list(*tab1_, 1222)->horizontalHeaderItem(5)->text(), "순손익($)");
  tab1_->SelectHistoryView(kHistoryMonthly);
  EXPECT_EQ(list(*tab1_, 1222)->CellText(0, 1), "2026-12");
}

// Needs no figures: only the header fill is checked, on shown panels so the viewports have their
// real widths.
TEST_F(PanelsShownWholeTest, HeadersArePaintedOverTheirWholeWidth) {
  tab1_->show();
  tab2_->show();
  for (QWidget* panel : {static_cast<QWidget*>(tab1_.get()), static_cast<QWidget*>(tab2_.get())}) {
    for (CTvListCtrl* list : panel->findChildren<CTvListCtrl*>()) {
      SCOPED_TRACE(list->objectName().toStdString());
      CCustomHeaderCtrl* header = list->header_ctrl();
      // When the sections are wider than the viewport, the last pixels belong to a column, not to
      // the empty area beyond it.
      if (header->length() > header->viewport()->width()) {
        continue;  // the list scrolls sideways: no room right of its last column
      }
      const QImage image = header->viewport()->grab().toImage();
      ASSERT_FALSE(image.isNull());
      const int y = image.height() / 2;
      // The pixel two in from the right edge at half height must have the header's background
      // colour, so the space right of the last section is painted.
      EXPECT_EQ(QColor(image.pixel(image.width() - 2, y)), header->background());
    }
  }
}

}  // namespace
}  // namespace trevik
