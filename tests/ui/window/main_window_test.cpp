/*
 * Drives the main trading window through WindowFixture: buttons and function keys, every way of
 * exiting, the change of traded item, the status row, the run log, incoming messages and the
 * layout. Results are checked on the recording command sink, the scripted prompter, the sound
 * recorder and the engine's control block. Controls are reached by numeric id through Control<T>,
 * and the run-log panel is read through RunLog, defined here. Tests that send keys first call
 * ShowActive, and table-driven tests reset the shared state they touch at the start of each row,
 * because one window and engine serve the whole test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstring>

#include "engine/trading_states.h"
#include "persistence/item_list.h"
#include "ui/common/dialog_units.h"
#include "ui/common/owner_drawn_button.h"
#include "ui/dialogs/item_set_dialog.h"
#include "ui/run_log/run_log_panel.h"
#include "window_fixture.h"

namespace trevik::window_test {

std::vector<std::string> WindowFixture::RunLog() const {
  std::vector<std::string> lines;
  QListWidget* list = window_->run_log_panel()->list();
  for (int i = 0; i < list->count(); ++i) {
    lines.push_back(list->item(i)->text().toStdString());
  }
  return lines;
}

namespace {

// The text of a line without its clock prefix.
std::string Text(const std::string& line) {
  // The clock prefix "07:08:09 " is nine characters long; a line of nine or fewer characters is
  // returned whole.
  return line.size() > 9 ? line.substr(9) : line;
}

struct CommandCase {
  int button;
  Qt::Key key;
  const char* log_line;  // written by the button only; empty for none
  const char* engine_call;
};

// Each row gives a button, its function key, the run-log line the button writes and the single
// engine call recorded for it. UserEntry receives 2 for button 1059 and 1 for button 1058.
const CommandCase kCommands[] = {
    {1059, Qt::Key_F1, "매수진입 대기 작동", "UserEntry(2)"},
    {1058, Qt::Key_F2, "매도진입 대기 작동", "UserEntry(1)"},
    {1055, Qt::Key_F6, "일괄청산 대기 작동", "LiquidateAll"},
    {1056, Qt::Key_F7, "일괄취소 대기 작동", "CancelPendingEntry"},
};

class MainWindowTest : public WindowFixture {
 protected:
  // Key clicks reach the window only once it is shown and active, so this waits until it reports
  // being active.
  void ShowActive() {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
};

TEST_F(MainWindowTest, ButtonsReachTheEngineOperationAfterTheirLogLine) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.button);
    // commands_ records every engine operation as text and is shared, so it is cleared so that
    // each row sees only its own call.
    commands_.calls.clear();
    Control<OwnerDrawnButton>(c.button)->click();
    ASSERT_EQ(commands_.calls, std::vector<std::string>{c.engine_call});
    // front() being the button's line shows that nothing was logged after it, even though the
    // engine operation ran afterwards.
    EXPECT_EQ(Text(RunLog().front()), c.log_line);
  }
}

TEST_F(MainWindowTest, FunctionKeysActOnlyWhileTheirButtonIsEnabled) {
  ShowActive();
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.button);
    window_->EnableTradingButtons(true);
    commands_.calls.clear();
    // The same key first acts while the buttons are enabled, then does nothing once they are
    // disabled.
    QTest::keyClick(window_.get(), c.key);
    EXPECT_EQ(commands_.calls, std::vector<std::string>{c.engine_call});
    window_->EnableTradingButtons(false);
    commands_.calls.clear();
    QTest::keyClick(window_.get(), c.key);
    EXPECT_TRUE(commands_.calls.empty()) << "a disabled button's key acted";
  }
  // F11 liquidates the newest set only.
  window_->EnableTradingButtons(true);
  commands_.calls.clear();
  // F11 has no button in the table, but it is also gated by the enabled buttons, which are
  // re-enabled just before.
  QTest::keyClick(window_.get(), Qt::Key_F11);
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"LiquidateNewestSet"});
}

TEST_F(MainWindowTest, FunctionKeysActWhateverHasTheFocusAndEdit1100TakesNoTyping) {
  ShowActive();
  auto* counter = Control<QLineEdit>(1100);
  counter->setFocus();
  // Edit 1100 ignores typed characters, yet it keeps the focus while F1 is clicked below, which
  // shows that function keys do not depend on focus.
  QTest::keyClicks(counter, "123");
  EXPECT_EQ(counter->text(), QString());
  window_->EnableTradingButtons(true);
  QTest::keyClick(counter, Qt::Key_F1);
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"UserEntry(2)"});
}

struct StateCase {
  int button;
  Qt::Key key;
  const char* log_line;
  std::int32_t window_state;
  std::int32_t run_mode;
};

TEST_F(MainWindowTest, StartPauseStopSetTheStateAndTheEngineRunMode) {
  const StateCase cases[] = {
      {1177, Qt::Key_F3, "사용자에 의해 시작 명령이 전송되었습니다.", kStateTrading, kRunRunning},
      {1179, Qt::Key_F5, "사용자에 의해 일시정지 명령이 전송되었습니다.", kStatePaused, kRunPaused},
      {1178, Qt::Key_F4, "사용자에 의해 종료 명령이 전송되었습니다.", kStateStopped, kRunStopped},
  };
  ShowActive();
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.button);
    // Every row starts from kStateNotReady, so the state read afterwards comes from this row's
    // click alone.
    window_->SetTradingState(kStateNotReady);
    Control<OwnerDrawnButton>(c.button)->click();
    EXPECT_EQ(window_->GetTradingState(), c.window_state);
    EXPECT_EQ(engine_->control().run_mode, c.run_mode);
    // The engine writes its own line after the button's, so that line takes row 0 and the button's
    // line sits at row 1.
    EXPECT_EQ(Text(RunLog()[1]), c.log_line);  // the engine's own line follows it
    // The buttons are re-enabled because a key acts only while its button is enabled.
    window_->EnableTradingButtons(true);
    window_->SetTradingState(kStateNotReady);
    QTest::keyClick(window_.get(), c.key);
    EXPECT_EQ(window_->GetTradingState(), c.window_state);
  }
}

TEST_F(MainWindowTest, AStoppedEngineRefusesStartAndEntries) {
  // After Shutdown, neither the start click nor the entry click reaches the engine or changes the
  // window state.
  engine_->Shutdown();
  window_->EnableTradingButtons(true);
  Control<OwnerDrawnButton>(1177)->click();
  Control<OwnerDrawnButton>(1059)->click();
  EXPECT_NE(window_->GetTradingState(), kStateTrading);
  EXPECT_NE(engine_->control().run_mode, kRunRunning);
  EXPECT_TRUE(commands_.calls.empty());
  // Trading state 0 drawn over a stopped engine does not unlock the buttons.
  window_->EnableTradingButtons(false);
  // Drawing the trading state alone leaves button 1177 disabled while the engine is stopped.
  window_->SetTradingState(kStateTrading);
  EXPECT_FALSE(Control<OwnerDrawnButton>(1177)->isEnabled());
}

TEST_F(MainWindowTest, ResetAsksFirst) {
  // The answers are used in order: the first click gets No and records nothing, the second gets
  // Yes and records ResetBook.
  prompter_.answers = {QMessageBox::No, QMessageBox::Yes};
  Control<OwnerDrawnButton>(1060)->click();
  EXPECT_TRUE(commands_.calls.empty());
  Control<OwnerDrawnButton>(1060)->click();
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"ResetBook"});
  EXPECT_EQ(prompter_.questions.back(), "현재 매매정보를 초기화 하시겠습니까?");
  EXPECT_EQ(Text(RunLog().front()), "리셋 대기 작동");
}

// ---- exit ----

constexpr const char* kExitQuestion =
    "현재 미결제 잔고가 있습니다. 그래도 바로 종료하시겠습니까?\n\n'예' 클릭시 바로 종료\n\n"
    "'아니오' 클릭시 현재잔고 청산후 종료";

TEST_F(MainWindowTest, ExitQuestionCancelLeavesEverything) {
  // An open quantity of 2 is what makes the exit question appear; each exit test sets it.
  engine_->slot(0).position.quantity = 2;
  prompter_.answers = {QMessageBox::Cancel};
  window_->close();
  EXPECT_EQ(prompter_.questions, std::vector<std::string>{kExitQuestion});
  EXPECT_FALSE(window_->program_ended());
  // Cancel leaves the program running and the engine without its close-when-flat flag, and asks
  // the requests sink to close nothing.
  EXPECT_FALSE(engine_->control().close_when_flat);
  EXPECT_EQ(requests_.closed, 0);
  EXPECT_EQ(Text(RunLog().front()), "종료 대기 작동");
}

TEST_F(MainWindowTest, ExitQuestionNoLiquidatesAndTheProgramEndsOn2533) {
  engine_->slot(0).position.quantity = 2;
  prompter_.answers = {QMessageBox::No};
  window_->close();
  // No asks the engine to liquidate everything and sets close_when_flat, so that the program ends
  // only once the position is flat.
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"LiquidateAll"});
  EXPECT_TRUE(engine_->control().close_when_flat);
  EXPECT_TRUE(engine_->control().state_announced);
  EXPECT_FALSE(window_->program_ended());
  // The position goes flat: the engine shuts down and posts 2533.
  engine_->slot(0).position.quantity = 0;
  engine_->OnPositionFlat(0);
  // The loop is routed to the window so that what the engine posts on becoming flat reaches it.
  // The test then delivers kMsgExitWhenFlat by hand.
  loop_.SetReceiver(kMainWindow, window_.get());
  window_->Receive(Message{kMainWindow, kMsgExitWhenFlat, 0, 0});
  EXPECT_TRUE(window_->program_ended());
  EXPECT_EQ(requests_.closed, 1);
  EXPECT_EQ(Text(RunLog().front()), "런처종료 대기 작동");
}

TEST_F(MainWindowTest, ExitQuestionNoWithNothingToLiquidateDoesNotWaitForever) {
  engine_->slot(0).position.quantity = 2;
  // When liquidation reports nothing to do, close_when_flat stays unset, since no flat event would
  // ever come to end the program.
  commands_.liquidate_result = false;
  prompter_.answers = {QMessageBox::No};
  window_->close();
  EXPECT_FALSE(engine_->control().close_when_flat);
}

TEST_F(MainWindowTest, ExitQuestionYesEndsAtOnce) {
  engine_->slot(0).position.quantity = 2;
  prompter_.answers = {QMessageBox::Yes};
  window_->close();
  EXPECT_TRUE(window_->program_ended());
  EXPECT_TRUE(engine_->control().shut_down);
}

TEST_F(MainWindowTest, ExitYesWithAPendingEntryCancelsItAndEndsOnTheConfirmation) {
  engine_->slot(0).position.quantity = 2;
  // A pending entry set turns Yes into a cancel-then-end request, and the program keeps running
  // until the cancel is confirmed.
  engine_->slot(0).orders.pending_entry_set = 2;
  prompter_.answers = {QMessageBox::Yes};
  window_->close();
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"EndAfterEntryCancel"});
  EXPECT_FALSE(window_->program_ended());
  // Asked again (the confirmation never came), the program ends at once.
  prompter_.answers = {QMessageBox::Yes};
  // A second Yes ends the program at once, without waiting for that confirmation.
  window_->close();
  EXPECT_TRUE(window_->program_ended());
}

struct ExitCase {
  const char* name;
  std::function<void(CTolvenDlg&, TradingEngine&)> leave;
  const char* log_line;
};

TEST_F(MainWindowTest, EveryWayOutShutsTheEngineDownExactlyOnce) {
  const ExitCase cases[] = {
      {"close box", [](CTolvenDlg& w, TradingEngine&) { w.close(); }, "종료 대기 작동"},
      {"menu", [](CTolvenDlg& w, TradingEngine&) { w.Exit(ExitVariant::kMenu); },
       "메뉴 종료항목 클릭"},
      {"message 2533",
       [](CTolvenDlg& w, TradingEngine&) {
         w.Receive(Message{0, kMsgExitWhenFlat, 0, 0});
       },
       "런처종료 대기 작동"},
      {"engine quit", [](CTolvenDlg& w, TradingEngine&) { w.EndProgram(); }, nullptr},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own requests counter, engine and window, so requests.closed counts only
    // that row's shutdowns.
    CountingRequests requests;
    TradingEngine engine(
        EngineSetup{&display_, &requests, &loop_.clock(), store_.get(), home_.path(), {}});
    CTolvenDlg window(MainWindowParts{engine, database_, commands_, prompter_, sounds_,
                                      loop_.clock(), home_.path(), instances_, nullptr, QString(),
                                      nullptr, std::string()});
    c.leave(window, engine);
    EXPECT_TRUE(window.program_ended());
    EXPECT_TRUE(engine.control().shut_down);
    // The second call, together with the explicit Shutdown below, must leave requests.closed at 1,
    // which proves that the closing happens once.
    c.leave(window, engine);  // a second way out changes nothing
    engine.Shutdown();
    EXPECT_EQ(requests.closed, 1);
    if (c.log_line != nullptr) {
      // The operator's lines go through the engine's display, so they reach the run-log list
      // of the window the display shows (and the day's file).
      QCoreApplication::processEvents();
      bool logged = false;
      for (CTolvenDlg* shown : {&window, window_.get()}) {
        const auto* list = shown->run_log_panel()->list();
        for (int row = 0; row < list->count(); ++row) {
          logged = logged || Text(list->item(row)->text().toStdString()) == c.log_line;
        }
      }
      EXPECT_TRUE(logged) << c.log_line;
    }
  }
}

// ---- change of item ----

class ItemChangeTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ItemList list;
    // On the first start, LoadItemList returns 0 and writes the default list into the database.
    ASSERT_EQ(LoadItemList(database_, list), 0);  // the start-up writes the default list
    // Marking the settings as loaded lets FillSettingsPanel fill combo 1303. At least two entries
    // are needed, because the tests choose index 1.
    engine_->settings().loaded = true;
    window_->FillSettingsPanel();
    ASSERT_GE(Control<QComboBox>(1303)->count(), 2);
  }
  void Choose(int index) {
    QComboBox* list = Control<QComboBox>(1303);
    list->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to act
    // like an operator's choice.
    Q_EMIT list->activated(index);
  }
};

TEST_F(ItemChangeTest, RefusedWhileAnythingIsOpenAndTheListGoesBack) {
  struct Busy {
    const char* name;
    std::function<void(ItemSlot&)> make;
  };
  const Busy cases[] = {
      {"position", [](ItemSlot& s) { s.position.quantity = 1; }},
      {"pending entry", [](ItemSlot& s) { s.orders.pending_entry_set = 1; }},
      {"open sets", [](ItemSlot& s) { s.book.open_count = 1; }},
      {"answer no", [](ItemSlot&) {}},
  };
  for (const Busy& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole slot is zeroed so that each row starts flat with exactly one busy condition set by
    // make.
    std::memset(static_cast<void*>(&engine_->slot(0)), 0, sizeof(ItemSlot));
    c.make(engine_->slot(0));
    // Only the "answer no" row answers No to the change question; the others answer Yes and meet
    // their busy condition instead.
    prompter_.answers = {std::string(c.name) == "answer no" ? QMessageBox::No : QMessageBox::Yes};
    prompter_.notices.clear();
    Choose(1);
    EXPECT_EQ(prompter_.questions.back(), "현재 종목을 변경하시겠습니까?");
    EXPECT_EQ(prompter_.notices,
              std::vector<std::string>{"현재 종목의 잔고를 청산 후 종목을 변경해 주세요."});
    // After a refusal, the list goes back to entry 0, the item still traded.
    EXPECT_EQ(Control<QComboBox>(1303)->currentIndex(), 0);
  }
}

// "확인" with row 1's code cleared stores the empty code; the defaults come back only at the
// next start, so the window's list and the store keep what the operator left.
TEST_F(ItemChangeTest, ClearingTheFirstCodeLeavesTheDefaultsToTheNextStart) {
  // The click on 1108 returns only after the item dialog closes, so the edits run from a
  // zero-delay timer inside the dialog's event loop.
  QTimer::singleShot(0, [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<ItemSetDialog*>(widget);
      if (dialog == nullptr || !dialog->isVisible()) {
        continue;
      }
      // Edit 1285 holds row 1's code, which is cleared here; 1276 gets a new name, and button 1313
      // stores them.
      dialog->findChild<QLineEdit*>(QStringLiteral("1285"))->clear();
      dialog->findChild<QLineEdit*>(QStringLiteral("1276"))->setText(QStringLiteral("내 종목"));
      dialog->findChild<QPushButton*>(QStringLiteral("1313"))->click();
      // The dialog shows what was stored, not the defaults.
      EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("1285"))->text(), QString());
      // Accepting closes the dialog, which lets the click on 1108 return.
      dialog->accept();
    }
  });
  Control<QPushButton>(1108)->click();
  ItemList stored;
  database_.LoadItems(stored);
  EXPECT_STREQ(stored.entries[0].code, "");
  EXPECT_STREQ(stored.entries[0].name, "내 종목");
  EXPECT_EQ(Control<QComboBox>(1303)->itemText(0).toStdString(), "내 종목");
  // The next start writes the defaults.
  ItemList at_start;
  // A load at start finds the empty first code and writes the defaults again.
  LoadItemList(database_, at_start);
  EXPECT_STRNE(at_start.entries[0].code, "");
}

TEST_F(ItemChangeTest, TheTradedEntryAndTheProgramsOwnFillingAskNothing) {
  // Choosing the entry already traded asks nothing; the program moving the list without activated
  // asks nothing either.
  Choose(0);
  Control<QComboBox>(1303)->setCurrentIndex(1);  // the program moving the list
  window_->PutItemListOnCurrent();
  EXPECT_TRUE(prompter_.questions.empty());
}

TEST_F(ItemChangeTest, YesWhenFlatChangesTheItemAndStoresTheChoice) {
  prompter_.answers = {QMessageBox::Yes};
  Choose(1);
  EXPECT_TRUE(prompter_.notices.empty());
  ItemList list;
  // The load now returns 1, where the fixture's first call returned 0.
  EXPECT_EQ(LoadItemList(database_, list), 1);
  const std::vector<std::string> log = RunLog();
  // The item-change line may be followed by other lines, so the whole log is searched rather than
  // only front().
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& l) { return Text(l) == "종목변경 시작"; }),
            log.end());
}

// ---- status row ----

class StatusRowTest : public MainWindowTest {
 protected:
  // signals() is read-only, so const_cast lets the tests write the signal board fields directly.
  SignalBoard& Board() { return const_cast<SignalBoard&>(engine_->signals()); }
  QTableWidgetItem* Cell(int column) { return window_->status_list()->item(0, column); }
};

TEST_F(StatusRowTest, TextsAndColoursOfAKnownState) {
  ItemSlot& slot = engine_->slot(0);
  // The seven-character code "NQH26X1" is shown without its last character, as "NQH26X".
  std::strcpy(slot.identity.item_code, "NQH26X1");
  std::strcpy(slot.identity.currency, "USD");
  slot.instrument.price_decimals = 2;
  // With price_decimals 2, the price 21345.5 is shown with a thousands separator as "21,345.50",
  // and the average and evaluation follow the same rule.
  slot.quote.price = 21345.5;
  slot.position.side = kSideSell;
  slot.position.quantity = 1200;
  slot.position.average_price = 21350.25;
  slot.position.eval_profit = -1234.5;
  StrategySettings& settings = engine_->settings();
  settings.in_tick_t = 10;
  settings.in_tick_type_t = 1;
  // in_tick_t 10 with type 1 gives the minute text of column 8, and the points 35 and -20 fill its
  // parentheses, so the minus of -20 follows the dash. in_tick 20 together with the bong volume 5,
  // which is in use, gives "20 (5틱)".
  settings.in_tick = 20;
  settings.bong_volume_use = 1;
  settings.bong_volume = 5;
  settings.trade_type = 2;
  Board().up_points = 35;
  Board().down_points = -20;
  Board().trend_state = 1;
  window_->SetTradingState(kStateOutsideWindow);
  window_->RefreshStatusRow(0);
  // RefreshStatusRow prepares the row, and FlushStatusRow writes it into the table cells that are
  // read below.
  window_->FlushStatusRow();
  const char* texts[] = {"NQH26X",       "21,345.50", "",    "매도",          "1,200",
                         "21,350.25",    "-1,234.50", "USD", "10분 (35--20)", "20 (5틱)",
                         "매매중지구간 "};
  for (int column = 0; column < 11; ++column) {
    EXPECT_EQ(Cell(column)->text().toStdString(), texts[column]) << column;
  }
  EXPECT_EQ(Cell(1)->foreground().color(), QColor(246, 41, 8));
  EXPECT_EQ(Cell(6)->foreground().color(), QColor(16, 99, 189));
  EXPECT_EQ(Cell(8)->foreground().color(), QColor(246, 41, 8));
  EXPECT_EQ(Cell(9)->foreground().color(), QColor(77, 77, 77));
  EXPECT_EQ(Cell(7)->foreground().color(), QColor(20, 41, 64));
  EXPECT_EQ(Cell(3)->background().color(), QColor(Qt::white));
  // The picture of a trend-style strategy follows the trend state.
  EXPECT_EQ(window_->last_trend_picture(), 1);
  // Trend state 1 under trade type 2 plays sound 8.
  EXPECT_EQ(sounds_.played, std::vector<int>{8});
}

TEST_F(StatusRowTest, TickChartAndStateTexts) {
  engine_->settings().in_tick_t = 120;
  // With type 0, column 8 uses the tick suffix, "120틱", and zero points show as "(0-0)". With the
  // bong volume not in use, column 9 is just "7".
  engine_->settings().in_tick_type_t = 0;
  engine_->settings().bong_volume_use = 0;
  engine_->settings().in_tick = 7;
  const std::pair<std::int32_t, const char*> states[] = {
      {0, "매매중"},         {1, "초기정보로딩"},    {5, "매매시간경과"},
      {8, "일손실한도초과"}, {15, "일수익보전대기"}, {99, "매매중"}};
  for (const auto& [state, text] : states) {
    window_->SetTradingState(state);
    window_->FlushStatusRow();
    EXPECT_EQ(Cell(10)->text().toStdString(), text);
  }
  EXPECT_EQ(Cell(8)->text().toStdString(), "120틱 (0-0)");
  EXPECT_EQ(Cell(9)->text().toStdString(), "7");
}

TEST_F(StatusRowTest, SoundOffStillRemembersThePicture) {
  engine_->settings().trade_type = 2;
  // Checkbox 1192 toggles sound off, and with it off the picture still changes to 1 but nothing
  // plays.
  Control<QCheckBox>(1192)->click();
  ASSERT_TRUE(window_->sound_off());
  Board().trend_state = 1;
  window_->FlushStatusRow();
  EXPECT_EQ(window_->last_trend_picture(), 1);
  Control<QCheckBox>(1192)->click();
  // Once sound is back on, the turn that was already remembered is not replayed.
  window_->FlushStatusRow();  // the old turn plays nothing later
  EXPECT_TRUE(sounds_.played.empty());
  Board().trend_state = -1;
  window_->FlushStatusRow();
  // A turn to -1 plays sound 9.
  EXPECT_EQ(sounds_.played, std::vector<int>{9});
  // A turn to the bar plays nothing; from the bar to up plays the up sound.
  engine_->settings().trade_type = 0;  // brick signal, 0 here
  // Trade type 0 sets the picture to 0 without any sound. Moving from there back to trend 1 under
  // type 2 plays sound 8.
  window_->FlushStatusRow();
  EXPECT_EQ(window_->last_trend_picture(), 0);
  engine_->settings().trade_type = 2;
  Board().trend_state = 1;
  window_->FlushStatusRow();
  EXPECT_EQ(sounds_.played, (std::vector<int>{9, 8}));
}

struct ButtonLook {
  std::int32_t state;
  int button;
  QColor fill;
  const char* text;
};

TEST_F(StatusRowTest, OwnerDrawnButtonsFollowTheTradingState) {
  // Each row gives a trading state, a button, its expected fill colour and its caption. Button
  // 1178 alone changes its caption, for states 7 and 8.
  const ButtonLook looks[] = {
      {0, 1177, QColor(19, 178, 93), "시작"},      {3, 1177, QColor(242, 242, 242), "시작"},
      {3, 1179, QColor(20, 41, 64), "일시정지"},   {0, 1179, QColor(242, 242, 242), "일시정지"},
      {0, 1178, QColor(242, 242, 242), "종료"},    {3, 1178, QColor(242, 242, 242), "종료"},
      {7, 1178, QColor(246, 41, 8), "일목표달성"}, {8, 1178, QColor(16, 99, 189), "일손실초과"},
      {2, 1178, QColor(20, 41, 64), "종료"},
  };
  for (const ButtonLook& look : looks) {
    SCOPED_TRACE(std::to_string(look.state) + " " + std::to_string(look.button));
    window_->SetTradingState(look.state);
    const ButtonStyle style = Control<OwnerDrawnButton>(look.button)->CurrentStyle();
    EXPECT_EQ(style.fill, look.fill);
    EXPECT_EQ(style.text.toStdString(), look.text);
  }
}

TEST_F(StatusRowTest, TradingTimeOverLocksTheWindowToTheRunLog) {
  window_->SetTradingState(kStateTrading);
  EXPECT_TRUE(Control<OwnerDrawnButton>(1059)->isEnabled());
  // Time-over switches to tab 2, the run log, and disables the tabs together with all eight
  // trading buttons.
  window_->SetTradingState(kStateTradingTimeOver);
  EXPECT_EQ(window_->tabs()->currentIndex(), 2);
  EXPECT_FALSE(window_->tabs()->isEnabled());
  for (int id : {1177, 1179, 1178, 1055, 1056, 1060, 1059, 1058}) {
    EXPECT_FALSE(Control<OwnerDrawnButton>(id)->isEnabled()) << id;
  }
  // Returning to trading enables the tabs again.
  window_->SetTradingState(kStateTrading);
  EXPECT_TRUE(window_->tabs()->isEnabled());
}

// ---- run log ----

TEST(RunLogLine, ClockPrefixRules) {
  const LocalTime local{2026, 3, 4, 7, 8, 9};
  // With an empty stamp, the clock comes from the local time. A 14-digit stamp supplies the clock
  // from its hour, minute and second digits instead.
  EXPECT_EQ(RunLogLine("시작", "", local).toStdString(), "07:08:09 시작");
  EXPECT_EQ(RunLogLine("시작", "20260304223015", local).toStdString(), "22:30:15 시작");
}

TEST_F(MainWindowTest, The5001stLineEmptiesTheListAndStandsAlone) {
  CTab4Panel* panel = window_->run_log_panel();
  const LocalTime local{2026, 1, 2, 3, 4, 5};
  // All lines use the same local time, so each reads "03:04:05 " followed by its number.
  for (int i = 1; i <= 5000; ++i) {
    panel->WriteLine(std::to_string(i), "", local);
  }
  ASSERT_EQ(panel->list()->count(), 5000);
  EXPECT_EQ(panel->list()->item(0)->text().toStdString(), "03:04:05 5000");
  panel->WriteLine("5001", "", local);
  // The 5001st write clears the list and then adds itself, which leaves a single row.
  ASSERT_EQ(panel->list()->count(), 1);
  EXPECT_EQ(panel->list()->item(0)->text().toStdString(), "03:04:05 5001");
}

// ---- messages ----

TEST_F(MainWindowTest, SettingsNoticeIsIgnoredUntilLoadedAndRefillsThePanelAfter) {
  // Before the settings are loaded, the notice changes nothing. Afterwards, it reloads the
  // settings and then refills the panel, in that order.
  window_->Receive(Message{0, kMsgSettingsChanged, 0, 0});
  EXPECT_TRUE(panel_calls_.empty());
  engine_->settings().loaded = true;
  window_->Receive(Message{0, kMsgSettingsChanged, 0, 0});
  EXPECT_EQ(panel_calls_, (std::vector<std::string>{"ReloadSettings", "FillSettingsPanel"}));
}

TEST_F(MainWindowTest, PeerAttachAndDetachMoveTheInstanceCount) {
  // The wparam is added to the instance count: 1 raises it from 1 to 2, and -1 brings it back to
  // 1.
  window_->ReceivePeer(kMsgPeerAttach, 1, QStringLiteral("peer"));
  EXPECT_EQ(instances_.value, 2);
  window_->ReceivePeer(kMsgPeerAttach, -1, QString());
  EXPECT_EQ(instances_.value, 1);
}

TEST_F(MainWindowTest, ReserveRestartTimerStartsTrading) {
  // The reserve wait begins while trading runs; a stop or pause during the wait would hold.
  engine_->control().run_mode = kRunRunning;
  engine_->control().reserve_wait = true;
  // Timer 2930 starts with the given interval of 3000 ms.
  window_->StartReserveRestartTimer(3000);
  auto* timer = window_->findChild<QTimer*>(QStringLiteral("2930"));
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 3000);
  // Firing stops the timer, clears reserve_wait and puts the window back into trading with the
  // engine running.
  window_->ReserveRestartTimerFired();
  EXPECT_FALSE(timer->isActive());
  EXPECT_FALSE(engine_->control().reserve_wait);
  EXPECT_EQ(window_->GetTradingState(), kStateTrading);
  EXPECT_EQ(engine_->control().run_mode, kRunRunning);
}

TEST_F(MainWindowTest, ControlsSitAtTheirTemplatePlaces) {
  const struct {
    int id;
    QRect place;
  } controls[] = {{1059, DuRect(7, window_template::kButtonRowTop, 43, 32)},
                  {1166, DuRect(window_template::kTabAreaLeft, window_template::kTabAreaTop,
                                window_template::kTabAreaWidth, window_template::kTabAreaHeight)},
                  {1011, DuRect(15, 47, 392, 32)}};
  for (const auto& c : controls) {
    const QWidget* control = Control<QWidget>(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->geometry(), c.place) << c.id;
  }
  EXPECT_EQ(window_->status_list()->columnCount(), 11);
  EXPECT_EQ(window_->status_list()->horizontalHeaderItem(8)->text().toStdString(), "추세패턴");
  EXPECT_EQ(window_->tabs()->tabText(2).toStdString(), "실행로그");
}

// The window carries the program's icon, drawn from the SVG of the desktop entry: a dark
// rounded square, at the sizes a window manager asks for.
TEST_F(MainWindowTest, TheWindowCarriesTheProgramIcon) {
  const QIcon icon = window_->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  const QImage image = icon.pixmap(QSize(32, 32)).toImage();
  // Pixel (16, 29) lies near the bottom centre inside the rounded square. Each channel may differ
  // by up to 8 from the expected value.
  const QColor background = image.pixelColor(16, 29);
  EXPECT_NEAR(background.red(), 0x1b, 8);
  EXPECT_NEAR(background.green(), 0x2a, 8);
  EXPECT_NEAR(background.blue(), 0x3a, 8);
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // the rounded corner is clear
}

}  // namespace
}  // namespace trevik::window_test
