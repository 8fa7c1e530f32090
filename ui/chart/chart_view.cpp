#include "ui/chart/chart_view.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsItem>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "ui/chart/chart_decimation.h"

namespace trevik {

namespace {

const QColor kRisingColor(0xd8, 0x2a, 0x2a);   // red: a rising candle, a buy
const QColor kFallingColor(0x1f, 0x4f, 0xc8);  // blue: a falling candle, a sell
const QColor kExitColor(0x10, 0x10, 0x10);
const QColor kRisingShade(0xff, 0xee, 0xee);
const QColor kFallingShade(0xea, 0xf0, 0xff);
const QColor kLineColors[kSnapshotLineCount] = {QColor(0xf0, 0x8c, 0x00), QColor(0x2e, 0x9e, 0x3a),
                                                QColor(0x8e, 0x3f, 0xbf), QColor(0x50, 0x50, 0x50)};
constexpr double kMarkerSize = 13.0;

// The low and high of the values seen, widened by a margin; [0, 1] when nothing was seen.
class ValueSpan {
 public:
  void Add(double value) {
    low_ = std::min(low_, value);
    high_ = std::max(high_, value);
  }
  // The axis range: the values with a margin; [0, 1] when nothing was seen.
  std::pair<double, double> Range() const {
    if (low_ > high_) {
      return {0.0, 1.0};
    }
    const double margin =
        high_ > low_ ? (high_ - low_) * 0.06 : std::max(1.0, std::fabs(high_) * 0.01);
    return {low_ - margin, high_ + margin};
  }

 private:
  double low_ = std::numeric_limits<double>::infinity();
  double high_ = -std::numeric_limits<double>::infinity();
};

QLineSeries* AddLine(QChart& chart, const QString& name, const QColor& color,
                     Qt::PenStyle style = Qt::SolidLine) {
  auto* series = new QLineSeries(&chart);
  series->setName(name);
  series->setPen(QPen(color, 1.0, style));
  chart.addSeries(series);
  return series;
}

QScatterSeries* AddMarkers(QChart& chart, const QString& name, const QColor& color,
                           QScatterSeries::MarkerShape shape) {
  auto* series = new QScatterSeries(&chart);
  series->setName(name);
  series->setMarkerShape(shape);
  series->setMarkerSize(kMarkerSize);
  series->setColor(color);
  series->setBorderColor(Qt::white);
  chart.addSeries(series);
  return series;
}

// Points of one value of the candles in range, thinned to `per_column` candles a pixel column;
// a value of 0 (no average yet) is left out. The scratch list is kept between refreshes.
template <typename Value>
QList<QPointF> PointsOf(const SnapshotSeries& series, CandleRange range, int per_column,
                        Value value, ValueSpan& span, std::vector<LinePoint>& scratch) {
  DecimatedLine(series, range, per_column, value, scratch);
  QList<QPointF> points;
  points.reserve(static_cast<qsizetype>(scratch.size()));
  for (const LinePoint& point : scratch) {
    points.append(QPointF(point.x, point.y));
    span.Add(point.y);
  }
  return points;
}

QString TrendStateText(std::int32_t state) {
  if (state > 0) {
    return QStringLiteral("상승");
  }
  if (state < 0) {
    return QStringLiteral("하락");
  }
  return QStringLiteral("미정");
}

}  // namespace

// The candles of a pane, painted straight into the chart's plot area under its lines. One item
// draws them all: a candlestick series makes a drawing object per candle, which at 721 candles
// takes longer than the refresh interval (see the chart view benchmark).
class CandleItem final : public QGraphicsItem {
 public:
  CandleItem(QChart& chart, const QValueAxis& x, const QValueAxis& y)
      : QGraphicsItem(&chart), chart_(chart), x_(x), y_(y) {
    setZValue(kCandleZValue);
  }

