/*
 * Tests for the strategy dialog and its administrator check. AdminCheckResult is checked against a
 * table of cases. The dialog tests open CStrategyDialog on the fixture's context with a master
 * password, edit controls found by their numeric object names, call Apply(), and compare the
 * stored keys and the engine settings. An administrator row of five controls stays disabled until
 * EnterAdministratorMode() accepts a password typed into a CRootConfirmDlg, which
 * AnswerCheckDialog fills in through a zero-delay timer. The last tests link the dialog to a
 * CSettingsPanel so that a reload done by the panel refreshes the open dialog.
 */
#include "ui/dialogs/strategy_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "panel_fixture.h"
#include "ui/dialogs/root_confirm_dlg.h"
#include "ui/panels/settings_panel.h"

namespace trevik {
namespace {

// The master password is checked first and wins even when the operator password is the same.
// Matching is exact and case-sensitive, and an empty stored password matches nothing, not even
// empty input.
TEST(AdminCheckTest, MasterThenOperatorPasswordExactly) {
  const struct {
    const char* typed;
    const char* master;
    const char* operator_password;
    int result;
  } cases[] = {
      {"master!", "master!", "", kAdminMaster},
      {"master!", "master!", "master!", kAdminMaster},
      {"oper", "master!", "oper", kAdminOperator},
      {"Oper", "master!", "oper", kAdminNone},
      {"oper", "master!", "", kAdminNone},
      // An empty setting never unlocks, not even with nothing typed.
      {"", "", "", kAdminNone},
      {"", "", "oper", kAdminNone},
      {"x", "", "", kAdminNone},
  };
  // On a failure, the stream prints typed|master|operator to identify the case.
  for (const auto& c : cases) {
    EXPECT_EQ(AdminCheckResult(c.typed, c.master, c.operator_password), c.result)
        << c.typed << "|" << c.master << "|" << c.operator_password;
  }
}

// Types into the check dialog once it is open and presses "확인".
void AnswerCheckDialog(const QString& typed) {
  // The zero-delay timer fires only once an event loop runs. That is the loop of the modal check
  // dialog opened by EnterAdministratorMode(), so this must be called just before it. The callback
  // types into field "1100" of the visible check dialog and clicks button "1".
  QTimer::singleShot(0, [typed] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<CRootConfirmDlg*>(widget);
      if (dialog != nullptr && dialog->isVisible()) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1100"));
        QTest::keyClicks(edit, typed);
        dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
      }
    }
  });
}

// The dialog has no parent column. Controls are searched directly under dialog_.
class StrategyDialogTest : public PanelTest {
 protected:
  // The master password is given to the dialog at construction. Open("") tests an empty master.
  void Open(std::string master = "master-pass") {
    dialog_ = std::make_unique<CStrategyDialog>(Context(), std::move(master));
  }
  template <typename T>
  T* Control(int id) {
    return dialog_->findChild<T*>(QString::number(id));
  }
  std::int32_t Stored(const char* key) {
    std::int32_t value = -999;
    database_->GetSetting(key, -1, value);
    return value;
  }
  // True only when all five administrator-row controls are disabled. One enabled control makes it
  // false.
  bool Locked() {
    for (int id : {1134, 1208, 1137, 1209, 1135}) {
      if (dialog_->findChild<QWidget*>(QString::number(id))->isEnabled()) {
        return false;
      }
    }
    return true;
  }
  std::unique_ptr<CStrategyDialog> dialog_;
};

TEST_F(StrategyDialogTest, ListsAndControlsFromTheEngine) {
  seed_settings_.macd_downcross_point = -7;
  seed_settings_.prec_add_t = -1;
  seed_settings_.trade_way = 2;
  seed_settings_.fee_org = 300;
  seed_settings_.day_profit_goal = 2'300'000;
  StartUp();
  Open();
  // 1311 and 1105 list 0 down to -100, which is 101 entries. A value v sits at index -v, so -7 is
  // shown as "-7".
  EXPECT_EQ(Control<QComboBox>(1311)->count(), 101);
  EXPECT_EQ(Control<QComboBox>(1105)->itemText(100), "-100");
  EXPECT_EQ(Control<QComboBox>(1105)->currentText(), "-7");
  EXPECT_EQ(Control<QComboBox>(1090)->currentText(), "-1");
  EXPECT_EQ(Control<QComboBox>(1083)->count(), 51);
  EXPECT_EQ(Control<QComboBox>(1306)->itemText(1), "만원");
  // fee_org 300 in hundredths shows as "3.00", and day_profit_goal 2,300,000 won shows as "230".
  EXPECT_EQ(Control<QLineEdit>(1132)->text(), "3.00");
  EXPECT_EQ(Control<QLineEdit>(1134)->text(), "230");
  EXPECT_TRUE(Control<QRadioButton>(1330)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(1328)->isChecked());
  // The dialog starts locked, and apply (1315) is enabled once settings are loaded.
  EXPECT_TRUE(Control<QCheckBox>(1244)->isHidden());
  EXPECT_TRUE(Locked());
  EXPECT_TRUE(Control<QPushButton>(1315)->isEnabled());
}

