#include "ui/list/tv_list_ctrl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace trevik {

// Paints each cell with the colours the list's rule gives for it.
class TvListDelegate : public QStyledItemDelegate {
 public:
  explicit TvListDelegate(CTvListCtrl* list) : QStyledItemDelegate(list), list_(list) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    const CellColours colours = list_->ColoursOf(index.row(), index.column());
    option->palette.setColor(QPalette::Text, colours.text);
    option->palette.setColor(QPalette::HighlightedText, colours.text);
    option->backgroundBrush = colours.background;
  }

 private:
  CTvListCtrl* list_;
};

CTvListCtrl::CTvListCtrl(QWidget* parent)
    : QTableWidget(parent), header_(new CCustomHeaderCtrl(this)) {
  setHorizontalHeader(header_);
  header_->setStretchLastSection(false);
  verticalHeader()->hide();
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::Box);
  setItemDelegate(new TvListDelegate(this));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  ApplyRowHeight();
}

int CTvListCtrl::AddColumn(const QString& title, int width) {
  const int column = columnCount();
  insertColumn(column);
  setHorizontalHeaderItem(column, new QTableWidgetItem(title));
  setColumnWidth(column, width > 0 ? width : 0);
  if (width <= 0) {
    setColumnHidden(column, true);
  }
  return column;
}

void CTvListCtrl::RemoveAllColumns() {
  setRowCount(0);
  setColumnCount(0);
}

void CTvListCtrl::SetFixedRowCount(int rows) {
  setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columnCount(); ++column) {
      if (item(row, column) == nullptr) {
        SetCellText(row, column, QString());
      }
    }
  }
  ApplyRowHeight();
}

int CTvListCtrl::InsertTopRow() {
  insertRow(0);
  setRowHeight(0, verticalHeader()->defaultSectionSize());
  if (row_cap_ > 0) {
    while (rowCount() > row_cap_) {
      removeRow(rowCount() - 1);
    }
  }
  return 0;
}

void CTvListCtrl::DeleteAllItems() {
  setRowCount(0);
}

void CTvListCtrl::SetRowExtraHeight(int pixels) {
  extra_height_ = pixels;
  ApplyRowHeight();
}

void CTvListCtrl::ApplyRowHeight() {
  const int height = QFontMetrics(font()).height() + 4 + extra_height_;
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
  for (int row = 0; row < rowCount(); ++row) {
    setRowHeight(row, height);
  }
}

void CTvListCtrl::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    ApplyRowHeight();
  }
}

void CTvListCtrl::SetCellText(int row, int column, const QString& text) {
  QTableWidgetItem* cell = item(row, column);
  if (cell == nullptr) {
    cell = new QTableWidgetItem(text);
    cell->setTextAlignment(Qt::AlignCenter);
    setItem(row, column, cell);
  } else if (cell->text() != text) {
    cell->setText(text);
  }
}

QString CTvListCtrl::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell != nullptr ? cell->text() : QString();
}

void CTvListCtrl::SetColourRule(CellColourRule rule) {
  rule_ = std::move(rule);
  viewport()->update();
}

CellColours CTvListCtrl::ColoursOf(int row, int column) const {
  CellColours colours{QColor(Qt::black), QColor(Qt::white)};
  if (rule_) {
    rule_(row, column, CellText(row, column), colours);
  }
  return colours;
}

}  // namespace trevik
