/*
 * Draws a progress bar with its percentage, and optional text, centred over it. It repaints only
 * when the filled pixel width or the widget's width changes. SetRange, SetPos and SetWindowText
 * update the state and call RequestRepaint, which records what was painted. paintEvent draws the
 * whole area through an off-screen pixmap.
 */
#include "launcher/window/text_progress_ctrl.h"

#include <QPainter>
#include <QPixmap>

namespace trevik {

CTextProgressCtrl::CTextProgressCtrl(QWidget* parent) : QWidget(parent) {
  // paintEvent fills every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  painted_width_ = -1;
  RequestRepaint();
}

int CTextProgressCtrl::FilledWidth() const {
  if (maximum_ <= minimum_) {
    return 0;
  }
  // Computed in long long so that position times width cannot overflow int. With range 0..100,
  // width 200 and position 50, the result is 100 pixels.
  const long long filled = static_cast<long long>(position_ - minimum_) * width() /
                           (static_cast<long long>(maximum_) - minimum_);
  return static_cast<int>(filled < 0 ? 0 : filled);
}

int CTextProgressCtrl::SetPos(int position) {
  const int previous = position_;
  // A position above the maximum wraps back to the minimum.
  position_ = position > maximum_ ? minimum_ : position;
  // A step that leaves the filled pixel width and the widget width unchanged is not repainted.
  if (FilledWidth() != painted_width_ || width() != painted_client_width_) {
    RequestRepaint();
  }
  return previous;
}

void CTextProgressCtrl::SetWindowText(const QString& text) {
  if (text == text_) {
    return;
  }
  text_ = text;
  RequestRepaint();
}

QString CTextProgressCtrl::BarText() const {
  const int percent = maximum_ > minimum_
                          ? static_cast<int>(static_cast<long long>(position_ - minimum_) * 100 /
                                             (static_cast<long long>(maximum_) - minimum_))
                          : 0;
  const QString number = QString::asprintf("%d%%", percent);
  return text_.isEmpty() ? number : text_ + "  " + number;
}

void CTextProgressCtrl::RequestRepaint() {
  painted_width_ = FilledWidth();
  painted_client_width_ = width();
  ++repaint_requests_;
  update();
}

void CTextProgressCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Forces the next SetPos to repaint, since the stored width no longer fits the new size.
  painted_width_ = -1;
}

void CTextProgressCtrl::paintEvent(QPaintEvent*) {
  const QRect area = rect();
  const int filled = FilledWidth();
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor window = palette().color(QPalette::Base);
  QPixmap buffer(area.size() * devicePixelRatioF());
  buffer.setDevicePixelRatio(devicePixelRatioF());
  {
    QPainter painter(&buffer);
    const QRect done(0, 0, filled, area.height());
    const QRect rest(filled, 0, area.width() - filled, area.height());
    painter.fillRect(done, highlight);
    painter.fillRect(rest, window);
    painter.setFont(font());
    const QString text = BarText();
    // The text is drawn twice, each time clipped to one part and in the colour opposite to that
    // part, so it stays readable where the bar's edge crosses it.
    painter.setClipRect(done);
    painter.setPen(window);
    painter.drawText(area, Qt::AlignCenter, text);
    painter.setClipRect(rest);
    painter.setPen(highlight);
    painter.drawText(area, Qt::AlignCenter, text);
  }
  QPainter(this).drawPixmap(0, 0, buffer);
}

}  // namespace trevik
