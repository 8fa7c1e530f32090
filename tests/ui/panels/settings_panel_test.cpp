/*
 * Tests for the settings panel. It is built inside an 830×700 column widget, and its controls are
 * found by object names that are their numeric ids. Each test seeds the engine settings through
 * the fixture's seed_settings_, then calls StartUp() and FillSettingsPanel(). It edits the
 * controls and calls ApplySettings() or ReloadSettings(). Results are checked in three places: the
 * engine's in-memory settings, the stored keys read back with Stored(), and the host's recorded
 * questions, messages and window recomputes. Won amounts go through the panel in units of 10,000
 * won, so a stored 3,000,000 shows as "300".
 */
#include "ui/panels/settings_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

#include "panel_fixture.h"
#include "persistence/settings_catalogue.h"

namespace trevik {
namespace {

// Adds a parent column and the panel under test to the shared PanelTest fixture, along with
// helpers to look up controls and read stored keys.
class SettingsPanelTest : public PanelTest {
 protected:
  // The panel is created in SetUp before StartUp(), so tests that never call StartUp() see a panel
  // whose settings were never loaded.
  void SetUp() override {
    PanelTest::SetUp();
    column_ = std::make_unique<QWidget>();
    column_->resize(830, 700);
    // Because the column is passed as parent, the panel's controls become descendants of column_,
    // and Control() searches there.
    panel_ = std::make_unique<CSettingsPanel>(Context(), column_.get());
  }
  void TearDown() override {
    // The panel is released before its column, then the base TearDown runs last.
    panel_.reset();
    column_.reset();
    PanelTest::TearDown();
  }

  // Finds the control of type T whose object name is the decimal id, for example 1081 becomes
  // "1081". It returns null if there is none, and the tests then dereference it directly.
  template <typename T>
  T* Control(int id) {
    return column_->findChild<T*>(QString::number(id));
  }

  // Reads an integer setting back from the database. The -999 initial value only shows when
  // GetSetting leaves value untouched. The tests expect -1, the default passed here, for a key
  // that was never saved.
  std::int32_t Stored(const char* key) {
    std::int32_t value = -999;
    database_->GetSetting(key, -1, value);
    return value;
  }

