#pragma once

// One pane of the chart view: a chart with its lines (and candles), its name and legend laid
// over the top of the plot so the plot keeps the pane's whole height, prices on the right on
// round values of the tick grid, and times below where the pane shows them.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "ui/chart/chart_axis_labels.h"
#include "ui/chart/chart_decimation.h"
#include "ui/chart/chart_snapshot.h"

class QChart;
class QChartView;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QWidget;
class QXYSeries;

namespace trevik {

class CandleItem;

// The low and high of the values seen.
class ValueSpan {
 public:
  void Add(double value);
  bool Empty() const { return low_ > high_; }
  double low() const { return low_; }
  double high() const { return high_; }
  // The axis range: the values with a margin; [0, 1] when nothing was seen.
  std::pair<double, double> Range() const;

 private:
  double low_ = 1e300;
  double high_ = -1e300;
};

// How a pane writes the values of its vertical axis.
enum class PaneValues { kPrices, kIndicator };

class ChartPane {
 public:
  ChartPane(const QString& name, bool with_candles, bool with_times, PaneValues values,
            QWidget* parent);
  ~ChartPane();
  ChartPane(const ChartPane&) = delete;
  ChartPane& operator=(const ChartPane&) = delete;

  QLineSeries* AddLine(const QString& name, const QColor& color, Qt::PenStyle style);
  QScatterSeries* AddMarkers(const QString& name, const QColor& color, bool triangle);
  // Attaches every series to the pane's axes (after they were all added).
  void AttachAxes();

  // Chooses the candles shown and how many share a pixel column of the plot area.
  void SetRange(CandleRange shown);
  CandleRange range() const { return range_; }
  int per_column() const { return per_column_; }
  std::vector<LinePoint>& scratch() { return scratch_; }

  // The points of `value` over the shown candles, thinned to the plot's pixel columns.
  template <typename Value>
  QList<QPointF> PointsOf(const SnapshotSeries& series, Value value, ValueSpan& span) {
    DecimatedLine(series, range_, per_column_, value, scratch_);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(scratch_.size()));
    for (const LinePoint& point : scratch_) {
      points.append(QPointF(point.x, point.y));
      span.Add(point.y);
    }
    return points;
  }

  // Hands the new points to the series, the range [low, high] to the value axis and labels
  // both axes. Every change of an axis range recomputes the drawing of every series on it, so
  // when a range changes the series are emptied first and filled last: each series is laid
  // out once a refresh.
  using Loads = std::vector<std::pair<QXYSeries*, QList<QPointF>>>;
  void Load(Loads& loads, std::pair<double, double> values, const SnapshotSeries& series,
            const ChartSnapshot& snapshot);
  // Draws the candles of `series` over the shown range.
  void ShowCandles(const SnapshotSeries& series);

  // The name over the plot (it changes rarely: a new text lays the overlay out again).
  void SetName(const QString& name);
  void SetShade(const QColor& shade);

  QChart* chart() const { return chart_; }
  QChartView* view() const { return view_; }
  QRectF plot_area() const;
  // Where a value at a candle is drawn, in the chart's coordinates.
  QPointF PositionOf(double candle, double value) const;
  // The axis labels shown whole (inside the chart, off the plot), the value labels whose
  // values lie within the plot, and the labels chosen.
  QStringList DrawnValueLabels() const;
  QStringList ValueLabelsInPlot() const;
  QStringList DrawnTimeLabels() const;
  const std::vector<AxisLabel>& value_labels() const { return value_labels_; }
  const std::vector<AxisLabel>& time_labels() const { return time_labels_; }

 private:
  void WriteOverlay();
  void PlaceOverlay();
  void PlaceAxisLabels();
  QStringList DrawnTexts(const std::vector<QGraphicsSimpleTextItem*>& items) const;

  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QValueAxis* x_ = nullptr;
  QValueAxis* y_ = nullptr;
  std::vector<QGraphicsSimpleTextItem*> value_items_;
  std::vector<QGraphicsSimpleTextItem*> time_items_;
  CandleItem* candles_ = nullptr;
  QGraphicsRectItem* overlay_card_ = nullptr;
  QGraphicsTextItem* overlay_ = nullptr;
  QString name_;
  bool with_times_;
  PaneValues values_;
  CandleRange range_{0, 0};
  int per_column_ = 1;
  std::vector<LinePoint> scratch_;
  std::vector<AxisLabel> value_labels_;
  std::vector<AxisLabel> time_labels_;
  std::vector<AxisLabel> wanted_;
};

}  // namespace trevik
