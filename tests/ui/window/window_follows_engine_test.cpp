// The window shows and writes what the engine holds: operator lines reach the day's file, the
// status row reads the signal board, the restart after a profit-reserve wait shows the
// engine's state, and an open strategy dialog follows settings reloaded from outside.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cstring>
#include <map>

#include "engine/trading_states.h"
#include "persistence/settings_store.h"
#include "ui/common/owner_drawn_button.h"
#include "ui/dialogs/strategy_dialog.h"
#include "ui/run_log/run_log_panel.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

// One account for every test here: the login of the first test and the database account the
// settings tests open.
constexpr const char* kAccount = "12345678";

// Adds nothing to WindowFixture; it only gives the first three tests their own suite name.
class WindowFollowsEngineTest : public WindowFixture {};

TEST_F(WindowFollowsEngineTest, OperatorLinesReachTheListAndTheDaysFile) {
  LoginValues login{};
  std::strcpy(login.account_number, kAccount);
  engine_->SetLogin(login);
  engine_->HandleEvent(kEventStartup, -1);
  engine_->HandleEvent(kEventAccount, -1);  // the day's file opens with the account
  // ASSERT rather than EXPECT: every later check reads the day's file, so nothing after this line
  // means anything if it did not open.
  ASSERT_TRUE(engine_->run_log_open());
  // The trading buttons are clicked below, so they are enabled first.
  window_->EnableTradingButtons(true);
  // Queues a single No for the prompter, the answer given if one of the clicks asks the operator a
  // question.
  prompter_.answers = {QMessageBox::No};
  // Five button ids clicked in this order; the lines checked below are looked up by content, not
  // by position, so their order does not matter.
  for (int button : {1059, 1058, 1055, 1056, 1060}) {
    Control<OwnerDrawnButton>(button)->click();
  }
  // OnlyFileText reads the single file under <home>/Log, the day's file that the account event
  // opened.
  const std::string file = OnlyFileText(home_.path() / "Log");
  QListWidget* list = window_->run_log_panel()->list();
  for (const char* line : {"매수진입 대기 작동", "매도진입 대기 작동", "일괄청산 대기 작동",
                           "일괄취소 대기 작동", "리셋 대기 작동"}) {
    SCOPED_TRACE(line);
    // Each line must appear after a space and end with CR LF, so the test also pins the file's
    // line ending.
    EXPECT_NE(file.find(std::string(" ") + line + "\r\n"), std::string::npos) << file;
    // MatchEndsWith with a count of exactly 1: a list item may carry text before the line, but
    // each click must add its line once.
    EXPECT_EQ(list->findItems(QString::fromUtf8(line), Qt::MatchEndsWith).size(), 1);
  }
}

TEST_F(WindowFollowsEngineTest, SwingAndScalpPicturesReadTheSignalBoard) {
  // The engine hands out its board only as const; the test casts that away to set the signals
  // directly.
  SignalBoard& board = const_cast<SignalBoard&>(engine_->signals());
  Candle& brick = engine_->slot(0).chart.base.candles[0];
  // The raw directions of the newest brick say the opposite of the board's signals.
  brick.line_direction[kSignLineIndex] = 1;
  brick.direction = 1;
  board.x_signal = -1;
  board.brick_signal = -1;
  // With swing the picture must be -1 from x_signal although the brick's own directions say 1,
  // which shows the board, not the candle, is read.
  engine_->settings().trade_type = 1;  // swing: the X signal
  window_->FlushStatusRow();
  EXPECT_EQ(window_->last_trend_picture(), -1);
  // sounds_ keeps every sound played, so after the first flush it holds the single sound 9.
  EXPECT_EQ(sounds_.played, std::vector<int>{9});
  engine_->settings().trade_type = 0;  // scalp: the brick signal
  // Scalp now reads brick_signal turned to 1: the picture follows to 1 and a second sound, 8, is
  // added after the 9.
  board.brick_signal = 1;
  window_->FlushStatusRow();
  EXPECT_EQ(window_->last_trend_picture(), 1);
  EXPECT_EQ(sounds_.played, (std::vector<int>{9, 8}));
  EXPECT_EQ(window_->status_list()->item(0, 9)->foreground().color(), QColor(246, 41, 8));
}

