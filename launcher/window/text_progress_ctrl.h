#pragma once

#include <QString>
#include <QWidget>

namespace trevik {

// A percentage bar that paints itself: the filled part in the highlight colour, the rest in
// the window colour, and a centred text ("%d%%", or the bar's own text followed by
// "  %d%%") drawn in the window colour over the filled part and in the highlight colour
// over the empty part. It repaints only when the filled width in pixels changes, when its
// text changes, or after a resize.
class CTextProgressCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CTextProgressCtrl(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  // A position above the maximum shows the bar empty. Returns the previous position.
  int SetPos(int position);
  int GetPos() const { return position_; }
  void SetWindowText(const QString& text);
  QString WindowText() const { return text_; }

  // The filled width for the current position and width.
  int FilledWidth() const;
  // The text drawn in the middle.
  QString BarText() const;
  // Repaints asked for so far.
  int repaint_requests() const { return repaint_requests_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RequestRepaint();

  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  int painted_width_ = -1;         // filled width of the last repaint; -1 forces the next one
  int painted_client_width_ = -1;  // client width of the last repaint
  QString text_;
  int repaint_requests_ = 0;
};

}  // namespace trevik
