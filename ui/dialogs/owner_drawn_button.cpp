/*
 * Paints the whole push button by hand: a fill in the stored colour, then a bevel chosen by
 * isDown(), then the caption. None of the style's own button drawing is used.
 */
#include "ui/dialogs/owner_drawn_button.h"

#include <QPainter>

namespace trevik {

COwnerDrawnButton::COwnerDrawnButton(const QString& caption, const QColor& fill, QWidget* parent)
    : QPushButton(caption, parent), fill_(fill) {}

void COwnerDrawnButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Shrunk by one pixel so that lines drawn on the right and bottom edges fall inside the widget.
  const QRect area = rect().adjusted(0, 0, -1, -1);
  const bool pressed = isDown();
  // A disabled button gets a paler fill, while its frame and caption are drawn the same way.
  painter.fillRect(rect(), isEnabled() ? fill_ : fill_.lighter(160));
  if (pressed) {
    // Sunken: dark on the top and left, light on the bottom and right.
    painter.setPen(QColor(Qt::black));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(QColor(Qt::gray));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
  } else {
    painter.setPen(QColor(Qt::white));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(QColor(Qt::black));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    // The raised edge inside the frame.
    const QRect inner = area.adjusted(1, 1, -1, -1);
    painter.setPen(fill_.lighter(150));
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(fill_.darker(150));
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
  }
  // The caption is drawn last, over the frame, on the full rect, and it does not shift while
  // pressed.
  painter.setPen(QColor(Qt::white));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace trevik
