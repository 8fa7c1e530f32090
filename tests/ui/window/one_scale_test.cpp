// The window, its tab pages and settings column, and every dialog lay out at the one dialog-unit
// scale: each tab page fits its tab whole, each dialog holds its controls, and no text is cut
// at the default values.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <string>

#include "persistence/settings_store.h"
#include "ui/common/dialog_units.h"
#include "ui/dialogs/item_set_dialog.h"
#include "ui/dialogs/root_confirm_dlg.h"
#include "ui/dialogs/strategy_dialog.h"
#include "ui/login/login_dialog.h"
#include "ui/main_window/message_dialog.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

std::string Describe(const QWidget& widget, const QString& text) {
  return std::string(widget.metaObject()->className()) + " " + widget.objectName().toStdString() +
         " \"" + text.toStdString() + "\"";
}

// The room a combo box gives its current text.
int ComboTextRoom(const QComboBox& box) {
  QStyleOptionComboBox option;
  option.initFrom(&box);
  option.editable = box.isEditable();
  return box.style()
      ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box)
      .width();
}

// Every text `top` shows is whole: labels, check and radio boxes, buttons, edits and the
// current entries of drop-down lists. Controls hidden on purpose are left out.
void ExpectNoTextCut(const QWidget& top) {
  for (const QWidget* widget : top.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&top)) {
      continue;
    }
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      const QString text = label->text();
      if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text)) {
        continue;
      }
      EXPECT_LE(metrics.horizontalAdvance(text), label->contentsRect().width())
          << Describe(*label, text);
    } else if (qobject_cast<const QCheckBox*>(widget) != nullptr ||
               qobject_cast<const QRadioButton*>(widget) != nullptr) {
      const auto* box = static_cast<const QAbstractButton*>(widget);
      if (!box->text().isEmpty()) {
        // The text stands right of the mark, in the room the style leaves it.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const bool check = qobject_cast<const QCheckBox*>(box) != nullptr;
        const QRect room = box->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, box);
        EXPECT_LE(metrics.horizontalAdvance(box->text()), room.width())
            << Describe(*box, box->text());
      }
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      if (!button->text().isEmpty()) {
        EXPECT_LE(metrics.horizontalAdvance(button->text()) + 4, button->width())
            << Describe(*button, button->text());
      }
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      if (qobject_cast<const QComboBox*>(edit->parentWidget()) == nullptr) {
        EXPECT_LE(metrics.horizontalAdvance(edit->text()) + 6, edit->width())
            << Describe(*edit, edit->text());
      }
    } else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
      EXPECT_LE(metrics.horizontalAdvance(box->currentText()), ComboTextRoom(*box))
          << Describe(*box, box->currentText());
    }
  }
}

// Every control placed on `top` lies inside it.
void ExpectControlsInside(const QWidget& top) {
  for (const QWidget* widget : top.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget->isWindow() || !widget->isVisibleTo(&top)) {
      continue;
    }
    EXPECT_TRUE(top.rect().contains(widget->geometry()))
        << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " at "
        << widget->x() << "," << widget->y() << " " << widget->width() << "x" << widget->height()
        << " in " << top.width() << "x" << top.height();
  }
}