  void Show(const SnapshotSeries& series, CandleRange range) {
    series_ = &series;
    range_ = range;
    update();
  }
  void PlotAreaChanged() {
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
    const double body = std::max(1.0, x_scale * 0.7 * per_column);
    painter->save();
    painter->setClipRect(area);
    for (const MergedCandle& c : merged_) {
      const QColor& color = c.close > c.open   ? kRisingColor
                            : c.close < c.open ? kFallingColor
                                               : kExitColor;
      const double x = px(c.x);
      painter->setPen(QPen(color, 1.0));
      painter->drawLine(QPointF(x, py(c.high)), QPointF(x, py(c.low)));
      const double top = py(std::max(c.open, c.close));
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

struct ChartView::Pane {
  QChart* chart = nullptr;
  QChartView* view = nullptr;
  QValueAxis* x = nullptr;
  QValueAxis* y = nullptr;
  CandleItem* candles = nullptr;
  std::vector<QLineSeries*> lines;
  CandleRange range{0, 0};

  Pane(const QString& title, bool with_candles, QWidget* parent) {
    chart = new QChart();
    chart->setTitle(title);
    chart->setMargins(QMargins(4, 2, 4, 2));
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setFont(QFont(QStringLiteral("Sans"), 7));
    chart->setAnimationOptions(QChart::NoAnimation);
    x = new QValueAxis(chart);
    x->setLabelFormat(QStringLiteral("%d"));
    x->setLabelsVisible(false);
    y = new QValueAxis(chart);
    y->setLabelsFont(QFont(QStringLiteral("Sans"), 7));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignRight);
    if (with_candles) {
      candles = new CandleItem(*chart, *x, *y);
      QObject::connect(chart, &QChart::plotAreaChanged, chart,
                       [this](const QRectF&) { candles->PlotAreaChanged(); });
    }
    view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setFocusPolicy(Qt::NoFocus);
  }

  // Attaches every series to the pane's axes (after they were added to the chart).
  void AttachAxes() {
    for (QAbstractSeries* series : chart->series()) {
      series->attachAxis(x);
      series->attachAxis(y);
    }
  }

  // Chooses the candles shown and how many share a pixel column of the plot area.
  void SetRange(CandleRange shown) {
    range = shown;
    per_column = CandlesPerColumn(shown.end - shown.first, chart->plotArea().width());
  }

  void AddCandles(const SnapshotSeries& series, ValueSpan& span) const {
    for (int i = range.first; i < range.end; ++i) {
      span.Add(series.candles[i].low);
      span.Add(series.candles[i].high);
    }
  }

  // Hands the new points to the series and the new ranges to the axes. Every change of an
  // axis range recomputes the drawing of every series on it, so when a range changes the
  // series are emptied first (cheap to recompute) and filled last: each series is laid out
  // once a refresh.
  void Load(std::vector<std::pair<QXYSeries*, QList<QPointF>>>& loads, const ValueSpan& span) {
    const double x_low = range.first - 0.5;
    const double x_high = std::max(range.first + 1, range.end) - 0.5;
    const auto [y_low, y_high] = span.Range();
    const bool ranges_change =
        x->min() != x_low || x->max() != x_high || y->min() != y_low || y->max() != y_high;
    if (ranges_change) {
      for (auto& load : loads) {
        if (load.first->count() > 0) {
          load.first->clear();
        }
      }
      x->setRange(x_low, x_high);
      y->setRange(y_low, y_high);
    }
    for (auto& load : loads) {
      load.first->replace(load.second);
    }
  }

  int per_column = 1;
  std::vector<LinePoint> scratch;
};

ChartView::ChartView(QWidget* parent)
    : QWidget(parent),
      pending_(std::make_unique<ChartSnapshot>()),
      shown_(std::make_unique<ChartSnapshot>()) {
  setObjectName(QStringLiteral("chart_view"));
  setFocusPolicy(Qt::StrongFocus);
  trend_ = std::make_unique<Pane>(QStringLiteral("추세 차트"), true, this);
  for (const char* name : {"리드선", "진행선", "중심선", "추세선"}) {
    const int line = static_cast<int>(trend_->lines.size());
    trend_->lines.push_back(AddLine(*trend_->chart, QString::fromUtf8(name), kLineColors[line],
                                    line == kTrendLine ? Qt::DashLine : Qt::SolidLine));
  }
  buy_entries_ = AddMarkers(*trend_->chart, QStringLiteral("매수 진입"), kRisingColor,
                            QScatterSeries::MarkerShapeTriangle);
  sell_entries_ = AddMarkers(*trend_->chart, QStringLiteral("매도 진입"), kFallingColor,
                             QScatterSeries::MarkerShapeTriangle);
  exits_ = AddMarkers(*trend_->chart, QStringLiteral("청산"), kExitColor,
                      QScatterSeries::MarkerShapeRotatedRectangle);
  trend_->AttachAxes();
  trend_->chart->setPlotAreaBackgroundVisible(true);

  bricks_ = std::make_unique<Pane>(QStringLiteral("트레빅"), true, this);
  for (const char* name : {"X선", "Y선", "Z선"}) {
    const int line = static_cast<int>(bricks_->lines.size());
    bricks_->lines.push_back(AddLine(*bricks_->chart, QString::fromUtf8(name), kLineColors[line]));
  }
  bricks_->AttachAxes();

  d_mark_ = std::make_unique<Pane>(QStringLiteral("D 마크"), false, this);
  d_mark_->lines.push_back(AddLine(*d_mark_->chart, QStringLiteral("MACD"), kLineColors[0]));
  d_mark_->lines.push_back(AddLine(*d_mark_->chart, QStringLiteral("시그널"), kLineColors[2]));
  d_mark_->lines.push_back(
      AddLine(*d_mark_->chart, QStringLiteral("오실레이터"), kLineColors[3], Qt::DotLine));
  d_mark_->AttachAxes();

  strength_ = std::make_unique<Pane>(QStringLiteral("매매강도"), false, this);
  strength_->lines.push_back(AddLine(*strength_->chart, QStringLiteral("+DI"), kRisingColor));
  strength_->lines.push_back(AddLine(*strength_->chart, QStringLiteral("-DI"), kFallingColor));
  strength_->AttachAxes();

  scroll_bar_ = new QScrollBar(Qt::Horizontal, this);
  scroll_bar_->setObjectName(QStringLiteral("chart_scroll"));
  connect(scroll_bar_, &QScrollBar::valueChanged, this, &ChartView::OnScrollBarMoved);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(trend_->view, 5);
  layout->addWidget(d_mark_->view, 2);
  layout->addWidget(strength_->view, 2);
  layout->addWidget(bricks_->view, 4);
  layout->addWidget(scroll_bar_);

  connect(trend_->chart, &QChart::plotAreaChanged, this, [this] { PlaceMarkerLabels(); });
  refresh_timer_.setSingleShot(true);
  refresh_timer_.setInterval(kChartRefreshIntervalMs);
  connect(&refresh_timer_, &QTimer::timeout, this, &ChartView::ApplyNow);
  Redraw();
}

ChartView::~ChartView() = default;

void ChartView::Refresh(const ChartSnapshot& snapshot) {
  *pending_ = snapshot;
  has_pending_ = true;
  if (!refresh_timer_.isActive()) {
    refresh_timer_.start();
  }
}

void ChartView::ApplyNow() {
  refresh_timer_.stop();
  if (has_pending_) {
    std::swap(pending_, shown_);
    has_pending_ = false;
  }
  Redraw();
}

void ChartView::SetViewport(const ChartViewport& viewport) {
  viewport_ = viewport;
  Redraw();
}

void ChartView::Redraw() {
  UpdateTrendPane();
  UpdateOscillatorPanes();
  UpdateBrickPane();
  UpdateScrollBar();
  PlaceMarkerLabels();
}

void ChartView::UpdateTrendPane() {
  const SnapshotSeries& series = shown_->trend;
  Pane& pane = *trend_;
  pane.SetRange(VisibleRange(viewport_, series.count));
  ValueSpan span;
  pane.AddCandles(series, span);
  std::vector<std::pair<QXYSeries*, QList<QPointF>>> loads;
  for (int line = 0; line < kSnapshotLineCount; ++line) {
    loads.emplace_back(
        pane.lines[static_cast<std::size_t>(line)],
        PointsOf(
            series, pane.range, pane.per_column,
            [line](const SnapshotCandle& c) { return c.lines[line]; }, span, pane.scratch));
  }
  QList<QPointF> buys;
  QList<QPointF> sells;
  QList<QPointF> exits;
  for (int i = 0; i < shown_->marker_count; ++i) {
    const ChartMarker& marker = shown_->markers[i];
    if (marker.candle < pane.range.first || marker.candle >= pane.range.end) {
      continue;
    }
    const QPointF point(marker.candle, marker.price);
    (marker.entry ? (marker.side == kSideBuy ? buys : sells) : exits).append(point);
    span.Add(marker.price);
  }
  loads.emplace_back(buy_entries_, std::move(buys));
  loads.emplace_back(sell_entries_, std::move(sells));
  loads.emplace_back(exits_, std::move(exits));
  pane.Load(loads, span);
  pane.candles->Show(series, pane.range);

  // The shade and the title only when they change: a new title lays the whole chart out again.
  const std::int32_t state = shown_->trend_state;
  const QBrush shade(state > 0 ? kRisingShade : state < 0 ? kFallingShade : QColor(Qt::white));
  if (pane.chart->plotAreaBackgroundBrush() != shade) {
    pane.chart->setPlotAreaBackgroundBrush(shade);
  }
  const QString title = QStringLiteral("추세 차트 %1 · 추세 %2")
                            .arg(QString::fromLatin1(shown_->item_code), TrendStateText(state));
  if (pane.chart->title() != title) {
    pane.chart->setTitle(title);
  }
}

void ChartView::UpdateOscillatorPanes() {
  const SnapshotSeries& series = shown_->trend;
  const CandleRange range = VisibleRange(viewport_, series.count);
  {
    Pane& pane = *d_mark_;
    pane.SetRange(range);
    ValueSpan span;
    std::vector<std::pair<QXYSeries*, QList<QPointF>>> loads;
    loads.emplace_back(pane.lines[0],
                       PointsOf(
                           series, range, pane.per_column,
                           [](const SnapshotCandle& c) { return c.macd; }, span, pane.scratch));
    loads.emplace_back(pane.lines[1], PointsOf(
                                          series, range, pane.per_column,
                                          [](const SnapshotCandle& c) { return c.macd_signal; },
                                          span, pane.scratch));
    loads.emplace_back(pane.lines[2], PointsOf(
                                          series, range, pane.per_column,
                                          [](const SnapshotCandle& c) { return c.macd_histogram; },
                                          span, pane.scratch));
    pane.Load(loads, span);
  }
  {
    Pane& pane = *strength_;
    pane.SetRange(range);
    ValueSpan span;
    span.Add(0.0);
    std::vector<std::pair<QXYSeries*, QList<QPointF>>> loads;
    loads.emplace_back(pane.lines[0],
                       PointsOf(
                           series, range, pane.per_column,
                           [](const SnapshotCandle& c) { return c.plus_di; }, span, pane.scratch));
    loads.emplace_back(pane.lines[1],
                       PointsOf(
                           series, range, pane.per_column,
                           [](const SnapshotCandle& c) { return c.minus_di; }, span, pane.scratch));
    pane.Load(loads, span);
  }
}

void ChartView::UpdateBrickPane() {
  const SnapshotSeries& series = shown_->bricks;
  Pane& pane = *bricks_;
  pane.SetRange(VisibleRange(viewport_, series.count));
  ValueSpan span;
  pane.AddCandles(series, span);
  std::vector<std::pair<QXYSeries*, QList<QPointF>>> loads;
  for (int line = 0; line < 3; ++line) {
    loads.emplace_back(
        pane.lines[static_cast<std::size_t>(line)],
        PointsOf(
            series, pane.range, pane.per_column,
            [line](const SnapshotCandle& c) { return c.lines[line]; }, span, pane.scratch));
  }
  pane.Load(loads, span);
  pane.candles->Show(series, pane.range);
}

void ChartView::UpdateScrollBar() {
  const int count = std::max(shown_->trend.count, shown_->bricks.count);
  const int maximum = MaxNewestOffset(viewport_, count);
  updating_scroll_bar_ = true;
  scroll_bar_->setRange(0, maximum);
  scroll_bar_->setPageStep(viewport_.visible);
  scroll_bar_->setValue(maximum - std::min(viewport_.newest_offset, maximum));
  updating_scroll_bar_ = false;
}

void ChartView::OnScrollBarMoved(int value) {
  if (updating_scroll_bar_) {
    return;
  }
  viewport_.newest_offset = scroll_bar_->maximum() - value;
  Redraw();
}

void ChartView::PlaceMarkerLabels() {
  std::size_t used = 0;
  const Pane& pane = *trend_;
  for (int i = 0; i < shown_->marker_count; ++i) {
    const ChartMarker& marker = shown_->markers[i];
    if (marker.candle < pane.range.first || marker.candle >= pane.range.end) {
      continue;
    }
    if (used == marker_labels_.size()) {
      // The price on a pale card, so it stays readable over the candles.
      auto* card = new QGraphicsRectItem(pane.chart);
      card->setPen(Qt::NoPen);
      card->setBrush(QColor(255, 255, 255, 220));
      card->setZValue(100.0);
      auto* label = new QGraphicsSimpleTextItem(card);
      label->setFont(QFont(QStringLiteral("Sans"), 8));
      marker_labels_.push_back(label);
    }
    QGraphicsSimpleTextItem* label = marker_labels_[used++];
    label->setText(QString::number(marker.price, 'f', std::max(0, shown_->price_decimals)));
    label->setBrush(marker.entry ? (marker.side == kSideBuy ? kRisingColor : kFallingColor)
                                 : kExitColor);
    auto* card = static_cast<QGraphicsRectItem*>(label->parentItem());
    const QRectF text = label->boundingRect();
    card->setRect(text.adjusted(-2.0, -1.0, 2.0, 1.0));
    const QPointF at = pane.chart->mapToPosition(QPointF(marker.candle, marker.price), exits_);
    // A buy set's entry and a sell set's exit get their price below the mark, the others above.
    const bool below = marker.entry == (marker.side == kSideBuy);
    card->setPos(at.x() + 8.0, below ? at.y() + 8.0 : at.y() - 8.0 - text.height());
    card->setVisible(true);
  }
  for (std::size_t i = used; i < marker_labels_.size(); ++i) {
    marker_labels_[i]->parentItem()->setVisible(false);
  }
}

std::vector<QString> ChartView::MarkerLabels() const {
  std::vector<QString> texts;
  for (const QGraphicsSimpleTextItem* label : marker_labels_) {
    if (label->parentItem()->isVisible()) {
      texts.push_back(label->text());
    }
  }
  return texts;
}

QPoint ChartView::PanePosition(const Pane& pane, int candle, double price) const {
  const QPointF in_scene = pane.chart->mapToPosition(QPointF(candle, price));
  const QPoint in_view = pane.view->mapFromScene(in_scene);
  return pane.view->mapTo(this, in_view);
}

QPoint ChartView::TrendPosition(int candle, double price) const {
  return PanePosition(*trend_, candle, price);
}

QPoint ChartView::BrickPosition(int candle, double price) const {
  return PanePosition(*bricks_, candle, price);
}

void ChartView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) {
    SetViewport(Zoomed(viewport_, steps));
  }
  event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  const int count = std::max(shown_->trend.count, shown_->bricks.count);
  const int step = std::max(1, viewport_.visible / 10);
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      SetViewport(Zoomed(viewport_, 1));
      break;
    case Qt::Key_Minus:
      SetViewport(Zoomed(viewport_, -1));
      break;
    case Qt::Key_Left:
      SetViewport(Scrolled(viewport_, step, count));
      break;
    case Qt::Key_Right:
      SetViewport(Scrolled(viewport_, -step, count));
      break;
    case Qt::Key_End:
      SetViewport(Scrolled(viewport_, -count, count));
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace trevik
