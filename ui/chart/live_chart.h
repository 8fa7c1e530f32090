#pragma once

// The chart as the main window shows it: the page of its "차트" tab and, on request, a window
// of its own that can be resized and maximised, both showing the traded item from the engine.
// The engine's chart refreshes are gathered: a snapshot is taken at most every 50 ms, and only
// while a chart is seen (the tab shown or the window open), and the views redraw it a pane at
// a time. A chart that comes into view catches up at once.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui/chart/chart_trades.h"

class QPushButton;

namespace trevik {

class CTradeDataBase;
class ChartView;
class TradingEngine;
struct ChartSnapshot;

inline constexpr const char* kChartWindowButtonText = "새 창으로 보기";

// The window of its own: one chart view, resizable, with the minimise and maximise buttons.
class ChartWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit ChartWindow(QWidget* parent);
  ChartView* view() const { return view_; }

 Q_SIGNALS:
  void Shown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ChartView* view_ = nullptr;
};

class LiveChart final : public QWidget {
  Q_OBJECT

 public:
  LiveChart(const TradingEngine& engine, CTradeDataBase& store, QWidget* parent = nullptr);
  ~LiveChart() override;

  // The engine's chart of `slot` changed (the chart follows slot 0, the traded item).
  void EngineChanged(int slot);
  // Opens the chart's own window (or raises it), showing the chart at once.
  void OpenWindow();

  ChartView* view() const { return view_; }
  // The last snapshot taken.
  const ChartSnapshot& snapshot() const { return *snapshot_; }
  // The chart's own window; null until it was first opened.
  ChartWindow* chart_window() const { return window_; }
  QPushButton* window_button() const { return window_button_; }
  // Whether some chart is on screen: the tab page or the window of its own.
  bool Seen() const;
  // How many snapshots were taken from the engine (the chart's work on refreshes).
  int snapshots_taken() const { return snapshots_taken_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // How the views show a new snapshot: all at once (a chart that comes into view), or a pane
  // per turn of the event loop (the live refreshes).
  enum class Redraw { kAtOnce, kInSteps };
  void TakeSnapshot(Redraw redraw);

  const TradingEngine& engine_;
  CTradeDataBase& store_;
  ChartView* view_ = nullptr;
  QPushButton* window_button_ = nullptr;
  QPointer<ChartWindow> window_;
  QTimer refresh_timer_;
  std::unique_ptr<ChartSnapshot> snapshot_;
  ChartTradeHistory trades_;  // the day's closed trades the chart marks
  bool stale_ = true;         // the engine changed while no chart was seen
  int snapshots_taken_ = 0;
};

}  // namespace trevik
