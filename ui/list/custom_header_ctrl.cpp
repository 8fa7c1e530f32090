/*
 * Paints a horizontal header in its own two colours instead of the style's. paintSection fills
 * each section, draws its right and bottom edge lines and centres its elided title. paintEvent
 * then covers any strip right of the last visible section with the same background. SetColours
 * swaps both colours and repaints.
 */
#include "ui/list/custom_header_ctrl.h"

#include <QPainter>

namespace trevik {

CCustomHeaderCtrl::CCustomHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  // Titles are only painted: clicks do not sort or select, and a selected row does not highlight
  // its column's section.
  setSectionsClickable(false);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
}

void CCustomHeaderCtrl::SetColours(const QColor& background, const QColor& text) {
  background_ = background;
  text_ = text;
  // Only the viewport is repainted, so the new colours show at once without changing any section
  // size.
  viewport()->update();
}

void CCustomHeaderCtrl::paintEvent(QPaintEvent* event) {
  QHeaderView::paintEvent(event);
  // The base class paints the part right of the last column in the style's colours: the
  // header's own colour covers it, so the header is one colour over its whole width.
  int end = 0;
  // The loop walks visual positions from the right, and logicalIndex maps each one back to its
  // column, so moved columns are handled. When every section is hidden, end stays 0 and the whole
  // width is filled.
  for (int section = count() - 1; section >= 0; --section) {
    const int logical = logicalIndex(section);
    if (!isSectionHidden(logical)) {
      end = sectionViewportPosition(logical) + sectionSize(logical);
      break;
    }
  }
  if (end < viewport()->width()) {
    QPainter painter(viewport());
    painter.fillRect(QRect(end, 0, viewport()->width() - end, viewport()->height()), background_);
  }
}

void CCustomHeaderCtrl::paintSection(QPainter* painter, const QRect& rect,
                                     int logical_index) const {
  if (!rect.isValid()) {
    return;
  }
  painter->save();
  painter->fillRect(rect, background_);
  // The edge lines use the background made darker, which gives grid lines that match whatever
  // colour SetColours set.
  painter->setPen(background_.darker(130));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  painter->setPen(text_);
  const QString title =
      model() != nullptr ? model()->headerData(logical_index, orientation()).toString() : QString();
  // The two pixels taken off the width keep the ellipsis clear of the right edge line.
  const QString shown = painter->fontMetrics().elidedText(title, Qt::ElideRight, rect.width() - 2);
  painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
  // The saved state is restored, so the pen changes made here do not leak into the next section's
  // painting.
  painter->restore();
}

}  // namespace trevik
