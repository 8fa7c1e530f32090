/*
 * Renders the built-in SVG resource into transparent square pixmaps at seven sizes and collects
 * them in one icon. A resource that cannot be read yields an empty icon.
 */
#include "ui/common/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace trevik {

QIcon ProgramIcon() {
  QSvgRenderer renderer(QStringLiteral(":/trevik/trevik.svg"));
  QIcon icon;
  if (!renderer.isValid()) {
    return icon;
  }
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace trevik
