#pragma once

#include <QColor>
#include <QHeaderView>

namespace trevik {

// A list header painted in one background colour with every column title centred on one line
// in one text colour.
class CCustomHeaderCtrl : public QHeaderView {
  Q_OBJECT

 public:
  static inline const QColor kDefaultBackground{22, 160, 57};
  static inline const QColor kDefaultText{255, 255, 255};

  explicit CCustomHeaderCtrl(QWidget* parent = nullptr);

  void SetColours(const QColor& background, const QColor& text);
  const QColor& background() const { return background_; }
  const QColor& text_colour() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;

 private:
  QColor background_ = kDefaultBackground;
  QColor text_ = kDefaultText;
};

}  // namespace trevik
