/*
 * Draws the closed-trade equity as a step curve over exit time, with a marker at each set's exit,
 * into any QPainter, and writes that drawing to a PNG or an SVG of fixed size. PaintEquityPicture
 * turns the trades into timed points with EquityOverTime, and PlotFor fits value and time axes to
 * them. DrawGrid then lays down gridlines, labels, the dashed zero line and the border, and the
 * curve and DrawMarker's shapes go on top. Both writers go through Paint, which opens a painter on
 * the device, draws, and reports whether begin and end succeeded.
 */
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

#include "apps/report/chart_scales.h"

namespace trevik {

namespace {

// The margins hold the labels. The left one holds right-aligned money labels in its first 82
// pixels. The bottom one holds time labels 6 pixels below the frame and the caption 24 to 44
// pixels below it.
constexpr double kLeftMargin = 90.0;
constexpr double kRightMargin = 30.0;
constexpr double kTopMargin = 50.0;
constexpr double kBottomMargin = 60.0;
constexpr double kMarkerSize = 6.0;
constexpr int kSvgDotsPerInch = 90;

const QColor kWinColor(0xd0, 0x20, 0x20);
const QColor kLossColor(0x20, 0x40, 0xc0);
const QColor kFlatColor(0x80, 0x80, 0x80);
const QColor kCurveColor(0x20, 0x20, 0x20);
const QColor kGridColor(0xdd, 0xdd, 0xdd);

constexpr int kValueIntervals = 6;
constexpr int kTimeTicks = 9;

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// The plot rectangle and its axes for the sets' equity over time.
struct EquityPlot {
  PlotFrame frame;
  ValueAxis values;
  std::vector<TimeTick> times;
};

// Maps the points' time span onto the frame's width and the rounded value axis onto its height.
// Without points, first and last are both 0 and no time ticks are made.
EquityPlot PlotFor(QSize size, std::span<const TimedValue> equity) {
  // Starting both at 0 keeps 0 inside the span handed to RoundValueAxis even when every value lies
  // on one side. For example, values 40 and 90 give the span 0 to 90.
  double low = 0.0;
  double high = 0.0;
  for (const TimedValue& point : equity) {
    low = std::min(low, point.value);
    high = std::max(high, point.value);
  }
  EquityPlot plot;
  plot.values = RoundValueAxis(low, high, kValueIntervals);
  const std::int64_t first = equity.empty() ? 0 : equity.front().seconds;
  const std::int64_t last = equity.empty() ? 0 : equity.back().seconds;
  plot.frame = PlotFrame{kLeftMargin,
                         kTopMargin,
                         size.width() - kLeftMargin - kRightMargin,
                         size.height() - kTopMargin - kBottomMargin,
                         first,
                         last,
                         plot.values.Low(),
                         plot.values.High()};
  if (!equity.empty()) {
    plot.times = TimeAxisTicks(first, last, kTimeTicks);
  }
  return plot;
}

// The pen changes twice per tick because the gridline is light grey and its label is black. The
// zero line and border come after the ticks so they are drawn over the gridlines.
void DrawGrid(QPainter& painter, const EquityPlot& plot) {
  const PlotFrame& frame = plot.frame;
  const QRectF area(frame.left, frame.top, frame.width, frame.height);
  painter.setFont(QFont(QStringLiteral("Sans"), 9));
  for (double value : plot.values.ticks) {
    const double y = frame.Y(value);
    painter.setPen(QPen(kGridColor, 1.0));
    painter.drawLine(QPointF(frame.left, y), QPointF(frame.Right(), y));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0.0, y - 8.0, kLeftMargin - 8.0, 16.0),
                     Qt::AlignRight | Qt::AlignVCenter, Text(MoneyText(value)));
  }
  for (const TimeTick& tick : plot.times) {
    const double x = frame.X(tick.seconds);
    painter.setPen(QPen(kGridColor, 1.0));
    painter.drawLine(QPointF(x, frame.top), QPointF(x, frame.Bottom()));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(x - 60.0, frame.Bottom() + 6.0, 120.0, 16.0),
                     Qt::AlignHCenter | Qt::AlignTop, Text(tick.label));
  }
  painter.setPen(QPen(Qt::black, 1.0, Qt::DashLine));
  painter.drawLine(QPointF(frame.left, frame.Y(0.0)), QPointF(frame.Right(), frame.Y(0.0)));
  painter.setPen(QPen(Qt::black, 1.0));
  painter.drawRect(area);
  painter.drawText(QRectF(frame.left, frame.Bottom() + 24.0, frame.width, 20.0),
                   Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("exit time of the set"));
}

