/*
 * Stacks four chart panes over a scroll bar and redraws them from a snapshot. The trend pane shows
 * trend candles, lines and fill markers; the D mark and strength panes show indicator lines of the
 * same trend candles; the brick pane shows the brick series. Refresh stores incoming snapshots in
 * pending_, and a timer swaps it with shown_ at most once per interval. Show, ShowInSteps and
 * ApplyNow take effect at once. A redraw either updates every pane in one call or marks all panes
 * stale in a bitmask and draws one pane per event-loop turn. The viewport set by the wheel, keys
 * and scroll bar picks each pane's visible candles through VisibleRange. The trend pane also
 * places price labels beside its markers and shows a tooltip on hover, and the geometry accessors
 * map pane points into this widget's coordinates.
 */
#include "ui/chart/chart_view.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "base/formatting.h"
#include "ui/chart/chart_pane.h"
#include "ui/chart/marker_label_layout.h"

namespace trevik {

namespace {

const QColor kRisingColor(0xd8, 0x2a, 0x2a);   // red: a rising candle, a buy
const QColor kFallingColor(0x1f, 0x4f, 0xc8);  // blue: a falling candle, a sell
const QColor kExitColor(0x10, 0x10, 0x10);
const QColor kRisingShade(0xff, 0xee, 0xee);
const QColor kFallingShade(0xea, 0xf0, 0xff);
const QColor kLineColors[kSnapshotLineCount] = {QColor(0xf0, 0x8c, 0x00), QColor(0x2e, 0x9e, 0x3a),
                                                QColor(0x8e, 0x3f, 0xbf), QColor(0x50, 0x50, 0x50)};
// The brick pane is given only three line series, so its update loop must stop at three to stay
// within the chart's series list.
constexpr int kBrickLineCount = 3;  // X, Y and Z; the fourth average is not drawn

// Maps the sign of the trend state to the state word shown in the trend pane's title.
QString TrendStateText(std::int32_t state) {
  if (state > 0) {
    return QStringLiteral("상승");
  }
  if (state < 0) {
    return QStringLiteral("하락");
  }
  return QStringLiteral("미정");
}

// Only the candles in the shown range widen the span, through their lows and highs.
void AddCandles(const SnapshotSeries& series, CandleRange range, ValueSpan& span) {
  for (int i = range.first; i < range.end; ++i) {
    span.Add(series.candles[i].low);
    span.Add(series.candles[i].high);
  }
}

// The price axis' range: the candles with the lines and marks, which may widen it by no more
// than the candles' own height each way. A line far from the price (still settling) is cut at
// the plot's edge rather than squeezing the candles into a band.
std::pair<double, double> PriceRange(const ValueSpan& candles, const ValueSpan& others) {
  // Without candles in range, the lines and marks alone set the axis.
  if (candles.Empty()) {
    return others.Range();
  }
  // The 1e-9 floor keeps a nonzero reach when every candle is flat. For example, candles 100..110
  // give reach 10; lines spanning 50..115 are clamped to 90..115 and the axis covers 90..115.
  const double reach = std::max(candles.high() - candles.low(), 1e-9);
  ValueSpan shown = candles;
  if (!others.Empty()) {
    shown.Add(std::max(others.low(), candles.low() - reach));
    shown.Add(std::min(others.high(), candles.high() + reach));
  }
  return shown.Range();
}

QString PriceText(double price, const ChartSnapshot& snapshot) {
  return QString::fromStdString(
      FormatPrice(price, snapshot.price_decimals, snapshot.price_display_code));
}

}  // namespace

// The two snapshots sit on the heap so that a refresh swaps pointers instead of copying whole
// series. make_unique value-initializes them, so they start with zero counts.
ChartView::ChartView(QWidget* parent)
    : QWidget(parent),
      pending_(std::make_unique<ChartSnapshot>()),
      shown_(std::make_unique<ChartSnapshot>()) {
  setObjectName(QStringLiteral("chart_view"));
  setFocusPolicy(Qt::StrongFocus);
  trend_ = std::make_unique<ChartPane>(QStringLiteral("추세 차트"), true, true, PaneValues::kPrices,
                                       this);
  // line follows kLineColors and the SnapshotLine order; only the kTrendLine series is dashed.
  int line = 0;
  for (const char* name : {"리드선", "진행선", "중심선", "추세선"}) {
    trend_->AddLine(QString::fromUtf8(name), kLineColors[line],
                    line == kTrendLine ? Qt::DashLine : Qt::SolidLine);
    ++line;
  }
  // The markers are added after the four lines, so series 0 to 3 of the chart (in the order
  // QChart::series returns them) are the lines that UpdateTrendPane casts and loads.
  buy_entries_ = trend_->AddMarkers(QStringLiteral("매수 진입"), kRisingColor, true);
  sell_entries_ = trend_->AddMarkers(QStringLiteral("매도 진입"), kFallingColor, true);
  exits_ = trend_->AddMarkers(QStringLiteral("청산"), kExitColor, false);
  // AttachAxes comes after every AddLine and AddMarkers call, as ChartPane requires.
  trend_->AttachAxes();
  // Hover signals feed the tooltip. The series hands back the hovered point, which OnMarkerHovered
  // matches against the markers.
  for (QScatterSeries* marks : {buy_entries_, sell_entries_, exits_}) {
    connect(marks, &QScatterSeries::hovered, this, &ChartView::OnMarkerHovered);
  }

  bricks_ =
      std::make_unique<ChartPane>(QStringLiteral("트레빅"), true, true, PaneValues::kPrices, this);
  line = 0;
  for (const char* name : {"X선", "Y선", "Z선"}) {
    bricks_->AddLine(QString::fromUtf8(name), kLineColors[line], Qt::SolidLine);
    ++line;
  }
  bricks_->AttachAxes();

  // The indicator panes draw no candles and no time axis, and their values are written as
  // indicator values, not prices.
  d_mark_ = std::make_unique<ChartPane>(QStringLiteral("D 마크"), false, false,
                                        PaneValues::kIndicator, this);
  d_mark_->AddLine(QStringLiteral("MACD"), kLineColors[0], Qt::SolidLine);
  d_mark_->AddLine(QStringLiteral("시그널"), kLineColors[2], Qt::SolidLine);
  d_mark_->AddLine(QStringLiteral("오실레이터"), kLineColors[3], Qt::DotLine);
  d_mark_->AttachAxes();

  strength_ = std::make_unique<ChartPane>(QStringLiteral("매매강도"), false, false,
                                          PaneValues::kIndicator, this);
  strength_->AddLine(QStringLiteral("+DI"), kRisingColor, Qt::SolidLine);
  strength_->AddLine(QStringLiteral("-DI"), kFallingColor, Qt::SolidLine);
  strength_->AttachAxes();

  scroll_bar_ = new QScrollBar(Qt::Horizontal, this);
  scroll_bar_->setObjectName(QStringLiteral("chart_scroll"));
  connect(scroll_bar_, &QScrollBar::valueChanged, this, &ChartView::OnScrollBarMoved);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The price charts get twice the height of the indicator panes.
  layout->addWidget(trend_->view(), 4);
  layout->addWidget(d_mark_->view(), 2);
  layout->addWidget(strength_->view(), 2);
  layout->addWidget(bricks_->view(), 4);
  // The bottom row keeps the scroll bar stretched; SetCornerWidget appends widgets after it
  // without stretch.
  bottom_row_ = new QHBoxLayout();
  bottom_row_->setContentsMargins(0, 0, 0, 0);
  bottom_row_->setSpacing(4);
  bottom_row_->addWidget(scroll_bar_, 1);
  layout->addLayout(bottom_row_);

  // A plot area that changed size needs its labels and thinning again (once, after the
  // layout settled).
  relayout_timer_.setObjectName(QStringLiteral("chart_view_relayout"));
  // A zero-interval single shot that is restarted on each plotAreaChanged merges all changes of
  // one layout pass into one Redraw.
  relayout_timer_.setSingleShot(true);
  relayout_timer_.setInterval(0);
  connect(&relayout_timer_, &QTimer::timeout, this, &ChartView::Redraw);
  for (ChartPaneId id : kChartPanes) {
    connect(PaneOf(id).chart(), &QChart::plotAreaChanged, this,
            [this] { relayout_timer_.start(); });
  }
  refresh_timer_.setObjectName(QStringLiteral("chart_view_refresh"));
  // Single shot and started only when idle: snapshots that arrive within an interval merge, and
  // the last one is drawn.
  refresh_timer_.setSingleShot(true);
  refresh_timer_.setInterval(kChartRefreshIntervalMs);
  connect(&refresh_timer_, &QTimer::timeout, this, [this] {
    if (has_pending_) {
      // After the swap, the old shown snapshot becomes the buffer the next Refresh copies into.
      std::swap(pending_, shown_);
      has_pending_ = false;
    }
    RedrawInSteps();
  });
  step_timer_.setObjectName(QStringLiteral("chart_view_step"));
  step_timer_.setSingleShot(true);
  step_timer_.setInterval(0);
  connect(&step_timer_, &QTimer::timeout, this, &ChartView::RedrawNextStalePane);
  // Draws the empty initial snapshot, so every pane has its axes and labels before the first data
  // arrives.
  Redraw();
}

ChartView::~ChartView() = default;

// The timer is not restarted while it runs, so a steady stream of snapshots cannot keep postponing
// the drawing.
void ChartView::Refresh(const ChartSnapshot& snapshot) {
  *pending_ = snapshot;
  has_pending_ = true;
  if (!refresh_timer_.isActive()) {
    refresh_timer_.start();
  }
}

// Flushes a pending snapshot at once and draws every pane in this call, without waiting for the
// interval.
void ChartView::ApplyNow() {
  refresh_timer_.stop();
  if (has_pending_) {
    std::swap(pending_, shown_);
    has_pending_ = false;
  }
  Redraw();
}

// Dropping the pending snapshot keeps an older one from replacing this one when a timer fires
// later.
void ChartView::Show(const ChartSnapshot& snapshot) {
  refresh_timer_.stop();
  has_pending_ = false;
  *shown_ = snapshot;
  Redraw();
}

void ChartView::ShowInSteps(const ChartSnapshot& snapshot) {
  refresh_timer_.stop();
  has_pending_ = false;
  *shown_ = snapshot;
  RedrawInSteps();
}

// Each viewport change redraws all panes in one call, so the panes never show different ranges.
void ChartView::SetViewport(const ChartViewport& viewport) {
  viewport_ = viewport;
  Redraw();
}

void ChartView::SetCornerWidget(QWidget* widget) {
  bottom_row_->addWidget(widget, 0);
}

void ChartView::Redraw() {
  // Every pane is drawn here, so any stepwise round in progress is cancelled.
  step_timer_.stop();
  stale_panes_ = 0;
  // redraws_ counts completed redraws: one here, and one when a stepwise round finishes.
  ++redraws_;
  for (ChartPaneId id : kChartPanes) {
    RedrawPane(id);
  }
}

void ChartView::RedrawInSteps() {
  // One bit per entry of kChartPanes, with bit i standing for kChartPanes[i]. Resetting the mask
  // during a round makes panes already drawn draw again with the new snapshot.
  stale_panes_ = (1U << std::size(kChartPanes)) - 1;
  if (!step_timer_.isActive()) {
    step_timer_.start();
  }
}

void ChartView::RedrawNextStalePane() {
  // Round the panes in turn, so a snapshot that comes before the last one was drawn never
  // keeps a pane waiting longer than one round.
  const int count = static_cast<int>(std::size(kChartPanes));
  // next_pane_ persists between calls, so each call resumes after the pane drawn last and skips
  // panes that are no longer stale. At most one pane is drawn per call.
  for (int tried = 0; tried < count && stale_panes_ != 0; ++tried) {
    const int index = next_pane_;
    next_pane_ = (next_pane_ + 1) % count;
    if ((stale_panes_ & (1U << index)) != 0) {
      stale_panes_ &= ~(1U << index);
      RedrawPane(kChartPanes[index]);
      break;
    }
  }
  // The timer is rescheduled until no stale bit is left. The round that empties the mask counts as
  // one redraw.
  if (stale_panes_ != 0) {
    step_timer_.start();
  } else {
    ++redraws_;
  }
}

void ChartView::RedrawPane(ChartPaneId id) {
  switch (id) {
    // The scroll bar and the marker labels follow the trend pane, because both depend on its range
    // and plot area.
    case ChartPaneId::kTrend:
      UpdateTrendPane();
      UpdateScrollBar();
      PlaceMarkerLabels();
      break;
    case ChartPaneId::kDMark:
      UpdateDMarkPane();
      break;
    case ChartPaneId::kStrength:
      UpdateStrengthPane();
      break;
    case ChartPaneId::kBricks:
      UpdateBrickPane();
      break;
  }
}

void ChartView::UpdateTrendPane() {
  const SnapshotSeries& series = shown_->trend;
  ChartPane& pane = *trend_;
  pane.SetRange(VisibleRange(viewport_, series.count));
  ValueSpan candles;
  AddCandles(series, pane.range(), candles);
  ValueSpan others;
  ChartPane::Loads loads;
  const QList<QAbstractSeries*> lines = pane.chart()->series();
  for (int line = 0; line < kSnapshotLineCount; ++line) {
    // The cast relies on series 0 to 3 of this chart being the line series the constructor added
    // first.
    loads.emplace_back(
        static_cast<QXYSeries*>(lines[line]),
        pane.PointsOf(
            series, [line](const SnapshotCandle& c) { return c.lines[line]; }, others));
  }
  QList<QPointF> buys;
  QList<QPointF> sells;
  QList<QPointF> exits;
  for (int i = 0; i < shown_->marker_count; ++i) {
    const ChartMarker& marker = shown_->markers[i];
    // Markers outside the shown candles are neither drawn nor used to widen the price range.
    if (marker.candle < pane.range().first || marker.candle >= pane.range().end) {
      continue;
    }
    const QPointF point(marker.candle, marker.price);
    (marker.entry ? (marker.side == kSideBuy ? buys : sells) : exits).append(point);
    others.Add(marker.price);
  }
  loads.emplace_back(buy_entries_, std::move(buys));
  loads.emplace_back(sell_entries_, std::move(sells));
  loads.emplace_back(exits_, std::move(exits));
  pane.Load(loads, PriceRange(candles, others), series, *shown_);
  pane.ShowCandles(series);

  const std::int32_t state = shown_->trend_state;
  // The plot shade follows the trend state and is white while the state is unset.
  pane.SetShade(state > 0 ? kRisingShade : state < 0 ? kFallingShade : QColor(Qt::white));
  pane.SetName(QStringLiteral("추세 차트 %1 · 추세 %2")
                   .arg(QString::fromLatin1(shown_->item_code), TrendStateText(state)));
}

void ChartView::UpdateDMarkPane() {
  const SnapshotSeries& series = shown_->trend;
  // The indicator panes read the trend series with the same viewport, so their candles line up
  // with the trend pane's.
  const CandleRange range = VisibleRange(viewport_, series.count);
  {
    ChartPane& pane = *d_mark_;
    pane.SetRange(range);
    ValueSpan span;
    const QList<QAbstractSeries*> lines = pane.chart()->series();
    ChartPane::Loads loads;
    loads.emplace_back(static_cast<QXYSeries*>(lines[0]),
                       pane.PointsOf(
                           series, [](const SnapshotCandle& c) { return c.macd; }, span));
    loads.emplace_back(static_cast<QXYSeries*>(lines[1]),
                       pane.PointsOf(
                           series, [](const SnapshotCandle& c) { return c.macd_signal; }, span));
    loads.emplace_back(static_cast<QXYSeries*>(lines[2]),
                       pane.PointsOf(
                           series, [](const SnapshotCandle& c) { return c.macd_histogram; }, span));
    // ValueSpan::Range gives [0, 1] when no point is in range, so the axis always has a valid
    // span.
    pane.Load(loads, span.Range(), series, *shown_);
  }
}

void ChartView::UpdateStrengthPane() {
  const SnapshotSeries& series = shown_->trend;
  const CandleRange range = VisibleRange(viewport_, series.count);
  {
    ChartPane& pane = *strength_;
    pane.SetRange(range);
    ValueSpan span;
    // Adding 0 keeps zero on the strength axis even when both lines sit high.
    span.Add(0.0);
    const QList<QAbstractSeries*> lines = pane.chart()->series();
    ChartPane::Loads loads;
    loads.emplace_back(static_cast<QXYSeries*>(lines[0]),
                       pane.PointsOf(
                           series, [](const SnapshotCandle& c) { return c.plus_di; }, span));
    loads.emplace_back(static_cast<QXYSeries*>(lines[1]),
                       pane.PointsOf(
                           series, [](const SnapshotCandle& c) { return c.minus_di; }, span));
    pane.Load(loads, span.Range(), series, *shown_);
  }
}

void ChartView::UpdateBrickPane() {
  const SnapshotSeries& series = shown_->bricks;
  ChartPane& pane = *bricks_;
  pane.SetRange(VisibleRange(viewport_, series.count));
  ValueSpan candles;
  AddCandles(series, pane.range(), candles);
  ValueSpan others;
  ChartPane::Loads loads;
  const QList<QAbstractSeries*> lines = pane.chart()->series();
  for (int line = 0; line < kBrickLineCount; ++line) {
    loads.emplace_back(
        static_cast<QXYSeries*>(lines[line]),
        pane.PointsOf(
            series, [line](const SnapshotCandle& c) { return c.lines[line]; }, others));
  }
  pane.Load(loads, PriceRange(candles, others), series, *shown_);
  pane.ShowCandles(series);
}

void ChartView::UpdateScrollBar() {
  // The scroll bar covers the longer of the two series.
  const int count = std::max(shown_->trend.count, shown_->bricks.count);
  const int maximum = MaxNewestOffset(viewport_, count);
  // The flag keeps the valueChanged signals raised by setRange and setValue from reaching
  // OnScrollBarMoved and changing the viewport again.
  updating_scroll_bar_ = true;
  scroll_bar_->setRange(0, maximum);
  scroll_bar_->setPageStep(viewport_.visible);
  // The bar is inverted: its maximum is the newest candles (offset 0). For example, maximum 500
  // and offset 20 give value 480.
  scroll_bar_->setValue(maximum - std::min(viewport_.newest_offset, maximum));
  updating_scroll_bar_ = false;
}

void ChartView::OnScrollBarMoved(int value) {
  if (updating_scroll_bar_) {
    return;
  }
  // This inverts the mapping in UpdateScrollBar, so value 480 of maximum 500 gives offset 20.
  viewport_.newest_offset = scroll_bar_->maximum() - value;
  Redraw();
}

void ChartView::PlaceMarkerLabels() {
  const ChartPane& pane = *trend_;
  // The shown fills, newest first: the newest get the places next to their marks.
  std::vector<int> shown;
  for (int i = 0; i < shown_->marker_count; ++i) {
    const ChartMarker& marker = shown_->markers[i];
    if (marker.candle >= pane.range().first && marker.candle < pane.range().end) {
      shown.push_back(i);
    }
  }
  // stable_sort keeps the markers' own order among fills on the same candle.
  std::stable_sort(shown.begin(), shown.end(), [this](int a, int b) {
    return shown_->markers[a].candle > shown_->markers[b].candle;
  });
  std::vector<LabelRequest> requests;
  requests.reserve(shown.size());
  for (std::size_t used = 0; used < shown.size(); ++used) {
    const ChartMarker& marker = shown_->markers[shown[used]];
    // Label items are created only when more are needed and are reused across redraws. They are
    // never deleted; extra ones are hidden below.
    if (used == marker_labels_.size()) {
      // The price on a pale card, so it stays readable over the candles.
      auto* card = new QGraphicsRectItem(pane.chart());
      card->setPen(Qt::NoPen);
      card->setBrush(QColor(255, 255, 255, 220));
      // A z value of 100 draws the card over the candles and the series.
      card->setZValue(100.0);
      auto* label = new QGraphicsSimpleTextItem(card);
      label->setFont(QFont(QStringLiteral("Sans"), 8));
      marker_labels_.push_back(label);
    }
    QGraphicsSimpleTextItem* label = marker_labels_[used];
    label->setText(PriceText(marker.price, *shown_));
    label->setBrush(marker.entry ? (marker.side == kSideBuy ? kRisingColor : kFallingColor)
                                 : kExitColor);
    // The card extends 2 px to each side and 1 px above and below the text.
    const QRectF text = label->boundingRect().adjusted(-2.0, -1.0, 2.0, 1.0);
    static_cast<QGraphicsRectItem*>(label->parentItem())->setRect(text);
    const QPointF at = pane.PositionOf(marker.candle, marker.price);
    // A buy set's entry and a sell set's exit prefer their price below the mark.
    const bool below = marker.entry == (marker.side == kSideBuy);
    requests.push_back(LabelRequest{at.x(), at.y(), text.width(), text.height(), below});
  }
  const QRectF plot = pane.plot_area();
  std::vector<std::optional<LabelBox>> places;
  // The qualified name calls the free layout function, not this member of the same name.
  trevik::PlaceMarkerLabels(requests,
                            LabelBox{plot.left(), plot.top(), plot.width(), plot.height()}, places);
  for (std::size_t i = 0; i < marker_labels_.size(); ++i) {
    QGraphicsItem* card = marker_labels_[i]->parentItem();
    // A label with no place, or one left over from a redraw that showed more markers, is hidden.
    if (i < places.size() && places[i]) {
      // The card's rectangle starts 2 left and 1 above the text's origin.
      card->setPos(places[i]->left + 2.0, places[i]->top + 1.0);
      card->setVisible(true);
    } else {
      card->setVisible(false);
    }
  }
}

// Leaving a mark hides the tooltip; entering one looks up the marker.
void ChartView::OnMarkerHovered(const QPointF& point, bool entered) {
  if (!entered) {
    QToolTip::hideText();
    return;
  }
  for (int i = 0; i < shown_->marker_count; ++i) {
    const ChartMarker& marker = shown_->markers[i];
    // The hovered point is one the marker series was loaded with, so its x and y equal a marker's
    // candle and price exactly. When marks coincide, the first match wins.
    if (marker.candle == static_cast<int>(point.x()) && marker.price == point.y()) {
      QToolTip::showText(QCursor::pos(), MarkerTip(i), this);
      return;
    }
  }
}

QString ChartView::MarkerTip(int marker) const {
  const ChartMarker& m = shown_->markers[marker];
  const QString kind =
      m.entry ? (m.side == kSideBuy ? QStringLiteral("매수 진입") : QStringLiteral("매도 진입"))
              : QStringLiteral("청산");
  return kind + QStringLiteral(" ") + PriceText(m.price, *shown_);
}

// Only labels whose card is visible are reported.
std::vector<QString> ChartView::MarkerLabels() const {
  std::vector<QString> texts;
  for (const QGraphicsSimpleTextItem* label : marker_labels_) {
    if (label->parentItem()->isVisible()) {
      texts.push_back(label->text());
    }
  }
  return texts;
}

std::vector<QRect> ChartView::MarkerLabelPlaces() const {
  std::vector<QRect> places;
  for (const QGraphicsSimpleTextItem* label : marker_labels_) {
    if (label->parentItem()->isVisible()) {
      // The card's scene rectangle is mapped into the pane's view, then shifted by the view's
      // offset inside this widget.
      const QRect in_view =
          trend_->view()->mapFromScene(label->parentItem()->sceneBoundingRect()).boundingRect();
      places.push_back(in_view.translated(trend_->view()->mapTo(this, QPoint(0, 0))));
    }
  }
  return places;
}

// kBricks leaves the switch, so it shares the final return with any value not listed.
ChartPane& ChartView::PaneOf(ChartPaneId id) const {
  switch (id) {
    case ChartPaneId::kTrend:
      return *trend_;
    case ChartPaneId::kDMark:
      return *d_mark_;
    case ChartPaneId::kStrength:
      return *strength_;
    case ChartPaneId::kBricks:
      break;
  }
  return *bricks_;
}

const ChartPane& ChartView::pane(ChartPaneId id) const {
  return PaneOf(id);
}

QRect ChartView::PlotArea(ChartPaneId id) const {
  const ChartPane& pane = PaneOf(id);
  const QRect in_view = pane.view()->mapFromScene(pane.plot_area()).boundingRect();
  return in_view.translated(pane.view()->mapTo(this, QPoint(0, 0)));
}

std::vector<QPointF> ChartView::LinePoints(ChartPaneId id, int line) const {
  // line indexes the pane's series in the order they were added, so markers come after the lines.
  const QList<QAbstractSeries*> series = PaneOf(id).chart()->series();
  const QList<QPointF> points = static_cast<const QXYSeries*>(series[line])->points();
  return std::vector<QPointF>(points.begin(), points.end());
}

QPoint ChartView::PanePosition(const ChartPane& pane, int candle, double price) const {
  const QPointF in_scene = pane.PositionOf(candle, price);
  const QPoint in_view = pane.view()->mapFromScene(in_scene);
  return pane.view()->mapTo(this, in_view);
}

QPoint ChartView::TrendPosition(int candle, double price) const {
  return PanePosition(*trend_, candle, price);
}

QPoint ChartView::BrickPosition(int candle, double price) const {
  return PanePosition(*bricks_, candle, price);
}

void ChartView::wheelEvent(QWheelEvent* event) {
  // Each notch is 120 units of angle delta. A smaller delta, such as many touchpads send, divides
  // to 0 and is ignored; a delta of 240 zooms 2 steps.
  const int steps = event->angleDelta().y() / 120;
  if (steps != 0) {
    SetViewport(Zoomed(viewport_, steps));
  }
  event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  const int count = std::max(shown_->trend.count, shown_->bricks.count);
  // The scroll step is a tenth of the visible candles, and at least 1.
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
      // Left passes a positive step and Right a negative one; End passes -count, the whole length
      // of the longer series.
      SetViewport(Scrolled(viewport_, step, count));
      break;
    case Qt::Key_Right:
      SetViewport(Scrolled(viewport_, -step, count));
      break;
    case Qt::Key_End:
      SetViewport(Scrolled(viewport_, -count, count));
      break;
    default:
      // Keys that are not handled go to QWidget and are not accepted here.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace trevik
