/*
 * Builds the shared report list on top of QTableWidget: a painted header, read-only centred cells,
 * single full-row selection, and row heights derived from the font. Cell colours are not stored in
 * the items. The delegate asks ColoursOf at each paint, which runs the colour rule on the cell's
 * current text, so colours follow the text wherever rows move. Column sizing builds on
 * CellWidthFor, while InnerWidth and OuterWidthFor convert between the list's width and the pixels
 * its columns can use.
 */
#include "ui/list/tv_list_ctrl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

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
    // The highlighted text gets the same colour, so a selected row keeps the rule's text colours.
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
  // This runs last, so the default section size matches the font before the first row is added.
  ApplyRowHeight();
}

int CTvListCtrl::AddColumn(const QString& title, int width) {
  const int column = columnCount();
  insertColumn(column);
  setHorizontalHeaderItem(column, new QTableWidgetItem(title));
  // A width of zero or less makes an existing but hidden column. For example, AddColumn("key", 0)
  // still returns its index, so a panel can keep values in it without showing them.
  setColumnWidth(column, width > 0 ? width : 0);
  if (width <= 0) {
    setColumnHidden(column, true);
  }
  return column;
}

int CTvListCtrl::CellWidthFor(const QString& text) const {
  // The delegate's margins on both sides and the grid line.
  constexpr int kCellPadding = 8;
  // For example, a text 40 pixels wide needs 48.
  return QFontMetrics(font()).horizontalAdvance(text) + kCellPadding;
}

bool CTvListCtrl::CellFits(int row, int column) const {
  const QString text = CellText(row, column);
  // An empty cell or a hidden column counts as fitting, so only shown text can fail the check.
  return text.isEmpty() || isColumnHidden(column) || CellWidthFor(text) <= columnWidth(column);
}

bool CTvListCtrl::TitleFits(int column) const {
  const QTableWidgetItem* title = horizontalHeaderItem(column);
  return title == nullptr || isColumnHidden(column) ||
         CellWidthFor(title->text()) <= columnWidth(column);
}

int CTvListCtrl::InnerWidth() const {
  return width() - OuterWidthFor(0);
}

int CTvListCtrl::OuterWidthFor(int column_pixels) const {
  // Lists that grow keep room for their vertical scroll bar, so no horizontal one appears.
  int outer = column_pixels + 2 * frameWidth();
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    // For example, with a frame of 1 and a scroll bar extent of 17, columns of 100 pixels need a
    // list 119 wide.
    outer += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  }
  return outer;
}

int CTvListCtrl::FitColumns(const QStringList& samples, int fill_column) {
  int total = 0;
  for (int column = 0; column < columnCount(); ++column) {
    if (isColumnHidden(column)) {
      continue;
    }
    const QTableWidgetItem* title = horizontalHeaderItem(column);
    int width = title != nullptr ? CellWidthFor(title->text()) : 0;
    if (column < samples.size() && !samples[column].isEmpty()) {
      // The column takes the wider of its title and its sample, so the sample can only widen it.
      width = std::max(width, CellWidthFor(samples[column]));
    }
    setColumnWidth(column, width);
    // The header keeps a column at least at its smallest section size: count what it got.
    total += columnWidth(column);
  }
  if (fill_column >= 0 && fill_column < columnCount()) {
    // The fill column gets the list's inner width minus every other column. For example, with
    // columns of 50 and 60, fill_column 1 and an inner width of 200, rest is 200 - 50 = 150, so
    // that column grows to 150 and the total becomes 200. The column is never narrowed below its
    // fitted width.
    const int rest = InnerWidth() - (total - columnWidth(fill_column));
    if (rest > columnWidth(fill_column)) {
      total += rest - columnWidth(fill_column);
      setColumnWidth(fill_column, rest);
    }
  }
  return total;
}

void CTvListCtrl::RemoveAllColumns() {
  // Rows go first, then columns, so no cell is left without a column.
  setRowCount(0);
  setColumnCount(0);
}

void CTvListCtrl::SetFixedRowCount(int rows) {
  setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columnCount(); ++column) {
      // Only missing cells are created, so texts already in the kept rows stay. Shrinking the
      // count drops the bottom rows.
      if (item(row, column) == nullptr) {
        SetCellText(row, column, QString());
      }
    }
  }
  ApplyRowHeight();
}

int CTvListCtrl::InsertTopRow() {
  insertRow(0);
  // The new row takes the height ApplyRowHeight last set as the default.
  setRowHeight(0, verticalHeader()->defaultSectionSize());
  if (row_cap_ > 0) {
    // The oldest rows are at the bottom, so the cap trims those. With row_cap_ 0, nothing is
    // trimmed.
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
  // For example, a font 13 pixels high and 2 extra pixels give rows of 19.
  const int height = QFontMetrics(font()).height() + 4 + extra_height_;
  // The minimum is lowered first, so the vertical header's own minimum never raises a small row
  // height.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
  for (int row = 0; row < rowCount(); ++row) {
    setRowHeight(row, height);
  }
}

void CTvListCtrl::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // A new font changes the text height, so every row is resized to match it.
    ApplyRowHeight();
  }
}

void CTvListCtrl::SetCellText(int row, int column, const QString& text) {
  QTableWidgetItem* cell = item(row, column);
  if (cell == nullptr) {
    // A new cell is centred like all others, and its tooltip holds the whole text.
    cell = new QTableWidgetItem(text);
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setToolTip(text);
    setItem(row, column, cell);
  } else if (cell->text() != text) {
    cell->setText(text);
    cell->setToolTip(text);  // the whole text, also where the column cuts it
  }
}

QString CTvListCtrl::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell != nullptr ? cell->text() : QString();
}

void CTvListCtrl::SetColourRule(CellColourRule rule) {
  rule_ = std::move(rule);
  // Colours are only decided at paint time, so a repaint is enough to apply the new rule to every
  // cell.
  viewport()->update();
}

CellColours CTvListCtrl::ColoursOf(int row, int column) const {
  // Black on white is the starting point. The rule sees it along with the cell's current text and
  // may change either colour.
  CellColours colours{QColor(Qt::black), QColor(Qt::white)};
  if (rule_) {
    rule_(row, column, CellText(row, column), colours);
  }
  return colours;
}

}  // namespace trevik
