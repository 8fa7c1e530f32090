// Drawing the heat map with Qt's painter into an image, without a display.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include "apps/sweep/heat_map.h"

namespace trevik {

bool WriteHeatMapPng(const HeatMap& map, const std::filesystem::path& file, std::string& error) {
  // Fixed pixel layout: cells of 110 by 44, a 150-wide left band for row labels, a 90-high top
  // band for title, column key and values, a margin, and 30 more pixels at the bottom for the
  // legend. For example, 4 columns by 3 rows give 150 + 440 + 30 = 620 by 90 + 132 + 30 + 30 =
  // 282.
  constexpr int kCellWidth = 110;
  constexpr int kCellHeight = 44;
  constexpr int kLeft = 150;
  constexpr int kTop = 90;
  constexpr int kMargin = 30;
  const int columns = static_cast<int>(map.column_values.size());
  const int rows = static_cast<int>(map.row_values.size());
  const int width = kLeft + columns * kCellWidth + kMargin;
  const int height = kTop + rows * kCellHeight + kMargin + 30;
  QImage image(width, height, QImage::Format_RGB32);
  // Format_RGB32 has no alpha, so the white fill is the background wherever nothing is drawn.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = painter.font();
  font.setPixelSize(15);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The title is bold at 15 px; every later label uses plain 13 px.
  painter.drawText(QRect(10, 8, width - 20, 26), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(map.title));
  font.setBold(false);
  font.setPixelSize(13);
  painter.setFont(font);
  // The first key across the top, the second down the left side.
  painter.drawText(QRect(kLeft, 38, columns * kCellWidth, 22), Qt::AlignCenter,
                   QString::fromStdString(map.column_key));
  // The row key sits in the left band just above the first row.
  painter.drawText(QRect(10, kTop - 26, kLeft - 20, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(map.row_key));
  for (int c = 0; c < columns; ++c) {
    painter.drawText(QRect(kLeft + c * kCellWidth, 62, kCellWidth, 24), Qt::AlignCenter,
                     QString::number(map.column_values[static_cast<std::size_t>(c)]));
  }
  for (int r = 0; r < rows; ++r) {
    painter.drawText(QRect(10, kTop + r * kCellHeight, kLeft - 20, kCellHeight),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(map.row_values[static_cast<std::size_t>(r)]));
    for (int c = 0; c < columns; ++c) {
      // Cells are read row by row as BuildHeatMap stored them: row r, column c is at r * columns +
      // c.
      const HeatCell& cell = map.cells[static_cast<std::size_t>(r) * map.column_values.size() +
                                       static_cast<std::size_t>(c)];
      const Rgb colour = HeatColour(map, cell);
      const QRect box(kLeft + c * kCellWidth, kTop + r * kCellHeight, kCellWidth, kCellHeight);
      painter.fillRect(box, QColor(colour.red, colour.green, colour.blue));
      // A white outline separates neighbouring cells; the pen goes back to black for the cell's
      // text.
      painter.setPen(QColor(255, 255, 255));
      painter.drawRect(box);
      painter.setPen(Qt::black);
      // A cell without a combination shows "-"; a failed cell shows the "failed" text the map gave
      // it.
      painter.drawText(box, Qt::AlignCenter,
                       QString::fromStdString(cell.present ? cell.text : std::string("-")));
    }
  }
  painter.setPen(QColor(90, 90, 90));
  // The legend wording changes for drawdown, where green means the smallest value.
  painter.drawText(QRect(10, height - 32, width - 20, 24), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(
                       map.metric == RankMetric::kMaxDrawdown
                           ? std::string("green: smallest drawdown, red: largest, grey: failed")
                           : std::string("green: best, red: worst, grey: failed or not run")));
  // The painter is ended before saving so that all drawing is in the image.
  painter.end();
  if (!image.save(QString::fromStdString(file.string()), "PNG")) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace trevik
