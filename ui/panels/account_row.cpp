/*
 * Builds the one-row, ten-column account list that both trade panels show, and fills it from the
 * engine. AddAccountRow places the label and list, adds the columns, sizes them to sample texts,
 * hides column 8 and installs the colour rule. FillAccountRow then writes the texts from
 * AccountRowTexts into row 0, one per column.
 */
#include "ui/panels/account_row.h"

#include <QString>

#include "ui/panels/engine_view.h"
#include "ui/panels/panel_widgets.h"

namespace trevik {

CellColourRule AccountRowColourRule() {
  // Columns 1 and 3 are coloured by the sign of their displayed text, so "-12,000" shows blue.
  // Column 2 always uses the falling colour. Every other column is black, and all backgrounds are
  // white.
  return [](int, int column, const QString& text, CellColours& colours) {
    colours.background = Qt::white;
    if (column == 1 || column == 3) {
      colours.text = SignedTextColour(text);
    } else if (column == 2) {
      colours.text = colours::kFall;
    } else {
      colours.text = Qt::black;
    }
  };
}

CTvListCtrl* AddAccountRow(QWidget* parent, int id, int width, int height) {
  AddLabel(parent, QStringLiteral("[ 계좌현황 ]"), 11, 7);
  CTvListCtrl* list = AddList(parent, id, 7, 20, width, height);
  const struct {
    const char* title;
    int width;
  } columns[] = {{"예수금", 75},   {"청산손익", 75}, {"수수료", 60},   {"매매순익", 75},
                 {"평가총액", 80}, {"가능금액", 80}, {"가능수량", 45}, {"통화", 50},
                 {"", 55},         {"비고", 87}};
  // The table must match kAccountColumnCount, because FillAccountRow and FitColumns both rely on
  // that count.
  static_assert(sizeof columns / sizeof columns[0] == kAccountColumnCount);
  for (const auto& column : columns) {
    list->AddColumn(QString::fromUtf8(column.title), column.width);
  }
  // One row: no vertical scroll bar. The amounts fit up to a deposit of a billion won; "비고"
  // takes the rest of the width.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setColumnHidden(8, true);  // untitled and always empty: its room goes to the amounts
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // One sample text per column, in column order; the hidden column 8 gets an empty one.
  list->FitColumns(
      {QStringLiteral("1,000,000,000"), QStringLiteral("-100,000,000"),
       QStringLiteral("10,000,000"), QStringLiteral("-100,000,000"),
       QStringLiteral("1,000,000,000"), QStringLiteral("1,000,000,000"), QStringLiteral("99,999"),
       QStringLiteral("KRW"), QString(), QStringLiteral("매도진입 접수")},
      kAccountColumnCount - 1);
  list->SetRowExtraHeight(3);
  list->SetFixedRowCount(1);
  list->SetColourRule(AccountRowColourRule());
  return list;
}

void FillAccountRow(CTvListCtrl* list, const TradingEngine& engine) {
  const auto texts = AccountRowTexts(engine);
  for (int column = 0; column < kAccountColumnCount; ++column) {
    // Writes all ten cells, including the hidden column 8, which AccountRowTexts leaves as an
    // empty QString.
    list->SetCellText(0, column, texts[static_cast<std::size_t>(column)]);
  }
}

}  // namespace trevik
