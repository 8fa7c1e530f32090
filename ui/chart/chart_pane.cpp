/*
 * Shows one pane of the chart in a Qt chart view. Candles are painted by a single CandleItem,
 * while lines and markers are Qt series added through AddLine and AddMarkers, followed by
 * AttachAxes. The x axis counts candle indices and the y axis carries prices or indicator values.
 * The axes' own labels stay hidden; the pane makes its own text items and places them in a right
 * margin sized to the widest value label and a bottom row for times. Each refresh calls SetRange
 * before Load and ShowCandles, because both read the range it stores. The plotAreaChanged
 * connection repositions the candles, the name overlay and the labels whenever the layout moves
 * the plot.
 */
#include "ui/chart/chart_pane.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QSet>
#include <QTextDocument>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace trevik {

namespace {

// Candles that close above their open use this colour, those that close below use the next one,
// and unchanged candles use the third.
const QColor kRisingCandle(0xd8, 0x2a, 0x2a);
const QColor kFallingCandle(0x1f, 0x4f, 0xc8);
const QColor kFlatCandle(0x10, 0x10, 0x10);
constexpr double kMarkerSize = 13.0;

QFont AxisFont() {
  return QFont(QStringLiteral("Sans"), 7);
}

constexpr double kLabelPadding = 4.0;
constexpr int kTimeRowHeight = 13;

// Reuses or makes text items for `labels`: one per label, in the axis font, over the chart.
void FillLabelItems(QChart& chart, const std::vector<AxisLabel>& labels,
                    std::vector<QGraphicsSimpleTextItem*>& items) {
  // Items are only added, never deleted; the chart owns them as their parent item.
  while (items.size() < labels.size()) {
    auto* item = new QGraphicsSimpleTextItem(&chart);
    item->setFont(AxisFont());
    item->setZValue(80.0);
    items.push_back(item);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i < labels.size()) {
      const QString text = QString::fromStdString(labels[i].text);
      // Only changed texts are set, so a refresh with the same labels leaves the items untouched.
      if (items[i]->text() != text) {
        items[i]->setText(text);
      }
    } else {
      // Extra items are hidden here; items that have a label get their visibility from
      // PlaceAxisLabels.
      items[i]->setVisible(false);
    }
  }
}

}  // namespace

void ValueSpan::Add(double value) {
  low_ = std::min(low_, value);
  high_ = std::max(high_, value);
}

std::pair<double, double> ValueSpan::Range() const {
  // Returns a fixed 0 to 1 range while nothing has been added.
  if (Empty()) {
    return {0.0, 1.0};
  }
  // 6% margin on each side of a real span; a flat span gets 1% of its value, at least 1. For
  // example, 200 and 200 give 198 to 202, and 0 and 0 give -1 to 1.
  const double margin =
      high_ > low_ ? (high_ - low_) * 0.06 : std::max(1.0, std::fabs(high_) * 0.01);
  return {low_ - margin, high_ + margin};
}

// The candles of a pane, painted straight into the chart's plot area under its lines. One item
// draws them all: a candlestick series makes a drawing object per candle, which at 721 candles
// takes longer than the refresh interval (see the chart view benchmark).
class CandleItem final : public QGraphicsItem {
 public:
  // Keeps references to the chart and its axes, and maps through their current ranges at paint
  // time, so it must not outlive them.
  CandleItem(QChart& chart, const QValueAxis& x, const QValueAxis& y)
      : QGraphicsItem(&chart), chart_(chart), x_(x), y_(y) {
    setZValue(kCandleZValue);
  }

  void Show(const SnapshotSeries& series, CandleRange range) {
    // Only a pointer is kept: the caller's series must stay alive, and its candles unchanged in
    // count, while this item can paint.
    series_ = &series;
    range_ = range;
    update();
  }
  void PlotAreaChanged() {
    // The bounding rectangle is the plot area, so Qt must be told before that rectangle changes.
    prepareGeometryChange();
    update();
  }