TEST_F(WindowFollowsEngineTest, TheRestartAfterAReserveWaitShowsTheEnginesState) {
  // Each case sets a run mode, forces the reserve wait, fires the restart timer by hand and
  // expects the engine's state after the wait.
  struct Case {
    std::int32_t run_mode;
    std::int32_t engine_state;  // as the engine holds it after the wait
  };
  // Paused and stopped stay as they are after the wait; only running ends in trading.
  const Case cases[] = {
      {kRunPaused, kStatePaused}, {kRunStopped, kStateStopped}, {kRunRunning, kStateTrading}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run_mode);
    if (c.run_mode == kRunPaused) {
      engine_->Pause();
    } else if (c.run_mode == kRunStopped) {
      engine_->Stop();
    } else {
      engine_->Start();
    }
    // Engine and window are both put in the reserve wait, so the window state checked at the end
    // must come from the engine.
    engine_->control().reserve_wait = true;
    window_->SetTradingState(kStateReserveWait);
    window_->StartReserveRestartTimer(1000);
    // The timer is started for 1000 ms but fired by a direct call, so the test never waits on the
    // clock.
    window_->ReserveRestartTimerFired();
    EXPECT_EQ(engine_->control().run_mode, c.run_mode);
    EXPECT_EQ(engine_->control().trading_state, c.engine_state);
    EXPECT_EQ(window_->GetTradingState(), c.engine_state);
    // Button 1177's fill must be this one color exactly in the trading case and differ from it
    // otherwise.
    const bool green = Control<OwnerDrawnButton>(1177)->CurrentStyle().fill == QColor(19, 178, 93);
    EXPECT_EQ(green, c.engine_state == kStateTrading);
  }
}

// ---- settings reloaded from outside (message 3034) ----

class SettingsFromOutsideTest : public RealPanelsWindowTest {
 protected:
  // Saves in_tick 20 as both indicator and strategy settings, loads it into the engine and fills
  // the panel, so each test starts from 20 in database, engine and panel.
  void SetUp() override {
    ASSERT_EQ(database_.OpenAccount(kAccount), 1);
    StrategySettings settings;
    settings.in_tick = 20;
    ASSERT_TRUE(SaveIndicatorSettings(database_, settings));
    ASSERT_TRUE(SaveStrategySettings(database_, settings));
    ASSERT_TRUE(LoadStrategySettings(database_, engine_->settings()));
    window_->FillSettingsPanel();
  }
  std::int32_t Stored(const char* key) {
    // -999 is what the caller sees if GetSetting leaves value unwritten.
    std::int32_t value = -999;
    database_.GetSetting(key, -1, value);
    return value;
  }
};

TEST_F(SettingsFromOutsideTest, AnOpenStrategyDialogTakesTheReloadedValues) {
  bool dialog_seen = false;
  // The checks are queued as a zero-time timer so that they run from the event loop after the
  // action below has opened the dialog.
  QTimer::singleShot(0, [this, &dialog_seen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<CStrategyDialog*>(widget);
      // Skips each top-level widget that is not a visible strategy dialog; dialog_seen then proves
      // one was found.
      if (dialog == nullptr || !dialog->isVisible()) {
        continue;
      }
      dialog_seen = true;
      // The field named 1100 holds in_tick and still shows SetUp's 20 before the reload.
      auto* in_tick = dialog->findChild<QLineEdit*>(QStringLiteral("1100"));
      EXPECT_EQ(in_tick->text(), "20");
      // Another program rewrites the stored value and tells this window.
      ASSERT_EQ(database_.UpdateSetting("in_tick", 31), 1);
      // The open dialog's field must change from this message alone, without being closed and
      // reopened.
      window_->ReceivePeer(kMsgSettingsChanged, 0, QString());
      EXPECT_EQ(in_tick->text(), "31");
      // Button 1315 is clicked before accept, and 31 must survive both into the database and the
      // engine.
      dialog->findChild<QPushButton*>(QStringLiteral("1315"))->click();
      dialog->accept();
    }
  });
  window_->findChild<QAction*>(QStringLiteral("32780"))->trigger();
  ASSERT_TRUE(dialog_seen);
  // 31 in both stores shows the dialog kept the reloaded value instead of writing back the 20 it
  // opened with.
  EXPECT_EQ(Stored("in_tick"), 31);
  EXPECT_EQ(engine_->settings().in_tick, 31);
}

