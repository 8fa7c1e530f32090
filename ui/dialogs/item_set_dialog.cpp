/*
 * Builds the item dialog as five rows of name and code edits over an ItemList held in items_.
 * Revert reloads the list from the store and shows it. Confirm rereads the stored list, overwrites
 * its first five entries with the trimmed edits and saves them all. Only when the save succeeds
 * does it show the saved list and tell the host. Failures are reported through the host and leave
 * items_ as it was.
 */
#include "ui/dialogs/item_set_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "base/formatting.h"
#include "persistence/trade_database.h"
#include "ui/common/dialog_units.h"
#include "ui/controls/control_lookup.h"
#include "ui/panels/panel_host.h"
#include "ui/panels/panel_widgets.h"

namespace trevik {

namespace {

// Top of each row in dialog units, 19 apart, with one entry per shown item.
constexpr int kRowY[kShownItemCount] = {18, 37, 56, 75, 94};

std::string Trimmed(const QLineEdit* edit) {
  std::string text = edit->text().toStdString();
  TrimBoth(text);
  return text;
}

}  // namespace

ItemSetDialog::ItemSetDialog(const PanelContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  MarkTemplate(this, 171);
  ApplyDialogFont(this);
  setWindowTitle(QStringLiteral("종목설정"));
  setFixedSize(Du(157), Du(141));
  AddLabel(this, QStringLiteral("종목명"), 10, 7);
  AddLabel(this, QStringLiteral("종목코드"), 84, 7);
  for (int row = 0; row < kShownItemCount; ++row) {
    // Ids count up from 1276 for names and from 1285 for codes, so row 2 has 1278 and 1287.
    names_[row] = AddEdit(this, 1276 + row, 7, kRowY[row], 68, 15);
    codes_[row] = AddEdit(this, 1285 + row, 81, kRowY[row], 68, 15);
  }
  QPushButton* ok = AddButton(this, 1313, QStringLiteral("확인"), 7, 115, 69, 21);
  QPushButton* cancel = AddButton(this, 1314, QStringLiteral("취소"), 81, 115, 69, 21);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancel, &QPushButton::clicked, this, [this] { Revert(); });
  // Fills the edits from the store before the dialog is first shown.
  Revert();
}

void ItemSetDialog::Revert() {
  // Reset first, so anything LoadItems does not write shows as empty; its result is not checked
  // here.
  items_ = ItemList{};
  context_.store.LoadItems(items_);
  ShowItems();
}

void ItemSetDialog::ShowItems() {
  for (int row = 0; row < kShownItemCount; ++row) {
    names_[row]->setText(QString::fromUtf8(items_.entries[row].name));
    codes_[row]->setText(QString::fromUtf8(items_.entries[row].code));
  }
}

bool ItemSetDialog::Confirm() {
  // The whole stored list is read again so entries 6 to 10 are written back as they are.
  ItemList stored;
  const int index = context_.store.LoadItems(stored);
  if (index < 0) {
    context_.host.ShowMessage(QStringLiteral("종목목록을 읽지 못했습니다."));
    return false;
  }
  for (int row = 0; row < kShownItemCount; ++row) {
    // A text wider than its field is cut at the last whole character that fits.
    SetItemEntry(stored.entries[row], Trimmed(names_[row]), Trimmed(codes_[row]));
  }
  // SaveItems reports success as 1, and any other value counts as a failure.
  if (context_.store.SaveItems(stored) != 1) {
    context_.host.ShowMessage(QStringLiteral("종목목록을 저장하지 못했습니다."));
    return false;
  }
  items_ = stored;
  ShowItems();
  context_.host.ItemListChanged();
  return true;
}

}  // namespace trevik
