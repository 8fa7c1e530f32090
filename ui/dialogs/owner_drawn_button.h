#pragma once

#include <QColor>
#include <QPushButton>

namespace trevik {

// A flat button filled with one colour, its caption white and centred on one line, framed
// white on the top and left and black on the bottom and right with a raised edge; while
// pressed only a sunken edge is drawn.
class COwnerDrawnButton : public QPushButton {
  Q_OBJECT

 public:
  COwnerDrawnButton(const QString& caption, const QColor& fill, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};

}  // namespace trevik