void SavePicture(QWidget& widget, const QString& name) {
  const QString folder = QString::fromUtf8(TREVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(widget.grab().save(folder + QStringLiteral("/") + name + QStringLiteral(".png")));
}

class OneScaleTest : public RealPanelsWindowTest {
 protected:
  // The default settings, stored and shown, as on a first start.
  void SetUp() override {
    ASSERT_EQ(database_.OpenAccount("00000000000"), 1);
    const StrategySettings defaults;
    ASSERT_TRUE(SaveIndicatorSettings(database_, defaults));
    ASSERT_TRUE(SaveStrategySettings(database_, defaults));
    ASSERT_TRUE(LoadStrategySettings(database_, engine_->settings()));
    window_->FillSettingsPanel();
  }
};

TEST(DialogUnitsTest, OneScaleForBothAxes) {
  EXPECT_EQ(Du(4), 7);
  EXPECT_EQ(Du(8), 14);
  EXPECT_EQ(DuRect(4, 8, 4, 8), QRect(7, 14, 7, 14));
  // The window holds its tab area, the settings column right of it and the buttons below it.
  using namespace window_template;
  EXPECT_GE(kTabAreaWidth, kTabPageWidth);
  EXPECT_GE(kTabAreaHeight, kTabPageHeight);
  EXPECT_GT(kColumnLeft, kTabAreaLeft + kTabAreaWidth);
  EXPECT_GT(kButtonRowTop, kTabAreaTop + kTabAreaHeight);
}

TEST_F(OneScaleTest, EveryTabPageFitsItsTabWhole) {
  window_->show();
  QTabWidget* tabs = window_->tabs();
  ASSERT_EQ(tabs->count(), 4);
  for (int index = 0; index < tabs->count(); ++index) {
    SCOPED_TRACE(tabs->tabText(index).toStdString());
    tabs->setCurrentIndex(index);
    QApplication::processEvents();
    QWidget* page = tabs->widget(index);
    const QWidget* room = page->parentWidget();
    ASSERT_NE(qobject_cast<const QStackedWidget*>(room), nullptr);
    // A page never needs more than the room the tab gives it, so none is cut.
    EXPECT_LE(page->minimumWidth(), room->width());
    EXPECT_LE(page->minimumHeight(), room->height());
    EXPECT_TRUE(room->rect().contains(page->geometry()));
    ExpectControlsInside(*page);
    ExpectNoTextCut(*page);
  }
  // The two panels are the template's page size at the window's scale.
  for (int index : {0, 1}) {
    EXPECT_EQ(tabs->widget(index)->size(),
              QSize(Du(window_template::kTabPageWidth), Du(window_template::kTabPageHeight)));
  }
  // The tab area and the settings column keep apart, and everything stays inside the window.
  QWidget* client = window_->findChild<QWidget*>(QStringLiteral("client"));
  ASSERT_NE(client, nullptr);
  EXPECT_TRUE(window_->rect().contains(client->geometry()));
  ExpectControlsInside(*client);
  ExpectNoTextCut(*client);
  tabs->setCurrentIndex(0);
  QApplication::processEvents();
  SavePicture(*window_, QStringLiteral("one_scale_main_window"));
  tabs->setCurrentIndex(1);
  QApplication::processEvents();
  SavePicture(*window_, QStringLiteral("one_scale_main_window_indicators"));
}

TEST_F(OneScaleTest, EveryDialogHoldsItsControlsWhole) {
  const PanelContext context{*engine_, database_, *window_};
  ItemSetDialog items(context, window_.get());
  CStrategyDialog strategy(context, std::string(), window_.get());
  CRootConfirmDlg root(std::string(), std::string(), window_.get());
  CMessageDialog message(window_.get());
  message.SetTexts(QStringLiteral("알림"), QStringLiteral("설정이 저장되었습니다."));
  LoginValues values{};
  CLoginDialog login(database_, values, prompter_, instances_, [] { return false; });
  const struct {
    QDialog* dialog;
    const char* name;
  } dialogs[] = {{&items, "one_scale_item_set_dialog"},
                 {&strategy, "one_scale_strategy_dialog"},
                 {&root, "one_scale_root_confirm_dialog"},
                 {&message, "one_scale_message_dialog"},
                 {&login, "one_scale_login_dialog"}};
  for (const auto& entry : dialogs) {
    SCOPED_TRACE(entry.name);
    entry.dialog->show();
    QApplication::processEvents();
    ExpectControlsInside(*entry.dialog);
    ExpectNoTextCut(*entry.dialog);
    SavePicture(*entry.dialog, QString::fromUtf8(entry.name));
    entry.dialog->hide();
  }
}

}  // namespace
}  // namespace trevik::window_test
