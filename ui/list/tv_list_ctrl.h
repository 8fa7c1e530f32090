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
  // Sizes each shown column to its title and to samples[column], the widest text it shows
  // for realistic values (an empty sample asks nothing). With fill_column >= 0 that column
  // then takes what is left of the list's width, so the header is painted over all of it.
  // Returns the pixels the columns need.
  int FitColumns(const QStringList& samples, int fill_column = -1);
  // Pixels a text needs in a cell of this list (its padding included).
  int CellWidthFor(const QString& text) const;
  // The text of the cell is shown whole: it fits its column. A cell's tooltip always holds
  // its whole text, for what does not.
  bool CellFits(int row, int column) const;
  bool TitleFits(int column) const;
  // The width the columns can fill without a horizontal scroll bar, and the list's width for
  // columns of column_pixels (both leave room for a vertical scroll bar unless it is off).
  int InnerWidth() const;
  int OuterWidthFor(int column_pixels) const;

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