  QRectF boundingRect() const override { return chart_.plotArea(); }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    if (series_ == nullptr || range_.end <= range_.first) {
      return;
    }
    const QRectF area = chart_.plotArea();
    const double x_span = x_.max() - x_.min();
    const double y_span = y_.max() - y_.min();
    // Axes with no width or height give no scale, so nothing is painted.
    if (x_span <= 0.0 || y_span <= 0.0) {
      return;
    }
    const double x_scale = area.width() / x_span;
    const double y_scale = area.height() / y_span;
    const auto px = [&](double x) { return area.left() + (x - x_.min()) * x_scale; };
    const auto py = [&](double y) { return area.bottom() - (y - y_.min()) * y_scale; };
    // Zoomed out so far that candles share pixel columns: each column's candles are drawn as
    // one.
    const int per_column = CandlesPerColumn(range_.end - range_.first, area.width());
    MergedCandles(*series_, range_, per_column, merged_);
    // The body covers 70% of the group's width, at least one pixel: a scale of 2.5 pixels per
    // candle with 3 per column gives 5.25 pixels.
    const double body = std::max(1.0, x_scale * 0.7 * per_column);
    painter->save();
    painter->setClipRect(area);
    for (const MergedCandle& c : merged_) {
      const QColor& color = c.close > c.open   ? kRisingCandle
                            : c.close < c.open ? kFallingCandle
                                               : kFlatCandle;
      const double x = px(c.x);
      painter->setPen(QPen(color, 1.0));
      painter->drawLine(QPointF(x, py(c.high)), QPointF(x, py(c.low)));
      const double top = py(std::max(c.open, c.close));
      // At least one pixel high, so a candle with equal open and close still shows a bar.
      const double height = std::max(1.0, py(std::min(c.open, c.close)) - top);
      painter->fillRect(QRectF(x - body / 2.0, top, body, height), color);
    }
    painter->restore();
  }

 private:
  // Above the grid and axes of the plot area, below the series' lines and markers.
  static constexpr double kCandleZValue = 3.5;

  QChart& chart_;
  const QValueAxis& x_;
  const QValueAxis& y_;
  const SnapshotSeries* series_ = nullptr;
  CandleRange range_{0, 0};
  std::vector<MergedCandle> merged_;
};

ChartPane::ChartPane(const QString& name, bool with_candles, bool with_times, PaneValues values,
                     QWidget* parent)
    : with_times_(with_times), values_(values) {
  chart_ = new QChart();
  // The bottom margin starts at 0; Load later sets the right and bottom margins for the labels.
  chart_->setMargins(QMargins(2, 2, 2, 0));
  chart_->layout()->setContentsMargins(0, 0, 0, 0);
  chart_->setBackgroundRoundness(0.0);
  chart_->setAnimationOptions(QChart::NoAnimation);
  // The name and the legend lie over the top of the plot: the plot keeps the pane's height.
  chart_->legend()->hide();
  // The axes draw the grid; the labels are the pane's own items, in a margin wide enough for
  // the longest of them, so a label is never cut.
  x_ = new QValueAxis(chart_);
  x_->setLabelsVisible(false);
  x_->setGridLineVisible(false);
  x_->setLineVisible(with_times);
  y_ = new QValueAxis(chart_);
  y_->setLabelsVisible(false);
  // Dynamic ticks anchored at 0 put grid lines on multiples of the step, which are the same values
  // StepLabels labels.
  y_->setTickType(QValueAxis::TicksDynamic);
  y_->setTickAnchor(0.0);
  chart_->addAxis(x_, Qt::AlignBottom);
  chart_->addAxis(y_, Qt::AlignRight);
  if (with_candles) {
    candles_ = new CandleItem(*chart_, *x_, *y_);
  }
  overlay_card_ = new QGraphicsRectItem(chart_);
  overlay_card_->setPen(Qt::NoPen);
  overlay_card_->setBrush(QColor(255, 255, 255, 170));
  // Above the label items (z 80), so the name card covers a label it overlaps.
  overlay_card_->setZValue(90.0);
  overlay_ = new QGraphicsTextItem(overlay_card_);
  overlay_->setFont(AxisFont());
  overlay_->document()->setDocumentMargin(0.0);
  SetName(name);
  // The lambda captures `this`; the connection lives on the chart, which the pane creates, and it
  // repositions everything drawn at plot coordinates.
  QObject::connect(chart_, &QChart::plotAreaChanged, chart_, [this](const QRectF&) {
    if (candles_ != nullptr) {
      candles_->PlotAreaChanged();
    }
    PlaceOverlay();
    PlaceAxisLabels();
  });
  view_ = new QChartView(chart_, parent);
  view_->setRenderHint(QPainter::Antialiasing, false);
  view_->setFocusPolicy(Qt::NoFocus);
  view_->setFrameShape(QFrame::NoFrame);
}

ChartPane::~ChartPane() = default;

QLineSeries* ChartPane::AddLine(const QString& name, const QColor& color, Qt::PenStyle style) {
  auto* series = new QLineSeries(chart_);
  series->setName(name);
  series->setPen(QPen(color, 1.0, style));
  chart_->addSeries(series);
  return series;
}

