/*
 * Shared test scaffolding for panels and dialogs. PanelTest builds a real database and trade store
 * in a fresh folder, then starts a trading engine on a simulated message loop fixed at a Seoul
 * morning. StartUp feeds that engine the brokerage answers in order until its item is ready.
 * RecordingHost stands in for the main window: it records messages and requests, answers yes/no
 * questions from a queue, and offers hooks so a test can route a request back into a panel.
 * Context bundles the engine, the database and the host for the panel under test. Two free helpers
 * save a widget's picture and check that no list cell, title, edit or label is cut off.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/book/trade_store.h"
#include "engine/engine_fixture.h"
#include "engine/engine_setup.h"
#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "ui/common/panel_context.h"
#include "ui/list/tv_list_ctrl.h"
#include "ui/panels/panel_host.h"

namespace trevik {

// Saves a picture of the widget under the screenshot folder as `name`.png.
inline void SavePanelScreenshot(QWidget& widget, const std::string& name) {
  // The widget is shown and pending events are handled so that it is laid out before it is
  // grabbed.
  widget.show();
  QApplication::processEvents();
  const QString folder = QStringLiteral(TREVIK_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const QImage image = widget.grab().toImage();
  ASSERT_TRUE(image.save(folder + QStringLiteral("/") + QString::fromStdString(name) +
                         QStringLiteral(".png")));
}

// Nothing the panel shows is cut: every cell and column title of its lists fits its column,
// every edit's text and every label fits its control, and the lists named in no_scroll_lists
// need no horizontal scroll bar. Cells keep their whole text in the tooltip as well.
inline void ExpectEverythingShownWhole(QWidget& panel, std::initializer_list<int> no_scroll_lists) {
  for (CTvListCtrl* list : panel.findChildren<CTvListCtrl*>()) {
    SCOPED_TRACE("list " + list->objectName().toStdString());
    int columns = 0;
    for (int column = 0; column < list->columnCount(); ++column) {
      // Titles are checked for hidden columns too. Only shown columns count toward the row width.
      EXPECT_TRUE(list->TitleFits(column)) << "title of column " << column;
      if (!list->isColumnHidden(column)) {
        columns += list->columnWidth(column);
      }
      for (int row = 0; row < list->rowCount(); ++row) {
        EXPECT_TRUE(list->CellFits(row, column)) << "row " << row << " column " << column << ": "
                                                 << list->CellText(row, column).toStdString();
        const QTableWidgetItem* cell = list->item(row, column);
        if (cell != nullptr) {
          // Every cell's tooltip must equal its text, so a cut cell still shows its whole text on
          // hover.
          EXPECT_EQ(cell->toolTip(), cell->text());
        }
      }
    }
    // Lists are matched by an object name equal to the number. A listed id that matches no list
    // checks nothing.
    for (int id : no_scroll_lists) {
      if (list->objectName() == QString::number(id)) {
        EXPECT_LE(columns, list->InnerWidth()) << "a horizontal scroll bar";
      }
    }
  }
  for (QLineEdit* edit : panel.findChildren<QLineEdit*>()) {
    // The text is given 6 pixels of room beyond its own width.
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + 6, edit->width())
        << "edit " << edit->objectName().toStdString() << ": " << edit->text().toStdString();
  }
  for (QLabel* label : panel.findChildren<QLabel*>()) {
    // Hidden and empty labels are skipped.
    if (!label->isHidden() && !label->text().isEmpty()) {
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
          << "label " << label->text().toStdString();
    }
  }
}

// The main window as the panels see it: remembers what they asked for and answers questions
// from a script (Yes when the script is empty).
class RecordingHost final : public PanelHost {
 public:
  void ShowMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  // Each question is recorded first. Queued answers are used in order, and an empty queue answers
  // yes.
  bool AskYesNo(const QString& text) override {
    questions.push_back(text.toStdString());
    if (answers.empty()) {
      return true;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The count goes up even without a hook. The hook runs after the count.
  void LiquidateNewestSet() override {
    ++liquidations;
    if (on_liquidate) {
      on_liquidate();
    }
  }
  void RequestTradeHistoryRefresh() override {
    ++history_refreshes;
    if (on_history_refresh) {
      on_history_refresh();
    }
  }
  void RequestAccountRowsRefresh() override { ++account_refreshes; }
  void RecomputeTradingWindow() override { ++window_recomputes; }
  void ItemListChanged() override { ++item_list_changes; }
  // This returns the folder the test set. PanelTest points it at the home folder, and a test can
  // redirect it to make an export fail.
  std::filesystem::path ExportFolder() const override { return export_folder; }
  LocalTime LocalNow() const override { return now; }

  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;
  std::function<void()> on_history_refresh;
  std::function<void()> on_liquidate;
  int liquidations = 0;
  int history_refreshes = 0;
  int account_refreshes = 0;
  int window_recomputes = 0;
  int item_list_changes = 0;
  std::filesystem::path export_folder;
  LocalTime now{2026, 12, 16, 9, 30, 0};
};

inline constexpr const char* kPanelAccount = "12345678";
inline constexpr const char* kPanelItem = "NQH27";  // kNasdaqItem

// An engine brought up to an initialised item over a real store, and the main window's side.
class PanelTest : public ::testing::Test {
 protected:
  // 2026-12-16 09:00:00 in Seoul.
  static constexpr std::int64_t kMorning = 1797379200;

  // zone_ is declared before loop_, so the Seoul time zone is in force before the loop is built at
  // kMorning.
  PanelTest() : zone_("Asia/Seoul"), loop_(kMorning) {}

  void SetUp() override {
    root_ = FreshTestFolder("panels");
    home_ = root_ / "home";
    ASSERT_TRUE(CreateTestHome(home_, {kNasdaqItem}));
    // Exports land in the test home unless a test points them elsewhere.
    host_.export_folder = home_;
    database_ = std::make_unique<CTradeDataBase>(home_, root_ / "secret.key");
    database_->CreateCommonTables();
    store_ = std::make_unique<TradeStore>(*database_);
    // The engine and its event receiver come back together. Both are kept so that the loop's
    // messages reach the engine.
    EngineOnLoop parts =
        StartEngineOnLoop(display_, requests_, loop_, *store_, home_, kPanelAccount, 0);
    engine_ = std::move(parts.engine);
    receiver_ = std::move(parts.receiver);
  }

  void TearDown() override {
    // The engine is released before its folder is removed. The remaining members are destroyed
    // afterwards, in reverse declaration order.
    engine_.reset();
    std::filesystem::remove_all(root_);
  }

  void Send(std::int32_t code, std::int64_t slot = -1) {
    // Posts a finished-request message to the main window. The slot defaults to -1 when the event
    // concerns no slot.
    loop_.Send(Message{kMainWindow, kMsgTrDone, code, slot});
  }

  // The store as it stands before the start-up, then the start-up as the brokerage answers
  // it, up to the initialised item.
  void StartUp() {
    ASSERT_EQ(database_->OpenAccount(kPanelAccount), 1);
    // Settings and the item list are stored before the first event, so the start-up reads them.
    ASSERT_TRUE(SaveIndicatorSettings(*database_, seed_settings_));
    ASSERT_TRUE(SaveStrategySettings(*database_, seed_settings_));
    ItemList list;
    SetItemEntry(list.entries[0], "나스닥", kPanelItem);
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->ResetSets(), 1);
    Send(kEventStartup);
    // Each answer is put in place before the event that reads it is sent: the account answer
    // before the account event, the orderable quantity before positions, and the business date
    // before the quote.
    engine_->account_answer() = answer_;
    Send(kEventAccount);
    engine_->slot(0).position.orderable_quantity = 1234;
    Send(kEventPositions);
    Send(kEventUnfilled);
    Send(kEventOrderable);
    std::strcpy(engine_->slot(0).identity.business_date, "20261216");
    Send(kEventQuote, 0);
    // The quote on slot 0 must complete the loading phase; otherwise the tests after it would run
    // against a half-started engine.
    ASSERT_EQ(engine_->control().load_phase, kLoadPhaseReady);
    // This is set after start-up, so it is the tick value the tests see, whatever start-up loaded.
    engine_->slot(0).instrument.tick_value = 5.0;
  }

  // A closed trade in the store, from entry and exit times YYYYMMDDHHMMSS.
  void LogTrade(const char* in_time, const char* out_time, std::int32_t side, std::int32_t volume,
                double in_price, double out_price, double profit, double fee, int sequence) {
    PositionSet set;
    set.in_type = side;
    std::strcpy(set.in_time, in_time);
    std::strcpy(set.out_time, out_time);
    set.out_cheqty = volume;
    set.in_cheprice = in_price;
    set.out_cheprice = out_price;
    set.out_profit = profit;
    // The total fee is split evenly between entry and exit: 14.94 becomes 7.47 each. The sequence
    // number is passed in two places.
    set.in_fee = fee / 2;
    set.out_fee = fee / 2;
    ASSERT_EQ(database_->LogClosedSet(kPanelAccount, kPanelItem, 1, sequence, sequence, set), 1);
  }

  static void SaveScreenshot(QWidget& widget, const std::string& name) {
    SavePanelScreenshot(widget, name);
  }

  TimeZoneGuard zone_;
  SimulatedLoop loop_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  RecordingRequests requests_;
  RecordingHost host_;
  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<TradeStore> store_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<EngineEventReceiver> receiver_;
  StrategySettings seed_settings_;
  AccountAnswer answer_{50'000'000.0, 0, 0, 300'000.0, 0, -50'000.0, 49'000'000.0, 0, 20'000'000.0};

  // The context holds references into members set up in SetUp, so it is only usable after SetUp
  // and before TearDown.
  PanelContext Context() { return PanelContext{*engine_, *database_, host_}; }
};

}  // namespace trevik
