#pragma once

#include <QDialog>

#include "persistence/item_list.h"
#include "ui/common/panel_context.h"

class QLineEdit;

namespace trevik {

// "종목설정": names and codes of the first five items of the operator's list. "확인" trims
// them, stores all ten entries (entries 6 to 10 as they were) and has the main window fill
// its item list again; "취소" shows the stored list again. The dialog stays open either way.
class ItemSetDialog : public QDialog {
  Q_OBJECT

 public:
  ItemSetDialog(const PanelContext& context, QWidget* parent = nullptr);

  // "확인": true when the list was stored.
  bool Confirm();
  // "취소": the edits show the list again.
  void Revert();
  const ItemList& items() const { return items_; }

 private:
  void ShowItems();

  PanelContext context_;
  ItemList items_;
  QLineEdit* names_[kShownItemCount] = {};
  QLineEdit* codes_[kShownItemCount] = {};
};

}  // namespace trevik