  std::unique_ptr<QWidget> column_;
  std::unique_ptr<CSettingsPanel> panel_;
};

// List contents are checked by index: 1081 holds "1" to "10", so index 9 is "10", and 1082 holds
// 53 entries.
TEST_F(SettingsPanelTest, ListsHoldTheirEntries) {
  EXPECT_EQ(Control<QComboBox>(1081)->count(), 10);
  EXPECT_EQ(Control<QComboBox>(1081)->itemText(9), "10");
  EXPECT_EQ(Control<QComboBox>(1082)->count(), 53);
  EXPECT_EQ(Control<QComboBox>(1082)->itemText(2), "현재가+1");
  EXPECT_EQ(Control<QComboBox>(1082)->itemText(52), "현재가-50");
  EXPECT_EQ(Control<QComboBox>(1088)->count(), 24);
  EXPECT_EQ(Control<QComboBox>(1086)->itemText(5), "05");
  EXPECT_EQ(Control<QComboBox>(1076)->itemText(3), "추세선");
}

// Without StartUp() the panel has nothing to fill, and applying asks no question.
TEST_F(SettingsPanelTest, NothingBeforeTheSettingsAreLoaded) {
  panel_->FillSettingsPanel();
  EXPECT_FALSE(panel_->filled());
  panel_->ApplySettings();
  EXPECT_TRUE(host_.questions.empty());
  // The account is opened only now so Stored() can read it, and in_count is still the -1 default.
  ASSERT_EQ(database_->OpenAccount(kPanelAccount), 1);
  // Nothing was saved over the keys.
  EXPECT_EQ(Stored("in_count"), -1);
}

TEST_F(SettingsPanelTest, FillShowsTheEngineValues) {
  // The checkbox 1196 is expected checked when market_off_clear is 0, so the flag is shown
  // inverted.
  seed_settings_.market_off_clear = 0;
  // 3,000,000 won divided by 10,000 is shown as "300" in 1120.
  seed_settings_.day_loss_limit = 3'000'000;
  seed_settings_.in_count = 3;
  seed_settings_.in_order_type = 12;
  StartUp();
  panel_->FillSettingsPanel();
  EXPECT_TRUE(Control<QCheckBox>(1196)->isChecked());
  EXPECT_EQ(Control<QLineEdit>(1120)->text(), "300");
  // in_count 3 selects index 2, so the combo index is the count minus one.
  EXPECT_EQ(Control<QComboBox>(1081)->currentIndex(), 2);
  EXPECT_EQ(Control<QComboBox>(1082)->currentText(), "현재가-10");
  EXPECT_EQ(Control<QComboBox>(1088)->currentText(), "08");
  EXPECT_EQ(Control<QComboBox>(1086)->currentText(), "11");
  EXPECT_EQ(Control<QLineEdit>(1302)->text(), "0.00");
}

// After the question is answered yes, only the strategy group is written. in_tick changed in
// memory keeps its stored seed value.
TEST_F(SettingsPanelTest, ApplyStoresTheStrategyGroupOnly) {
  StartUp();
  panel_->FillSettingsPanel();
  // The indicator group as stored, then changed in memory only: the panel must not save it.
  engine_->settings().in_tick = 777;
  // Index 4 is applied as in_count 5, and "25" in 1120 is stored as 250,000 won.
  Control<QComboBox>(1081)->setCurrentIndex(4);
  Control<QLineEdit>(1120)->setText("25");
  Control<QCheckBox>(1196)->setChecked(true);
  Control<QLineEdit>(1142)->setText("abc");
  Control<QLineEdit>(1302)->setText("18000.75");
  panel_->ApplySettings();
  ASSERT_EQ(host_.questions, std::vector<std::string>{"변경사항을 적용하시겠습니까?"});
  EXPECT_EQ(host_.messages.back(), "설정사항이 적용되었습니다.");
  EXPECT_EQ(engine_->settings().in_count, 5);
  EXPECT_EQ(Stored("in_count"), 5);
  EXPECT_EQ(Stored("day_loss_limit"), 250'000);
  // The checked box is stored as market_off_clear 0, the inverse of the checkbox.
  EXPECT_EQ(Stored("market_off_clear"), 0);
  EXPECT_EQ(Stored("in_loss"), 0);
  EXPECT_EQ(Stored("in_tick"), seed_settings_.in_tick);
  EXPECT_DOUBLE_EQ(engine_->settings().manual_losscut, 18000.75);
  // No timer field changed, so the trading window is not recomputed.
  EXPECT_EQ(host_.window_recomputes, 0);
}

TEST_F(SettingsPanelTest, WindowRecomputedOnlyWhenItsTimesChanged) {
  StartUp();
  panel_->FillSettingsPanel();
  panel_->ApplySettings();
  EXPECT_EQ(host_.window_recomputes, 0);
  // Only the minutes of the end.
  Control<QComboBox>(1084)->setCurrentIndex(30);
  panel_->ApplySettings();
  EXPECT_EQ(host_.window_recomputes, 1);
  EXPECT_STREQ(engine_->settings().timer1_end_time, "0530");
  EXPECT_EQ(Stored("timer1_end_time_m"), 30);
}

// A "no" answer discards the edits: the combo goes back to index 0 and in_count stays 1, with no
// message shown.
TEST_F(SettingsPanelTest, NoDropsTheTypedValues) {
  StartUp();
  panel_->FillSettingsPanel();
  Control<QComboBox>(1081)->setCurrentIndex(7);
  // The host pops this queued answer for the next question.
  host_.answers.push_back(false);
  panel_->ApplySettings();
  EXPECT_EQ(Control<QComboBox>(1081)->currentIndex(), 0);
  EXPECT_EQ(engine_->settings().in_count, 1);
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(SettingsPanelTest, ALossLimitBeyondTheSettingRangeIsRefused) {
  StartUp();
  panel_->FillSettingsPanel();
  Control<QComboBox>(1081)->setCurrentIndex(3);
  // 300,000 × 10,000 is 3,000,000,000 won, which is above the int32 range. The apply is refused as
  // a whole, so in_count stays 1 as well.
  Control<QLineEdit>(1120)->setText("300000");
  panel_->ApplySettings();
  EXPECT_EQ(engine_->settings().day_loss_limit, seed_settings_.day_loss_limit);
  EXPECT_EQ(engine_->settings().in_count, 1);
  EXPECT_EQ(Stored("day_loss_limit"), seed_settings_.day_loss_limit);
  ASSERT_EQ(host_.messages.size(), 1u);
  // Exactly one message is shown, and it is not the success text.
  EXPECT_NE(host_.messages[0], "설정사항이 적용되었습니다.");
}

TEST_F(SettingsPanelTest, AStoreFailureIsReported) {
  StartUp();
  panel_->FillSettingsPanel();
  const std::filesystem::path account_database = database_->AccountDatabasePath();
  // Replacing the account database file with a directory of the same path makes the save fail, and
  // the panel reports it.
  std::filesystem::remove(account_database);
  std::filesystem::create_directories(account_database);
  panel_->ApplySettings();
  ASSERT_FALSE(host_.messages.empty());
  EXPECT_EQ(host_.messages.back(), "설정사항을 저장하지 못했습니다.");
}

TEST_F(SettingsPanelTest, ReloadTakesTheStoredValues) {
  StartUp();
  panel_->FillSettingsPanel();
  // The spy counts SettingsReloaded emissions. Other widgets, such as the strategy dialog, connect
  // to this signal.
  QSignalSpy reloaded(panel_.get(), &CSettingsPanel::SettingsReloaded);
  // Writing straight to the database simulates a change made elsewhere. Changing the end minutes
  // makes the reload recompute the window once.
  ASSERT_EQ(database_->UpdateSetting("in_count", 7), 1);
  ASSERT_EQ(database_->UpdateSetting("timer1_end_time_m", 40), 1);
  panel_->ReloadSettings();
  EXPECT_EQ(engine_->settings().in_count, 7);
  EXPECT_EQ(host_.window_recomputes, 1);
  EXPECT_EQ(host_.messages.back(), "설정사항이 변경되었습니다.");
  EXPECT_EQ(reloaded.count(), 1);
}

// Won amounts that are no whole count of 10,000 won survive an apply that did not touch them,
// and one typed with a fraction keeps its won.
TEST_F(SettingsPanelTest, ApplyKeepsEveryWonOfTheLossLimit) {
  // 230 and 1,234,567 are not whole multiples of 10,000 won, and 250,000 is not either. Each must
  // come back unchanged after a fill and an apply that touched nothing.
  for (const std::int32_t won : {230, 1'234'567, 250'000}) {
    SCOPED_TRACE(won);
    ASSERT_EQ(database_->OpenAccount(kPanelAccount), 1);
    seed_settings_.day_loss_limit = won;
    ASSERT_TRUE(SaveStrategySettings(*database_, seed_settings_));
    // Only the first pass runs StartUp(). Later passes reload the freshly saved seed into the
    // already loaded engine.
    if (!engine_->settings().loaded) {
      StartUp();
    } else {
      ASSERT_TRUE(LoadStrategySettings(*database_, engine_->settings()));
    }
    panel_->FillSettingsPanel();
    panel_->ApplySettings();
    EXPECT_EQ(engine_->settings().day_loss_limit, won);
    EXPECT_EQ(Stored("day_loss_limit"), won);
  }
  // "12.5" × 10,000 gives 125,000 won.
  Control<QLineEdit>(1120)->setText(QStringLiteral("12.5"));
  panel_->ApplySettings();
  EXPECT_EQ(Stored("day_loss_limit"), 125'000);
}

// A reload from outside charges the reloaded fee from the next fill on.
TEST_F(SettingsPanelTest, ReloadRefreshesTheFeePerContract) {
  StartUp();
  ASSERT_TRUE(engine_->slot(0).identity.master_found);
  ASSERT_EQ(database_->UpdateSetting("fee_sale", 275), 1);
  ASSERT_EQ(database_->UpdateSetting("fee_org", 550), 1);
  panel_->ReloadSettings();
  // fee_sale 275 is kept in hundredths, so the reloaded fee per contract is 275 / 100 = 2.75.
  EXPECT_DOUBLE_EQ(engine_->slot(0).instrument.fee_per_contract, 2.75);
  // fee_ratio is fee_sale over fee_org, here 275 / 550 = 0.5.
  EXPECT_DOUBLE_EQ(engine_->settings().fee_ratio, 0.5);
}

TEST_F(SettingsPanelTest, Screenshot) {
  StartUp();
  panel_->FillSettingsPanel();
  // Gives the column a background for the saved image only. Nothing is asserted.
  column_->setStyleSheet(QStringLiteral("QWidget#column { background: rgb(239,242,249); }"));
  SaveScreenshot(*column_, "settings_panel");
}

}  // namespace
}  // namespace trevik