QScatterSeries* ChartPane::AddMarkers(const QString& name, const QColor& color, bool triangle) {
  auto* series = new QScatterSeries(chart_);
  series->setName(name);
  series->setMarkerShape(triangle ? QScatterSeries::MarkerShapeTriangle
                                  : QScatterSeries::MarkerShapeRotatedRectangle);
  series->setMarkerSize(kMarkerSize);
  series->setColor(color);
  series->setBorderColor(Qt::white);
  chart_->addSeries(series);
  return series;
}

void ChartPane::AttachAxes() {
  for (QAbstractSeries* series : chart_->series()) {
    series->attachAxis(x_);
    series->attachAxis(y_);
  }
  WriteOverlay();
}

void ChartPane::SetRange(CandleRange shown) {
  range_ = shown;
  // Computed from the plot width at the time of the call, which is 0 before the first layout,
  // giving 1.
  per_column_ = CandlesPerColumn(shown.end - shown.first, chart_->plotArea().width());
}

void ChartPane::Load(Loads& loads, std::pair<double, double> values, const SnapshotSeries& series,
                     const ChartSnapshot& snapshot) {
  // Each candle sits at its index with half a candle on either side. An empty range such as 10 to
  // 10 still gives a one-candle span, 9.5 to 10.5.
  const double x_low = range_.first - 0.5;
  const double x_high = std::max(range_.first + 1, range_.end) - 0.5;
  const auto [y_low, y_high] = values;
  const bool ranges_change =
      x_->min() != x_low || x_->max() != x_high || y_->min() != y_low || y_->max() != y_high;
  // When an axis moves, every series holding points is cleared first; all loads are then refilled
  // after the labels are computed.
  if (ranges_change) {
    for (auto& load : loads) {
      if (load.first->count() > 0) {
        load.first->clear();
      }
    }
    x_->setRange(x_low, x_high);
    y_->setRange(y_low, y_high);
  }
  const QRectF plot = chart_->plotArea();
  if (values_ == PaneValues::kPrices) {
    PriceAxisLabels(y_low, y_high, plot.height(), snapshot.tick_size, snapshot.price_decimals,
                    snapshot.price_display_code, wanted_);
  } else {
    ValueAxisLabels(y_low, y_high, plot.height(), wanted_);
  }
  // The grid follows the labels' step. With fewer than two labels the previous tick interval
  // stays.
  if (wanted_.size() >= 2) {
    const double step = wanted_[1].value - wanted_[0].value;
    if (y_->tickInterval() != step) {
      y_->setTickInterval(step);
    }
  }
  // After the swap, wanted_ holds the previous labels, so its storage is reused next time.
  value_labels_.swap(wanted_);
  if (with_times_) {
    TimeAxisLabels(series, range_, plot.width(), time_labels_);
  }
  for (auto& load : loads) {
    // Each load pairs a series with the points that replace its contents.
    load.first->replace(load.second);
  }
  FillLabelItems(*chart_, value_labels_, value_items_);
  FillLabelItems(*chart_, time_labels_, time_items_);
  // The margins hold the longest value label and a row of times.
  const QFontMetricsF metrics(AxisFont());
  double widest = 0.0;
  for (const AxisLabel& label : value_labels_) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(label.text)));
  }
  // In steps of 8 pixels, so a label a digit longer does not lay the chart out again.
  const int right = (static_cast<int>(widest + 2.0 * kLabelPadding) + 7) / 8 * 8;
  const QMargins margins(2, 2, right, with_times_ ? kTimeRowHeight : 2);
  if (chart_->margins() != margins) {
    chart_->setMargins(margins);
  }
  PlaceAxisLabels();
}

