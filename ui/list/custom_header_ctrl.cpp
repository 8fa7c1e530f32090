#include "ui/list/custom_header_ctrl.h"

#include <QPainter>

namespace trevik {

CCustomHeaderCtrl::CCustomHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(false);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
}

void CCustomHeaderCtrl::SetColours(const QColor& background, const QColor& text) {
  background_ = background;
  text_ = text;
  viewport()->update();
}

void CCustomHeaderCtrl::paintEvent(QPaintEvent* event) {
  // The whole area first, so the part right of the last column has the same colour.
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), background_);
  painter.end();
  QHeaderView::paintEvent(event);
}

void CCustomHeaderCtrl::paintSection(QPainter* painter, const QRect& rect,
                                     int logical_index) const {
  if (!rect.isValid()) {
    return;
  }
  painter->save();
  painter->fillRect(rect, background_);
  painter->setPen(background_.darker(130));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  painter->setPen(text_);
  const QString title =
      model() != nullptr ? model()->headerData(logical_index, orientation()).toString() : QString();
  const QString shown = painter->fontMetrics().elidedText(title, Qt::ElideRight, rect.width() - 2);
  painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
  painter->restore();
}

}  // namespace trevik
