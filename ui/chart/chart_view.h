#pragma once

// The chart view: the trend chart's candles with the lead, progress, center and trend lines
// and the entry and exit fills with their prices, the brick chart with the X, Y and Z lines,
// the D mark and the trading strength in panes of their own, the trend state as the shade of
// the trend chart. It draws a snapshot it was handed; refreshes are gathered by a short timer
// so a burst of ticks redraws once, and a refresh redraws one pane per turn of the event loop,
// so the window's events (and the paint of the pane just redrawn) come between the panes. The wheel
// and the + and - keys zoom, the scroll bar and the arrow keys move through the 721 kept candles.
// Prices are labelled on round values of the tick grid, times below the trend and brick charts; a
// fill's price stands beside its mark where there is room, and its mark tells it on hover.

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/chart/chart_snapshot.h"
#include "ui/chart/chart_viewport.h"

class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QHBoxLayout;
class QLineSeries;
class QScatterSeries;
class QScrollBar;

namespace trevik {

class ChartPane;

inline constexpr int kChartRefreshIntervalMs = 50;  // at most 20 redraws a second

// The panes, top to bottom.
enum class ChartPaneId { kTrend, kDMark, kStrength, kBricks };
inline constexpr ChartPaneId kChartPanes[] = {ChartPaneId::kTrend, ChartPaneId::kDMark,
                                              ChartPaneId::kStrength, ChartPaneId::kBricks};

class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);
  ~ChartView() override;

  // Keeps a copy of the snapshot; the panes show it pane by pane once the refresh timer fires.
  void Refresh(const ChartSnapshot& snapshot);
  // Shows the last snapshot handed over at once.
  void ApplyNow();
  // Shows a copy of `snapshot` at once.
  void Show(const ChartSnapshot& snapshot);
  // Shows a copy of `snapshot` pane by pane, one pane per turn of the event loop.
  void ShowInSteps(const ChartSnapshot& snapshot);
  // Whether some pane still shows an older snapshot than the one handed over.
  bool redraw_pending() const { return stale_panes_ != 0; }

  const ChartViewport& viewport() const { return viewport_; }
  void SetViewport(const ChartViewport& viewport);
  // A widget shown right of the scroll bar.
  void SetCornerWidget(QWidget* widget);

  // Where, in this widget's coordinates, a price at a candle of the shown snapshot is drawn.
  QPoint TrendPosition(int candle, double price) const;
  QPoint BrickPosition(int candle, double price) const;
  // The shown price labels of the fills, and where they stand (this widget's coordinates).
  std::vector<QString> MarkerLabels() const;
  std::vector<QRect> MarkerLabelPlaces() const;
  // What a fill's mark tells on hover.
  QString MarkerTip(int marker) const;
  // A pane, for inspection: its plot area in this widget's coordinates, its labels.
  const ChartPane& pane(ChartPaneId id) const;
  QRect PlotArea(ChartPaneId id) const;
  // The points a line of a pane was given (candle, value), oldest first.
  std::vector<QPointF> LinePoints(ChartPaneId id, int line) const;
  // How many times the panes were loaded with a snapshot.
  int redraws() const { return redraws_; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Redraw();
  // Marks every pane stale and redraws them one per turn of the event loop.
  void RedrawInSteps();
  void RedrawNextStalePane();
  void RedrawPane(ChartPaneId id);
  void UpdateTrendPane();
  void UpdateBrickPane();
  void UpdateDMarkPane();
  void UpdateStrengthPane();
  void UpdateScrollBar();
  void PlaceMarkerLabels();
  void OnScrollBarMoved(int value);
  void OnMarkerHovered(const QPointF& point, bool entered);
  ChartPane& PaneOf(ChartPaneId id) const;
  QPoint PanePosition(const ChartPane& pane, int candle, double price) const;

  std::unique_ptr<ChartSnapshot> pending_;
  std::unique_ptr<ChartSnapshot> shown_;
  bool has_pending_ = false;
  ChartViewport viewport_;
  QTimer refresh_timer_;
  QTimer relayout_timer_;
  QTimer step_timer_;
  unsigned stale_panes_ = 0;  // one bit per pane, in the order of kChartPanes
  int next_pane_ = 0;
  QScrollBar* scroll_bar_ = nullptr;
  QHBoxLayout* bottom_row_ = nullptr;
  std::unique_ptr<ChartPane> trend_;
  std::unique_ptr<ChartPane> bricks_;
  std::unique_ptr<ChartPane> d_mark_;
  std::unique_ptr<ChartPane> strength_;
  QScatterSeries* buy_entries_ = nullptr;
  QScatterSeries* sell_entries_ = nullptr;
  QScatterSeries* exits_ = nullptr;
  std::vector<QGraphicsSimpleTextItem*> marker_labels_;
  bool updating_scroll_bar_ = false;
  int redraws_ = 0;
};

}  // namespace trevik
