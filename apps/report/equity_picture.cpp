#include "apps/report/equity_picture.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace trevik {

namespace {

constexpr double kLeftMargin = 90.0;
constexpr double kRightMargin = 30.0;
constexpr double kTopMargin = 50.0;
constexpr double kBottomMargin = 50.0;
constexpr int kValueGridLines = 5;
constexpr double kMarkerSize = 6.0;
constexpr int kSvgDotsPerInch = 90;

const QColor kWinColor(0xd0, 0x20, 0x20);
const QColor kLossColor(0x20, 0x40, 0xc0);
const QColor kFlatColor(0x80, 0x80, 0x80);
const QColor kCurveColor(0x20, 0x20, 0x20);
const QColor kGridColor(0xdd, 0xdd, 0xdd);

// Maps set numbers and dollars into the plot rectangle.
struct PlotScale {
  QRectF area;
  double low;
  double high;
  int points;

  double X(int index) const {
    if (points <= 1) {
      return area.left();
    }
    return area.left() + area.width() * index / (points - 1);
  }
  double Y(double value) const {
    return area.bottom() - area.height() * (value - low) / (high - low);
  }
};

PlotScale ScaleFor(QSize size, std::span<const double> curve) {
  double low = 0.0;
  double high = 0.0;
  for (double value : curve) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  const double span = high - low;
  const double pad = span > 0.0 ? span * 0.05 : 1.0;
  const QRectF area(kLeftMargin, kTopMargin, size.width() - kLeftMargin - kRightMargin,
                    size.height() - kTopMargin - kBottomMargin);
  return PlotScale{area, low - pad, high + pad, static_cast<int>(curve.size())};
}

void DrawGrid(QPainter& painter, const PlotScale& scale) {
  painter.setFont(QFont(QStringLiteral("Sans"), 9));
  for (int i = 0; i <= kValueGridLines; ++i) {
    const double value = scale.low + (scale.high - scale.low) * i / kValueGridLines;
    const double y = scale.Y(value);
    painter.setPen(QPen(kGridColor, 1.0));
    painter.drawLine(QPointF(scale.area.left(), y), QPointF(scale.area.right(), y));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0.0, y - 8.0, kLeftMargin - 8.0, 16.0),
                     Qt::AlignRight | Qt::AlignVCenter,
                     (value < 0.0 ? QStringLiteral("-$%1") : QStringLiteral("$%1"))
                         .arg(std::fabs(value), 0, 'f', 2));
  }
  painter.setPen(QPen(Qt::black, 1.0, Qt::DashLine));
  painter.drawLine(QPointF(scale.area.left(), scale.Y(0.0)),
                   QPointF(scale.area.right(), scale.Y(0.0)));
  painter.setPen(QPen(Qt::black, 1.0));
  painter.drawRect(scale.area);
  const int sets = scale.points - 1;
  painter.drawText(QRectF(scale.area.left(), scale.area.bottom() + 6.0, scale.area.width(), 20.0),
                   Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("closed sets (%1), in the order they closed").arg(sets));
}

void DrawMarker(QPainter& painter, QPointF at, double profit) {
  QPolygonF shape;
  QColor color = kFlatColor;
  if (profit > 0.0) {
    color = kWinColor;
    shape << QPointF(at.x(), at.y() - kMarkerSize)
          << QPointF(at.x() - kMarkerSize, at.y() + kMarkerSize)
          << QPointF(at.x() + kMarkerSize, at.y() + kMarkerSize);
  } else if (profit < 0.0) {
    color = kLossColor;
    shape << QPointF(at.x(), at.y() + kMarkerSize)
          << QPointF(at.x() - kMarkerSize, at.y() - kMarkerSize)
          << QPointF(at.x() + kMarkerSize, at.y() - kMarkerSize);
  }
  painter.setPen(QPen(color.darker(130), 1.0));
  painter.setBrush(color);
  if (shape.isEmpty()) {
    painter.drawEllipse(at, kMarkerSize * 0.6, kMarkerSize * 0.6);
  } else {
    painter.drawPolygon(shape);
  }
}

bool Paint(QPaintDevice& device, QSize size, const EquityPicture& picture) {
  QPainter painter;
  if (!painter.begin(&device)) {
    return false;
  }
  PaintEquityPicture(painter, size, picture);
  return painter.end();
}

}  // namespace

void PaintEquityPicture(QPainter& painter, QSize size, const EquityPicture& picture) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  painter.setPen(Qt::black);
  painter.setFont(QFont(QStringLiteral("Sans"), 12, QFont::Bold));
  painter.drawText(QRectF(0.0, 8.0, size.width(), 30.0), Qt::AlignHCenter | Qt::AlignVCenter,
                   QString::fromStdString(picture.title));
  const std::span<const double> curve = picture.curve;
  const PlotScale scale = ScaleFor(size, curve);
  DrawGrid(painter, scale);
  if (curve.size() < 2) {
    painter.drawText(scale.area, Qt::AlignCenter, QStringLiteral("no closed sets"));
    return;
  }
  QPolygonF line;
  for (std::size_t i = 0; i < curve.size(); ++i) {
    line << QPointF(scale.X(static_cast<int>(i)), scale.Y(curve[i]));
  }
  painter.setPen(QPen(kCurveColor, 2.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(line);
  const std::size_t marked = std::min(picture.trades.size(), curve.size() - 1);
  for (std::size_t i = 0; i < marked; ++i) {
    DrawMarker(painter, line[static_cast<qsizetype>(i + 1)], picture.trades[i].profit);
  }
}

bool WriteEquityPng(const std::filesystem::path& file, const EquityPicture& picture,
                    std::string& error) {
  QImage image(kEquityPictureSize, QImage::Format_ARGB32);
  if (!Paint(image, kEquityPictureSize, picture) ||
      !image.save(QString::fromStdString(file.string()), "PNG")) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

bool WriteEquitySvg(const std::filesystem::path& file, const EquityPicture& picture,
                    std::string& error) {
  QSvgGenerator generator;
  generator.setFileName(QString::fromStdString(file.string()));
  generator.setSize(kEquityPictureSize);
  generator.setViewBox(QRect(QPoint(0, 0), kEquityPictureSize));
  // The size is written in millimetres; readers turn them back into pixels at 90 dots per inch.
  generator.setResolution(kSvgDotsPerInch);
  generator.setTitle(QString::fromStdString(picture.title));
  if (!Paint(generator, kEquityPictureSize, picture)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace trevik
