/*
 * Paints a push button by hand. The look comes from the style provider if one is set, otherwise
 * from the colours set with SetColours. Either way, an empty style text falls back to the button's
 * own text, and setting either one repaints the button.
 */
#include "ui/common/owner_drawn_button.h"

#include <QPainter>

namespace trevik {

OwnerDrawnButton::OwnerDrawnButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), fixed_{QColor(242, 242, 242), Qt::black, QString()} {
  setFocusPolicy(Qt::NoFocus);
}

void OwnerDrawnButton::SetColours(const QColor& fill, const QColor& text_colour) {
  fixed_.fill = fill;
  fixed_.text_colour = text_colour;
  update();
}

void OwnerDrawnButton::SetStyleProvider(std::function<ButtonStyle()> provider) {
  provider_ = std::move(provider);
  update();
}

ButtonStyle OwnerDrawnButton::CurrentStyle() const {
  // When a provider is set, it wins over the fixed colours and is asked on every call, so each
  // paint reads its state fresh.
  ButtonStyle style = provider_ ? provider_() : fixed_;
  if (style.text.isEmpty()) {
    style.text = text();
  }
  return style;
}

void OwnerDrawnButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = rect();
  const QRect inner = area.adjusted(0, 0, -1, -1);
  if (isDown()) {
    // Pressed: only the palette's button fill and a sunken edge, grey top-left and white
    // bottom-right. No text is drawn and no style is asked for.
    painter.fillRect(area, palette().button());
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
  } else {
    const ButtonStyle style = CurrentStyle();
    painter.fillRect(area, style.fill);
    // Disabled keeps the fill and only greys the text.
    painter.setPen(isEnabled() ? style.text_colour : QColor(160, 160, 160));
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, style.text);
    // Outer frame: white top-left, black bottom-right; raised edge inside it.
    painter.setPen(Qt::white);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(Qt::black);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
    const QRect edge = inner.adjusted(1, 1, -1, -1);
    painter.setPen(QColor(227, 227, 227));
    painter.drawLine(edge.topLeft(), edge.topRight());
    painter.drawLine(edge.topLeft(), edge.bottomLeft());
    painter.setPen(QColor(105, 105, 105));
    painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    painter.drawLine(edge.topRight(), edge.bottomRight());
  }
  // The hook runs after both the pressed and the normal paint.
  if (paint_hook_) {
    paint_hook_();
  }
}

}  // namespace trevik
