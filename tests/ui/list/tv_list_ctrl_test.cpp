#include "ui/list/tv_list_ctrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>

namespace trevik {
namespace {

int ShownColumnsWidth(const CTvListCtrl& list) {
  int total = 0;
  for (int column = 0; column < list.columnCount(); ++column) {
    if (!list.isColumnHidden(column)) {
      total += list.columnWidth(column);
    }
  }
  return total;
}

// Fitted columns fill the list's inner width exactly, however narrow a column's own text is:
// the header keeps each column at least at its smallest section size, which the fill column
// must not be counted without (the trade history scrolled sideways by that much).
TEST(TvListCtrlTest, FittedColumnsFillTheRowWithoutASidewaysScrollBar) {
  const struct {
    int list_width;
    const char* fill_title;
  } cases[] = {{800, ""}, {800, "비고"}, {420, ""}, {1200, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list_width);
    CTvListCtrl list;
    list.resize(c.list_width, 120);
    list.AddColumn(QStringLiteral("거래일"), 70);
    list.AddColumn(QStringLiteral("진입가"), 70);
    list.AddColumn(QStringLiteral("청산손익($)"), 70);
    list.AddColumn(QString::fromUtf8(c.fill_title), 1);
    ASSERT_GT(list.header_ctrl()->minimumSectionSize(), list.CellWidthFor(QString()));
    const int total = list.FitColumns({QStringLiteral("2026-12-31"), QStringLiteral("99,999.25"),
                                       QStringLiteral("-99,999.99"), QString()},
                                      3);
    EXPECT_EQ(total, ShownColumnsWidth(list));
    EXPECT_EQ(total, list.InnerWidth());
    for (int column = 0; column < 3; ++column) {
      EXPECT_TRUE(list.TitleFits(column)) << column;
    }
  }
}

}  // namespace
}  // namespace trevik
