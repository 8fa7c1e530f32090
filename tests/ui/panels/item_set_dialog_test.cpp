/*
 * Tests the dialog that edits the stored item list. Its edits are filled from the database when it
 * is created. Confirming writes the trimmed, length-limited texts back and tells the host the list
 * changed. Cancelling refills the edits from the stored list. The fixture stores a list with a
 * current index before the dialog is built, so the dialog starts from known entries.
 */
#include "ui/dialogs/item_set_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "panel_fixture.h"

namespace trevik {
namespace {

class ItemSetDialogTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ItemList list;
    FillDefaultItems(list);
    // Entries from index 5 up get distinct names and codes. The test can then see that entries the
    // dialog does not show are stored unchanged.
    for (int i = 5; i < kItemCount; ++i) {
      SetItemEntry(list.entries[i], "예비" + std::to_string(i + 1), "CODE" + std::to_string(i + 1));
    }
    list.current_index = 2;
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(2), 1);
    dialog_ = std::make_unique<ItemSetDialog>(Context());
  }
  // The edits are found by numeric object name: names from 1276 plus the row, codes from 1285 plus
  // the row.
  QLineEdit* Name(int row) { return dialog_->findChild<QLineEdit*>(QString::number(1276 + row)); }
  QLineEdit* Code(int row) { return dialog_->findChild<QLineEdit*>(QString::number(1285 + row)); }
  std::unique_ptr<ItemSetDialog> dialog_;
};

TEST_F(ItemSetDialogTest, ShowsTheFirstFiveAndStoresAllTenTrimmed) {
  EXPECT_EQ(Name(0)->text(), "미니 나스닥");
  EXPECT_EQ(Code(4)->text(), "HSIZ20");
  Name(1)->setText(QStringLiteral("  마이크로 \t"));
  Code(1)->setText(QStringLiteral(" MNQH27 "));
  Code(0)->setText(QString());
  // Clicking the button named 1313 stores the list. The host must then get exactly one change
  // notice and no message.
  dialog_->findChild<QPushButton*>(QStringLiteral("1313"))->click();
  ItemList stored;
  EXPECT_EQ(database_->LoadItems(stored), 2);
  EXPECT_STREQ(stored.entries[1].name, "마이크로");
  EXPECT_STREQ(stored.entries[1].code, "MNQH27");
  EXPECT_STREQ(stored.entries[0].code, "");
  for (int i = 5; i < kItemCount; ++i) {
    EXPECT_EQ(std::string(stored.entries[i].code), "CODE" + std::to_string(i + 1)) << i;
  }
  EXPECT_EQ(host_.item_list_changes, 1);
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(ItemSetDialogTest, TooLongInputIsCutAtAWholeCharacter) {
  Name(2)->setText(QString(30, QChar(u'가')));
  Code(2)->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  ASSERT_TRUE(dialog_->Confirm());
  ItemList stored;
  database_->LoadItems(stored);
  // Thirty characters are cut to 24. Each is three bytes in UTF-8, 72 bytes in all, and no
  // character is split. The 26-letter code keeps its first 19 letters.
  EXPECT_EQ(QString::fromUtf8(stored.entries[2].name), QString(24, QChar(u'가')));
  EXPECT_STREQ(stored.entries[2].code, "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(ItemSetDialogTest, CancelShowsTheStoredList) {
  Name(3)->setText(QStringLiteral("changed"));
  // The button named 1314 discards the edit and shows the stored name again, without telling the
  // host anything changed.
  dialog_->findChild<QPushButton*>(QStringLiteral("1314"))->click();
  EXPECT_EQ(Name(3)->text(), "마이크로 S&P 500");
  EXPECT_EQ(host_.item_list_changes, 0);
}

TEST_F(ItemSetDialogTest, Screenshot) {
  SaveScreenshot(*dialog_, "item_set_dialog");
}

}  // namespace
}  // namespace trevik