TEST_F(StrategyDialogTest, ApplyConvertsAndSavesBothGroups) {
  StartUp();
  Open();
  // With no position phase, changing the base chart shows no message.
  engine_->slot(0).orders.position_phase = kPhaseNone;  // no base-chart message
  // Conversions that are expected: "1.15" and "2.495" become hundredths cut down to 114 and 249.
  // An empty goal becomes 0. "75" becomes 750,000 won. "1350원" keeps its leading number, 1350.
  const struct {
    int edit;
    const char* text;
    const char* key;
    std::int32_t stored;
  } cases[] = {{1133, "1.15", "fee_sale", 114},  {1132, "2.495", "fee_org", 249},
               {1134, "", "day_profit_goal", 0}, {1159, "75", "profit_reserve_base", 750'000},
               {1100, "33", "in_tick", 33},      {1140, "1350원", "won_dallar", 1350}};
  for (const auto& c : cases) {
    Control<QLineEdit>(c.edit)->setText(QString::fromUtf8(c.text));
  }
  // Index 9 of 1105 is stored as -9, and radio 1329 is stored as trade_way 1.
  Control<QComboBox>(1105)->setCurrentIndex(9);
  Control<QRadioButton>(1329)->click();
  EXPECT_TRUE(dialog_->Apply());
  for (const auto& c : cases) {
    EXPECT_EQ(Stored(c.key), c.stored) << c.key;
  }
  EXPECT_EQ(Stored("macd_downcross_point"), -9);
  EXPECT_EQ(Stored("trade_way"), 1);
  EXPECT_EQ(Stored("sign_use"), 1);
  // 114 / 249, and the fee per contract below is 114 / 100 = 1.14.
  EXPECT_DOUBLE_EQ(engine_->settings().fee_ratio, 114.0 / 249.0);
  // The fee charged follows at once.
  EXPECT_DOUBLE_EQ(engine_->slot(0).instrument.fee_per_contract, 1.14);
  EXPECT_EQ(host_.account_refreshes, 1);
  EXPECT_EQ(host_.history_refreshes, 1);
  EXPECT_EQ(host_.messages.back(), "설정사항이 적용되었습니다.");
}

// Before StartUp() the apply button is disabled and Apply() returns false. The account is opened
// afterwards only to show that in_tick was never written.
TEST_F(StrategyDialogTest, ApplyBeforeTheSettingsAreLoadedSavesNothing) {
  Open();
  EXPECT_FALSE(Control<QPushButton>(1315)->isEnabled());
  EXPECT_FALSE(dialog_->Apply());
  ASSERT_EQ(database_->OpenAccount(kPanelAccount), 1);
  EXPECT_EQ(Stored("in_tick"), -1);
  // Once a reload brings the settings, apply works.
  StartUp();
  // A reload from the engine enables apply once the settings are loaded.
  dialog_->ReloadFromEngine();
  EXPECT_TRUE(Control<QPushButton>(1315)->isEnabled());
}

// Won amounts are shown exactly in units of 10,000 won: applying without touching them writes
// them back unchanged, also the administrator-locked day goal.
TEST_F(StrategyDialogTest, ApplyNeverCutsWonAmounts) {
  // 230 won is shown as 230 / 10,000 = "0.023", and 1,234,567 won as "123.4567". These are written
  // back exactly, even though the goal is in the locked administrator row.
  seed_settings_.day_profit_goal = 230;
  seed_settings_.profit_reserve_base = 1'234'567;
  StartUp();
  Open();
  EXPECT_EQ(Control<QLineEdit>(1134)->text(), "0.023");
  EXPECT_EQ(Control<QLineEdit>(1159)->text(), "123.4567");
  ASSERT_TRUE(dialog_->Apply());
  EXPECT_EQ(Stored("day_profit_goal"), 230);
  EXPECT_EQ(Stored("profit_reserve_base"), 1'234'567);
  EXPECT_EQ(engine_->settings().day_profit_goal, 230);
  // "0.5" × 10,000 is stored as 5,000 won.
  Control<QLineEdit>(1159)->setText(QStringLiteral("0.5"));
  ASSERT_TRUE(dialog_->Apply());
  EXPECT_EQ(Stored("profit_reserve_base"), 5'000);
}

TEST_F(StrategyDialogTest, AGoalBeyondTheSettingRangeIsRefused) {
  StartUp();
  Open();
  // 999999 × 10,000 won is beyond the range, so the whole apply fails and the in_tick typed
  // alongside is not saved either.
  Control<QLineEdit>(1134)->setText("999999");
  Control<QLineEdit>(1100)->setText("44");
  EXPECT_FALSE(dialog_->Apply());
  EXPECT_EQ(engine_->settings().in_tick, seed_settings_.in_tick);
  EXPECT_EQ(Stored("day_profit_goal"), seed_settings_.day_profit_goal);
}

TEST_F(StrategyDialogTest, BaseChartChangeAfterTheItemStartedIsTold) {
  StartUp();
  Open();
  // 1101 is stored as in_tick_t. Changing it after the item started shows the restart message on
  // the fixture's display.
  Control<QLineEdit>(1101)->setText("15");
  dialog_->Apply();
  EXPECT_EQ(Stored("in_tick_t"), 15);
  ASSERT_FALSE(display_.messages.empty());
  EXPECT_EQ(display_.messages.back(), "기준차트가 변경 되었습니다.\n프로그램을 다시 실행해 주세요");
}

TEST_F(StrategyDialogTest, CancelRestoresEveryControl) {
  StartUp();
  Open();
  Control<QLineEdit>(1100)->setText("99");
  Control<QCheckBox>(1248)->setChecked(!Control<QCheckBox>(1248)->isChecked());
  Control<QComboBox>(1311)->setCurrentIndex(50);
  // The cancel button 1304 refills every control from the engine settings and drops the unsaved
  // edits.
  Control<QPushButton>(1304)->click();
  EXPECT_EQ(Control<QLineEdit>(1100)->text(), QString::number(seed_settings_.in_tick));
  EXPECT_EQ(Control<QCheckBox>(1248)->isChecked(), seed_settings_.in_bong_cmplt_t != 0);
  EXPECT_EQ(Control<QComboBox>(1311)->currentIndex(), seed_settings_.sign_point_t);
}

TEST_F(StrategyDialogTest, WithoutAnOperatorPasswordOnlyTheMasterUnlocks) {
  StartUp();
  Open();
  // Empty input with no operator password is refused, the dialog stays locked, and a mismatch
  // message is shown.
  AnswerCheckDialog(QStringLiteral(""));
  dialog_->EnterAdministratorMode();
  EXPECT_TRUE(Locked());
  EXPECT_EQ(host_.messages.back(), "관리자 비밀번호가 일치하지 않습니다.");
  AnswerCheckDialog(QStringLiteral("master-pass"));
  dialog_->EnterAdministratorMode();
  EXPECT_EQ(dialog_->admin_state(), kAdminMaster);
  EXPECT_FALSE(Locked());
  // Setting the operator's password; apply locks the row again.
  Control<QLineEdit>(1135)->setText(QStringLiteral("op-123"));
  EXPECT_TRUE(dialog_->Apply());
  // After the operator password is saved, Apply() locks the row again, and the new operator
  // password unlocks operator mode.
  EXPECT_TRUE(Locked());
  std::string stored;
  ASSERT_EQ(database_->GetAdminPassword(stored), 1);
  EXPECT_EQ(stored, "op-123");
  AnswerCheckDialog(QStringLiteral("op-123"));
  dialog_->EnterAdministratorMode();
  EXPECT_EQ(dialog_->admin_state(), kAdminOperator);
}

// With an empty master and no operator password, no input can unlock the dialog.
TEST_F(StrategyDialogTest, AnEmptyMasterSettingUnlocksNothing) {
  StartUp();
  Open("");
  AnswerCheckDialog(QStringLiteral(""));
  dialog_->EnterAdministratorMode();
  EXPECT_EQ(dialog_->admin_state(), kAdminNone);
  EXPECT_TRUE(Locked());
}

TEST_F(StrategyDialogTest, AnOpenDialogFollowsSettingsRewrittenElsewhere) {
  StartUp();
  Open();
  QWidget column;
  CSettingsPanel panel(Context(), &column);
  // The dialog only follows reloads when it is connected to SettingsReloaded. The unsaved "55" in
  // 1100 is replaced by the stored 31.
  QObject::connect(&panel, &CSettingsPanel::SettingsReloaded, dialog_.get(),
                   &CStrategyDialog::ReloadFromEngine);
  Control<QLineEdit>(1100)->setText("55");
  ASSERT_EQ(database_->UpdateSetting("in_tick", 31), 1);
  panel.ReloadSettings();
  EXPECT_EQ(Control<QLineEdit>(1100)->text(), "31");
}

TEST_F(StrategyDialogTest, Screenshot) {
  StartUp();
  Open();
  SaveScreenshot(*dialog_, "strategy_dialog");
  // A check dialog is built directly only for its image.
  CRootConfirmDlg check("m", "");
  SaveScreenshot(check, "root_confirm_dialog");
}

}  // namespace
}  // namespace trevik
