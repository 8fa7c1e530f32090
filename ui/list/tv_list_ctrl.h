#pragma once

#include <QColor>
#include <QString>
#include <QTableWidget>
#include <functional>

#include "ui/list/custom_header_ctrl.h"

namespace trevik {

// Colours of one cell; an invalid colour keeps the list's default (black on white).
struct CellColours {
  QColor text;
  QColor background;
};

// Decides the colours of a cell when it is drawn, from its place and its own text.
using CellColourRule =
    std::function<void(int row, int column, const QString& text, CellColours& colours)>;

// The report list of every panel: a painted header, centred columns, grid lines, full-row
// selection, rows whose height follows the font plus the pixels a panel adds, and per-cell
// colours decided at drawing time, so rows inserted on top never leave stale colours behind.
class CTvListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  explicit CTvListCtrl(QWidget* parent = nullptr);

  CCustomHeaderCtrl* header_ctrl() const { return header_; }

  // Columns.
  int AddColumn(const QString& title, int width);
  void RemoveAllColumns();

  // Rows.
  void SetFixedRowCount(int rows);  // fills the new rows with empty centred cells
  int InsertTopRow();               // a new empty row 0; drops the bottom rows past the cap
  void DeleteAllItems();
  // Most rows kept; 0 means no cap. Applies at the next InsertTopRow.
  void SetRowCap(int rows) { row_cap_ = rows; }
  int row_cap() const { return row_cap_; }
  void SetRowExtraHeight(int pixels);

  // Cells.
  void SetCellText(int row, int column, const QString& text);
  QString CellText(int row, int column) const;

  // Colours.
  void SetColourRule(CellColourRule rule);
  CellColours ColoursOf(int row, int column) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  friend class TvListDelegate;
  void ApplyRowHeight();

  CCustomHeaderCtrl* header_;
  CellColourRule rule_;
  int row_cap_ = 0;
  int extra_height_ = 0;
};

}  // namespace trevik