void ChartPane::PlaceAxisLabels() {
  const QRectF plot = chart_->plotArea();
  for (std::size_t i = 0; i < value_items_.size() && i < value_labels_.size(); ++i) {
    QGraphicsSimpleTextItem* item = value_items_[i];
    const double y = chart_->mapToPosition(QPointF(x_->min(), value_labels_[i].value)).y();
    const QRectF text = item->boundingRect();
    // Centred on its price, but kept whole inside the chart where the price lies on the
    // plot's top or bottom edge (the margins there are narrower than half a label).
    const QRectF whole = chart_->rect();
    // Clamped into the whole chart rectangle; the max keeps the bounds ordered when the chart is
    // shorter than a label.
    const double top = std::clamp(y - text.height() / 2.0, whole.top(),
                                  std::max(whole.top(), whole.bottom() - text.height()));
    item->setPos(plot.right() + kLabelPadding, top);
    // Hidden when its value lies outside the plot's height, with half a pixel of slack for
    // rounding.
    item->setVisible(y >= plot.top() - 0.5 && y <= plot.bottom() + 0.5);
  }
  double last_right = -1e9;
  for (std::size_t i = 0; i < time_items_.size() && i < time_labels_.size(); ++i) {
    QGraphicsSimpleTextItem* item = time_items_[i];
    const double x = chart_->mapToPosition(QPointF(time_labels_[i].value, y_->min())).x();
    const QRectF text = item->boundingRect();
    const double left = x - text.width() / 2.0;
    // A time label must start inside the plot, may end up to one padding past its right edge, and
    // must begin after the last shown label ends; otherwise it is hidden.
    const bool inside = left >= plot.left() && left + text.width() <= plot.right() + kLabelPadding;
    item->setPos(left, plot.bottom() + 1.0);
    item->setVisible(inside && left > last_right);
    if (item->isVisible()) {
      last_right = left + text.width();
    }
  }
}

void ChartPane::ShowCandles(const SnapshotSeries& series) {
  if (candles_ != nullptr) {
    // Passes the range from the last SetRange.
    candles_->Show(series, range_);
  }
}

void ChartPane::SetName(const QString& name) {
  if (name != name_) {
    name_ = name;
    WriteOverlay();
  }
}

void ChartPane::WriteOverlay() {
  // The pane's name, then each series' name in its colour: the pane's legend.
  QString html = QStringLiteral("<b>") + name_.toHtmlEscaped() + QStringLiteral("</b>");
  // Every series in the shown code comes from AddLine or AddMarkers, both XY series. Lines take
  // their pen colour, and markers take their fill colour.
  for (QAbstractSeries* series : chart_->series()) {
    const auto* line = qobject_cast<QLineSeries*>(series);
    const auto* xy = static_cast<const QXYSeries*>(series);
    const QColor color = line != nullptr ? line->pen().color() : xy->color();
    html += QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1\">&#9632;&nbsp;%2</span>")
                .arg(color.name(), series->name().toHtmlEscaped());
  }
  overlay_->setHtml(html);
  PlaceOverlay();
}

void ChartPane::SetShade(const QColor& shade) {
  const QBrush brush(shade);
  // The brush is set only when it differs, which avoids a repaint on every refresh.
  if (chart_->plotAreaBackgroundBrush() != brush) {
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setPlotAreaBackgroundBrush(brush);
  }
}

void ChartPane::PlaceOverlay() {
  const QRectF plot = chart_->plotArea();
  const QRectF text = overlay_->boundingRect();
  // The white card reaches 2 pixels past the text on each side, and together they sit 3 pixels
  // right of and 1 below the plot's top-left corner.
  overlay_card_->setRect(text.adjusted(-2.0, 0.0, 2.0, 0.0));
  overlay_card_->setPos(plot.left() + 3.0, plot.top() + 1.0);
}

QRectF ChartPane::plot_area() const {
  return chart_->plotArea();
}

QPointF ChartPane::PositionOf(double candle, double value) const {
  return chart_->mapToPosition(QPointF(candle, value));
}

QStringList ChartPane::DrawnTexts(const std::vector<QGraphicsSimpleTextItem*>& items) const {
  // A label counts as drawn when it is shown whole: inside the chart and off the plot.
  QStringList texts;
  const QRectF plot = chart_->plotArea();
  const QRectF whole = chart_->rect();
  for (const QGraphicsSimpleTextItem* item : items) {
    const QRectF place = item->sceneBoundingRect();
    // Only visible labels that lie fully inside the chart and do not touch the plot count as
    // drawn.
    if (item->isVisible() && whole.contains(place) && !plot.intersects(place)) {
      texts.push_back(item->text());
    }
  }
  return texts;
}

QStringList ChartPane::ValueLabelsInPlot() const {
  QStringList texts;
  for (const AxisLabel& label : value_labels_) {
    const double y = chart_->mapToPosition(QPointF(x_->min(), label.value)).y();
    // Unlike DrawnValueLabels, this counts the labels whose value falls inside the plot, whether
    // or not their items are shown.
    if (y >= chart_->plotArea().top() - 0.5 && y <= chart_->plotArea().bottom() + 0.5) {
      texts.push_back(QString::fromStdString(label.text));
    }
  }
  return texts;
}

QStringList ChartPane::DrawnValueLabels() const {
  return DrawnTexts(value_items_);
}

QStringList ChartPane::DrawnTimeLabels() const {
  return DrawnTexts(time_items_);
}

}  // namespace trevik