TEST_F(SettingsFromOutsideTest, TheFeePerContractFollowsTheReload) {
  // The slot is marked as found and given a fee of 3.0, a value the reload must overwrite.
  engine_->slot(0).identity.master_found = true;
  engine_->slot(0).instrument.fee_per_contract = 3.0;
  ASSERT_EQ(database_.UpdateSetting("fee_sale", 125), 1);
  // Receive with a Message rather than ReceivePeer: the reload must be reached by this path too.
  window_->Receive(Message{0, kMsgSettingsChanged, 0, 0});
  // The stored 125 becomes 1.25, so the reload divides the stored integer by 100.
  EXPECT_DOUBLE_EQ(engine_->slot(0).instrument.fee_per_contract, 1.25);
}

// ---- control ids ----

// Ids repeat between the main window and its panels (1073, 1074, 1100, 1102, 1104, 1200):
// a lookup names one template, and inside each template every id is one control.
TEST_F(SettingsFromOutsideTest, LookingAControlUpByIdIsUnambiguous) {
  ASSERT_NE(FindControl<QComboBox>(*window_, 1073), nullptr);
  EXPECT_EQ(FindControl<QComboBox>(*window_, 1073)->itemText(0), "한국");
  EXPECT_EQ(FindControl<QComboBox>(*window_, 1074)->itemText(0), "틱카운트");
  EXPECT_EQ(static_cast<int>(FindControl<QLineEdit>(*window_, 1100)->alignment()),
            static_cast<int>(Qt::AlignCenter));
  EXPECT_NE(FindControl<QLineEdit>(*window_, 1102), nullptr);  // "패턴익절" of the column
  EXPECT_NE(FindControl<QLineEdit>(*window_, 1104), nullptr);  // "패턴청산" of the column
  EXPECT_EQ(FindControl<QCheckBox>(*window_, 1200)->text(), "자동");
  QWidget* trades = window_->tabs()->widget(0);
  QWidget* indicators = window_->tabs()->widget(1);
  // Inside the trades tab the same ids 1073 and 1074 name other combo boxes, with other first
  // items than the window's.
  EXPECT_EQ(FindControl<QComboBox>(*trades, 1073)->itemText(0), "당일");
  EXPECT_EQ(FindControl<QComboBox>(*trades, 1074)->itemText(0), "원");
  EXPECT_TRUE(FindControl<QLineEdit>(*trades, 1104)->isReadOnly());
  EXPECT_NE(FindControl<QTableWidget>(*indicators, 1200), nullptr);
  for (QWidget* root :
       {static_cast<QWidget*>(window_.get()), trades, indicators, window_->tabs()->widget(2)}) {
    SCOPED_TRACE(root->objectName().toStdString());
    std::map<QString, int> uses;
    // Counts each numeric object name among the template's controls; names that are no number are
    // not ids and are left out.
    for (QWidget* control : TemplateControls(*root)) {
      bool numeric = false;
      control->objectName().toInt(&numeric);
      if (numeric) {
        ++uses[control->objectName()];
      }
    }
    // A root without any numeric id would pass the count check vacuously, so at least one is
    // required.
    EXPECT_FALSE(uses.empty());
    for (const auto& [id, count] : uses) {
      EXPECT_EQ(count, 1) << id.toStdString();
    }
  }
}

}  // namespace
}  // namespace trevik::window_test