// A win is a triangle with its apex up, a loss one with its apex down. A profit of exactly 0
// leaves the shape empty and draws a circle of radius 3.6 (0.6 × 6) instead. The outline is the
// fill colour darkened.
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
  // The brush stays set on the painter after the marker. The curve is drawn before any marker,
  // under its own NoBrush.
  painter.setBrush(color);
  if (shape.isEmpty()) {
    painter.drawEllipse(at, kMarkerSize * 0.6, kMarkerSize * 0.6);
  } else {
    painter.drawPolygon(shape);
  }
}

// Returns false when the painter cannot start on the device, otherwise whatever end() reports.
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
  // Filling the whole rectangle gives the PNG an opaque white background, since a fresh QImage's
  // pixels are not initialised.
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  painter.setPen(Qt::black);
  painter.setFont(QFont(QStringLiteral("Sans"), 12, QFont::Bold));
  painter.drawText(QRectF(0.0, 8.0, size.width(), 30.0), Qt::AlignHCenter | Qt::AlignVCenter,
                   Text(picture.title));
  // Empty without trades, otherwise one point more than there are trades, the first at equity 0.
  const std::vector<TimedValue> equity = EquityOverTime(picture.trades);
  const EquityPlot plot = PlotFor(size, equity);
  DrawGrid(painter, plot);
  // Since EquityOverTime returns either nothing or at least two points, this branch is taken
  // exactly when there are no trades. The grid and axes are still drawn.
  if (equity.size() < 2) {
    painter.drawText(QRectF(plot.frame.left, plot.frame.top, plot.frame.width, plot.frame.height),
                     Qt::AlignCenter, QStringLiteral("no closed sets"));
    return;
  }
  // The equity holds until the next exit, then steps.
  QPolygonF line;
  // Points (t0, 0), (t1, 50), (t2, 20) become (x0, 0), (x1, 0), (x1, 50), (x2, 50), (x2, 20): a
  // flat run, then a vertical jump at each exit.
  for (std::size_t i = 0; i < equity.size(); ++i) {
    const double x = plot.frame.X(equity[i].seconds);
    if (i > 0) {
      line << QPointF(x, plot.frame.Y(equity[i - 1].value));
    }
    line << QPointF(x, plot.frame.Y(equity[i].value));
  }
  painter.setPen(QPen(kCurveColor, 2.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(line);
  // Trade i's marker sits at equity[i + 1], the point made at its exit, with the equity after its
  // profit. This indexing relies on the equity having trades.size() + 1 points.
  for (std::size_t i = 0; i < picture.trades.size(); ++i) {
    DrawMarker(painter,
               QPointF(plot.frame.X(equity[i + 1].seconds), plot.frame.Y(equity[i + 1].value)),
               picture.trades[i].profit);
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
  // A view box equal to the pixel size makes one drawing unit one SVG user unit, so the same
  // coordinates serve both outputs.
  generator.setViewBox(QRect(QPoint(0, 0), kEquityPictureSize));
  // The size is written in millimetres; readers turn them back into pixels at 90 dots per inch.
  generator.setResolution(kSvgDotsPerInch);
  generator.setTitle(QString::fromStdString(picture.title));
  // The generator is a paint device, so Paint's begin and end results are the only failure this
  // function sees.
  if (!Paint(generator, kEquityPictureSize, picture)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace trevik
