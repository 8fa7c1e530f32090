#pragma once

// The chart view: the trend chart's candles with the lead, progress, center and trend lines
// and the entry and exit fills with their prices, the brick chart with the X, Y and Z lines,
// the D mark and the trading strength in panes of their own, the trend state as the shade of
// the trend chart. It draws a snapshot it was handed; refreshes are gathered by a short timer
// so a burst of ticks redraws once. The wheel and the + and - keys zoom, the scroll bar and the
// arrow keys move through the 721 kept candles.

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "ui/chart/chart_snapshot.h"
#include "ui/chart/chart_viewport.h"

class QCandlestickSeries;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QScatterSeries;
class QScrollBar;
class QValueAxis;

namespace trevik {

inline constexpr int kChartRefreshIntervalMs = 50;  // at most 20 redraws a second

class ChartView : public QWidget {
  Q_OBJECT

 public:
  explicit ChartView(QWidget* parent = nullptr);
  ~ChartView() override;

  // Keeps a copy of the snapshot; the charts show it when the refresh timer fires.
  void Refresh(const ChartSnapshot& snapshot);
  // Shows the last snapshot handed over at once.
  void ApplyNow();

  const ChartViewport& viewport() const { return viewport_; }
  void SetViewport(const ChartViewport& viewport);

  // Where, in this widget's coordinates, a price at a candle of the shown snapshot is drawn.
  QPoint TrendPosition(int candle, double price) const;
  QPoint BrickPosition(int candle, double price) const;
  // The shown price labels of the fills, for inspection.
  std::vector<QString> MarkerLabels() const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Pane;

  void Redraw();
  void UpdateTrendPane();
  void UpdateBrickPane();
  void UpdateOscillatorPanes();
  void UpdateScrollBar();
  void PlaceMarkerLabels();
  void OnScrollBarMoved(int value);
  QPoint PanePosition(const Pane& pane, int candle, double price) const;

  std::unique_ptr<ChartSnapshot> pending_;
  std::unique_ptr<ChartSnapshot> shown_;
  bool has_pending_ = false;
  ChartViewport viewport_;
  QTimer refresh_timer_;
  QScrollBar* scroll_bar_ = nullptr;
  std::unique_ptr<Pane> trend_;
  std::unique_ptr<Pane> bricks_;
  std::unique_ptr<Pane> d_mark_;
  std::unique_ptr<Pane> strength_;
  QScatterSeries* buy_entries_ = nullptr;
  QScatterSeries* sell_entries_ = nullptr;
  QScatterSeries* exits_ = nullptr;
  std::vector<QGraphicsSimpleTextItem*> marker_labels_;
  bool updating_scroll_bar_ = false;
};

}  // namespace trevik
