/*
 * Checks what CTab2Panel shows in its lists when the engine's signal board, candles and bricks
 * change. The fixture starts the engine, builds the panel from its context, looks each list up by
 * its numeric object name and reads a row as a vector of cell texts. Tests play the engine's part:
 * they write the board's arrays, bump entry_evaluations or exit_evaluations, then call the
 * matching refresh, which adds a row only for a new count. Indicator and brick rows are built from
 * filled Candle values.
 */
#include "ui/panels/tab2_panel.h"

#include <cstring>

#include "panel_fixture.h"
#include "ui/list/tv_list_ctrl.h"

namespace trevik {
namespace {

class Tab2PanelTest : public PanelTest {
 protected:
  // The base fixture is set up and started before the panel exists, so Context() is read from a
  // started engine.
  void SetUp() override {
    PanelTest::SetUp();
    StartUp();
    panel_ = std::make_unique<CTab2Panel>(Context());
  }
  CTvListCtrl* List(int id) { return panel_->findChild<CTvListCtrl*>(QString::number(id)); }
  // Reads every column of one row in column order, so a whole row can be compared with one
  // EXPECT_EQ.
  std::vector<QString> Row(int id, int row) {
    std::vector<QString> cells;
    for (int column = 0; column < List(id)->columnCount(); ++column) {
      cells.push_back(List(id)->CellText(row, column));
    }
    return cells;
  }
  // signals() hands out a const reference; the cast lets tests write the board as the engine
  // would.
  SignalBoard& Board() { return const_cast<SignalBoard&>(engine_->signals()); }
  std::unique_ptr<CTab2Panel> panel_;
};

TEST_F(Tab2PanelTest, ConditionMarksNewestOnTop) {
  EXPECT_EQ(List(1200)->rowCount(), 0);
  EXPECT_EQ(List(1201)->rowCount(), 0);
  Board().entry_signals[1] = 1;
  Board().entry_checks[0] = 1;
  Board().entry_checks[2] = 1;
  ++Board().entry_evaluations;
  panel_->RefreshEntryStatus();
  Board().entry_signals[1] = 0;
  Board().entry_signals[2] = 3;
  Board().entry_checks[0] = 0;
  Board().entry_checks[1] = 1;
  ++Board().entry_evaluations;
  panel_->RefreshEntryStatus();
  ASSERT_EQ(List(1200)->rowCount(), 2);
  // A nonzero value shows as O and zero as X, with checks 0..2 in columns 0..2, signals 0..2 in
  // columns 3..5 and the newest row first. The first evaluation (checks 1,0,1; signals 0,1,0) is
  // row 1, O X O X O X; the second (checks 0,1,1; signals 0,0,3) is row 0, X O O X X O, so 3 also
  // reads O.
  EXPECT_EQ(Row(1200, 0), (std::vector<QString>{"X", "O", "O", "X", "X", "O"}));
  EXPECT_EQ(Row(1200, 1), (std::vector<QString>{"O", "X", "O", "X", "O", "X"}));
  // Columns 3 and 4 of the newest row both read X yet differ in colour, so the colour depends on
  // more than the cell's own mark.
  EXPECT_EQ(List(1200)->ColoursOf(0, 4).text, QColor(77, 77, 77));
  EXPECT_EQ(List(1200)->ColoursOf(0, 3).text, QColor(Qt::black));

  // Exit results fill 16 columns; here 1 shows as O and -1 as X.
  Board().exit_results[0] = 1;
  Board().exit_results[15] = -1;
  ++Board().exit_evaluations;
  panel_->RefreshExitStatus();
  ASSERT_EQ(List(1201)->columnCount(), 16);
  EXPECT_EQ(List(1201)->CellText(0, 0), "O");
  EXPECT_EQ(List(1201)->CellText(0, 15), "X");
}

// The engine asks for the marks after every decision step, evaluated or not, and twice when
// it evaluated an entry: the lists get one row per evaluation, and none for the exits while
// nothing is held.
TEST_F(Tab2PanelTest, OneRowPerEvaluationAndNoExitMarksWhileFlat) {
  Board().exit_results[0] = 1;  // left by the exits of a position closed before
  ++Board().exit_evaluations;
  panel_->RefreshExitStatus();
  ASSERT_EQ(List(1201)->rowCount(), 1);
  // Flat: entry evaluations only, each asked for twice.
  for (int i = 0; i < 3; ++i) {
    ++Board().entry_evaluations;
    panel_->RefreshEntryStatus();
    panel_->RefreshExitStatus();
    panel_->RefreshEntryStatus();
    panel_->RefreshExitStatus();
  }
  // A step that evaluated nothing (an entry order is out).
  panel_->RefreshEntryStatus();
  panel_->RefreshExitStatus();
  // Three counter increments give three entry rows; the second call in each step and the final
  // call add none.
  EXPECT_EQ(List(1200)->rowCount(), 3);
  // exit_evaluations never moved after the first refresh, so the exit list keeps only that row.
  EXPECT_EQ(List(1201)->rowCount(), 1);
}

TEST_F(Tab2PanelTest, TrendIndicatorsOfACompletedCandle) {
  engine_->settings().prec_add_t = 1;
  engine_->settings().prec_add_sub = 0;
  Candle candle{};
  std::strcpy(candle.time, "093015");
  candle.close = 18000.0;
  candle.sign_line = 18001.25;
  candle.base_line = 17999.5;
  candle.signal_line = 17990.0;
  candle.trend_line = 17900.125;
  candle.macd = 1.23456;
  candle.plus_di = 25.5;
  candle.minus_di = 12.346;
  panel_->AddIndicatorRow(candle);
  ASSERT_EQ(List(1175)->rowCount(), 1);
  // The time is split by colons, the four line prices get thousands separators and three decimals,
  // and macd and the two DI values get two, 12.346 rounding to 12.35; close has no column, and the
  // last cell is empty.
  EXPECT_EQ(Row(1175, 0),
            (std::vector<QString>{"09:30:15", "18,001.250", "17,999.500", "17,990.000",
                                  "17,900.125", "1.23", "25.50", "12.35", ""}));
  EXPECT_EQ(List(1175)->ColoursOf(0, 2).background, QColor(223, 244, 255));
  EXPECT_EQ(List(1175)->ColoursOf(0, 7).background, QColor(255, 236, 238));
  // A candle without a close adds nothing.
  panel_->AddIndicatorRow(Candle{});
  EXPECT_EQ(List(1175)->rowCount(), 1);
}

TEST_F(Tab2PanelTest, BrickRowsCarryTheirDirections) {
  CandleSeries& base = engine_->slot(0).chart.base;
  std::strcpy(base.candles[0].time, "093000");
  base.candles[0].close = 17995.0;
  base.candles[0].sign_line = 17996.5;
  base.candles[0].line_direction[kSignLineIndex] = 1;
  base.candles[0].line_direction[kBaseLineIndex] = -1;
  base.candles[0].direction = -1;
  panel_->RefreshLines();
  // The same brick again adds no row.
  panel_->RefreshLines();
  ASSERT_EQ(List(1169)->rowCount(), 1);
  // Time, sign line, the two lines left at 0.0 shown as 0.00, close, then the line directions 1,
  // -1, 0 and the brick's own -1.
  EXPECT_EQ(Row(1169, 0), (std::vector<QString>{"09:30:00", "17,996.50", "0.00", "0.00",
                                                "17,995.00", "1", "-1", "0", "-1"}));
  // A line's text colour follows its direction: 1 gives the red of column 1, -1 the blue of column
  // 2, 0 black.
  EXPECT_EQ(List(1169)->ColoursOf(0, 1).text, QColor(246, 41, 8));
  EXPECT_EQ(List(1169)->ColoursOf(0, 2).text, QColor(16, 99, 189));
  EXPECT_EQ(List(1169)->ColoursOf(0, 3).text, QColor(Qt::black));
  // A falling brick: white on blue.
  EXPECT_EQ(List(1169)->ColoursOf(0, 4).text, QColor(Qt::white));
  EXPECT_EQ(List(1169)->ColoursOf(0, 4).background, QColor(16, 99, 189));
  EXPECT_TRUE(List(1169)->isColumnHidden(5));
}

TEST_F(Tab2PanelTest, GrowingListsKeepTheNewestRows) {
  for (int i = 0; i < CTab2Panel::kRowCap + 20; ++i) {
    Board().entry_signals[0] = i % 2;
    ++Board().entry_evaluations;
    panel_->RefreshEntryStatus();
  }
  // After kRowCap + 20 evaluations the list holds kRowCap rows: the 20 oldest are the ones
  // dropped.
  EXPECT_EQ(List(1200)->rowCount(), CTab2Panel::kRowCap);
  // The newest evaluation (odd count: signal 1) is on top.
  EXPECT_EQ(List(1200)->CellText(0, 3), "O");
}

TEST_F(Tab2PanelTest, Screenshot) {
  panel_->RefreshAccountRows();
  for (int i = 0; i < 5; ++i) {
    Board().entry_signals[i % 3] = i % 2;
    Board().exit_results[i] = 1;
    ++Board().entry_evaluations;
    ++Board().exit_evaluations;
    panel_->RefreshEntryStatus();
    panel_->RefreshExitStatus();
    Candle candle{};
    // Gives the times 093000 to 093004; snprintf keeps the write inside the time field.
    std::snprintf(candle.time, sizeof candle.time, "0930%02d", i);
    candle.close = 18000.0 + i;
    candle.sign_line = 18001.25 + i;
    candle.base_line = 17999.5;
    candle.signal_line = 17990.0;
    candle.trend_line = 17900.0;
    candle.macd = 1.5 - i;
    candle.plus_di = 25.5;
    candle.minus_di = 12.25;
    candle.line_direction[kSignLineIndex] = i % 2 == 0 ? 1 : -1;
    candle.direction = i % 2 == 0 ? 1 : -1;
    panel_->AddIndicatorRow(candle);
    panel_->AddLineRow(candle);
  }
  ExpectEverythingShownWhole(*panel_, {1202, 1200, 1175, 1169});
  SaveScreenshot(*panel_, "tab2_panel");
}

}  // namespace
}  // namespace trevik
