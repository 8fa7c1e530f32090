/*
 * Supplies an item delegate for the status list that draws an 18-pixel direction picture in any
 * cell carrying an integer under kTrendPictureRole. The picture is rebuilt on each paint from the
 * sign of that value. Cells without the role paint as usual.
 */
#include "ui/main_window/trend_picture.h"

#include <QPainter>
#include <QPixmap>

namespace trevik {
namespace {

constexpr int kTrendPictureSize = 18;

// The 18 x 18 trend picture: a red triangle up, a dark-blue triangle down, a green bar.
QPixmap TrendPicture(std::int32_t direction) {
  QPixmap picture(kTrendPictureSize, kTrendPictureSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (direction > 0) {
    painter.setBrush(QColor(230, 20, 20));
    painter.drawPolygon(QPolygon({QPoint(9, 2), QPoint(16, 15), QPoint(2, 15)}));
  } else if (direction < 0) {
    painter.setBrush(QColor(10, 40, 140));
    painter.drawPolygon(QPolygon({QPoint(2, 3), QPoint(16, 3), QPoint(9, 16)}));
  } else {
    painter.setBrush(QColor(20, 160, 60));
    painter.drawRect(2, 7, 14, 4);
  }
  return picture;
}

// Column 2 of the status row shows the picture centred instead of text.
class TrendPictureDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Painting the base first keeps the cell's background and selection, and the picture then goes
    // on top of them.
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant value = index.data(kTrendPictureRole);
    if (!value.isValid()) {
      return;
    }
    const QPixmap picture = TrendPicture(value.toInt());
    // The picture is offset from the cell centre by half its size, plus one. For a cell spanning x
    // 0 to 39, center().x() is 19 and the picture starts at 11.
    const QPoint corner(option.rect.center().x() - kTrendPictureSize / 2 + 1,
                        option.rect.center().y() - kTrendPictureSize / 2 + 1);
    painter->drawPixmap(corner, picture);
  }
};

}  // namespace

QStyledItemDelegate* NewTrendPictureDelegate(QObject* parent) {
  return new TrendPictureDelegate(parent);
}

}  // namespace trevik
