/*
 * Shows the engine's slot-0 chart on the tab page and, on request, in a separate window.
 * EngineChanged only marks the chart stale and, while a chart is seen, starts a single-shot 50 ms
 * timer. Its timeout takes one snapshot for the whole burst and hands it to the visible views in
 * steps. A view coming into view takes a fresh snapshot at once if the chart is stale, or shows
 * the last one again. Both views share one snapshot, refilled in place.
 */
#include "ui/chart/live_chart.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "engine/trading_engine.h"
#include "ui/chart/chart_snapshot.h"
#include "ui/chart/chart_view.h"

namespace trevik {

namespace {

constexpr int kChartWindowWidth = 1100;
constexpr int kChartWindowHeight = 820;

}  // namespace

ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("chart_window"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("차트"));
  view_ = new ChartView(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  resize(kChartWindowWidth, kChartWindowHeight);
}

void ChartWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Q_EMIT Shown();
}

LiveChart::LiveChart(const TradingEngine& engine, CTradeDataBase& store, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      store_(store),
      snapshot_(std::make_unique<ChartSnapshot>()) {
  setObjectName(QStringLiteral("live_chart"));
  view_ = new ChartView(this);
  window_button_ = new QPushButton(QString::fromUtf8(kChartWindowButtonText), view_);
  window_button_->setObjectName(QStringLiteral("chart_window_button"));
  window_button_->setToolTip(QStringLiteral("차트를 크기를 바꿀 수 있는 창에 따로 엽니다"));
  view_->SetCornerWidget(window_button_);
  connect(window_button_, &QPushButton::clicked, this, &LiveChart::OpenWindow);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  refresh_timer_.setObjectName(QStringLiteral("chart_snapshot"));
  refresh_timer_.setSingleShot(true);
  refresh_timer_.setInterval(kChartRefreshIntervalMs);
  connect(&refresh_timer_, &QTimer::timeout, this, [this] { TakeSnapshot(Redraw::kInSteps); });
}

LiveChart::~LiveChart() {
  // The window's parent is the top-level window, not this widget, so it is deleted here. The
  // QPointer is null once Qt has destroyed the window, and deleting null does nothing.
  delete window_.data();
}

bool LiveChart::Seen() const {
  const ChartWindow* window = window_.data();
  return isVisible() || (window != nullptr && window->isVisible());
}

void LiveChart::EngineChanged(int slot) {
  if (slot != 0) {
    return;
  }
  stale_ = true;
  // A running timer is left alone, so the snapshot follows the first change of a burst by at most
  // 50 ms.
  if (Seen() && !refresh_timer_.isActive()) {
    refresh_timer_.start();
  }
}

void LiveChart::OpenWindow() {
  ChartWindow* chart_window = window_.data();
  if (chart_window == nullptr) {
    // A window of its own that stays with the main window (above it, closed with it).
    chart_window = new ChartWindow(window());
    window_ = chart_window;
    // Connected once, when the window is made; later calls find the window and only show and raise
    // it.
    connect(chart_window, &ChartWindow::Shown, this, [this, chart_window] {
      if (stale_) {
        TakeSnapshot(Redraw::kAtOnce);
      } else {
        chart_window->view()->Show(*snapshot_);
      }
    });
  }
  chart_window->show();
  chart_window->raise();
  chart_window->activateWindow();
}

void LiveChart::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (stale_) {
    TakeSnapshot(Redraw::kAtOnce);
  } else {
    view_->Show(*snapshot_);  // the newest snapshot, taken for the window of its own
  }
}

void LiveChart::TakeSnapshot(Redraw redraw) {
  // A direct call, from a show, also cancels a pending timed snapshot.
  refresh_timer_.stop();
  if (!Seen()) {
    return;  // stays stale: the chart catches up when it is shown
  }
  ++snapshots_taken_;
  // Only a taken snapshot clears stale_, so a change that arrives while no chart is seen is caught
  // up on the next show.
  stale_ = false;
  FillChartSnapshot(engine_, 0, *snapshot_);
  // The day's closed trades come from the store: the book keeps only the current position.
  trades_.Follow(store_, engine_.login().account_number, snapshot_->item_code,
                 OldestCandleTime(*snapshot_), engine_.counters().closed_trades_today);
  AddStoredTradeMarkers(trades_.trades(), engine_.slot(0).book, *snapshot_);
  const auto show = [this, redraw](ChartView& view) {
    if (redraw == Redraw::kAtOnce) {
      view.Show(*snapshot_);
    } else {
      view.ShowInSteps(*snapshot_);
    }
  };
  // A hidden view is skipped; its showEvent later shows snapshot_ again.
  if (isVisible()) {
    show(*view_);
  }
  ChartWindow* chart_window = window_.data();
  if (chart_window != nullptr && chart_window->isVisible()) {
    chart_window->setWindowTitle(
        QStringLiteral("차트 - %1").arg(QString::fromLatin1(snapshot_->item_code)));
    show(*chart_window->view());
  }
}

}  // namespace trevik
