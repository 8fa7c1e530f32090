#include "ui/chart/chart_view.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chart_test_support.h"
#include "ui/chart/chart_pane.h"

namespace trevik {
namespace {

using chart_testing::kCandles;
using chart_testing::KnownCandle;
using chart_testing::KnownCandleAt;

bool Reddish(const QColor& c) {
  return c.red() > 170 && c.green() < 110 && c.blue() < 110;
}
bool Bluish(const QColor& c) {
  return c.blue() > 150 && c.red() < 110 && c.green() < 140;
}
bool Dark(const QColor& c) {
  return c.red() < 70 && c.green() < 70 && c.blue() < 70;
}

// The price labels of the fills shown, sorted.
std::vector<std::string> SortedLabels(const ChartView& view) {
  std::vector<std::string> labels;
  for (const QString& label : view.MarkerLabels()) {
    labels.push_back(label.toStdString());
  }
  std::sort(labels.begin(), labels.end());
  return labels;
}

class ChartViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snapshot_ = chart_testing::KnownSnapshot(1);
    view_.resize(1000, 900);
    view_.SetViewport(ChartViewport{kCandles, 0});
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  QImage Grab() {
    QCoreApplication::processEvents();
    return view_.grab().toImage();
  }

  // The colour found most often in a small square around the point.
  static QColor ColourAround(const QImage& image, QPoint at, int reach = 1) {
    int red = 0;
    int blue = 0;
    int dark = 0;
    int other = 0;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const QColor c = image.pixelColor(at + QPoint(dx, dy));
        (Reddish(c) ? red : Bluish(c) ? blue : Dark(c) ? dark : other)++;
      }
    }
    const int most = std::max({red, blue, dark, other});
    if (most == red)
      return QColor(Qt::red);
    if (most == blue)
      return QColor(Qt::blue);
    if (most == dark)
      return QColor(Qt::black);
    return QColor(Qt::white);
  }

  std::unique_ptr<ChartSnapshot> snapshot_;
  ChartView view_;
};

TEST_F(ChartViewTest, DrawsTheCandlesAndTheFillsOfAKnownSnapshot) {
  view_.Refresh(*snapshot_);
  view_.ApplyNow();
  const QImage image = Grab();

  // Candle bodies: rising candles red, falling candles blue, on both charts.
  for (int k : {10, 11, 26, 33, 56, 57}) {
    const KnownCandle candle = KnownCandleAt(k);
    const double mid = (candle.open + candle.close) / 2.0;
    const QColor expected = k % 2 == 0 ? QColor(Qt::red) : QColor(Qt::blue);
    EXPECT_EQ(ColourAround(image, view_.TrendPosition(k, mid)), expected) << "trend " << k;
    EXPECT_EQ(ColourAround(image, view_.BrickPosition(k, mid)), expected) << "brick " << k;
  }
  // The sell entry (blue) sits on a rising candle, the exit (black) on a falling one, the buy
  // entry (red) below its candle.
  const KnownCandle entry_candle = KnownCandleAt(20);
  EXPECT_EQ(
      ColourAround(image, view_.TrendPosition(20, (entry_candle.open + entry_candle.close) / 2.0)),
      QColor(Qt::blue));
  EXPECT_EQ(ColourAround(image, view_.TrendPosition(40, snapshot_->markers[1].price)),
            QColor(Qt::black));
  EXPECT_EQ(ColourAround(image, view_.TrendPosition(50, snapshot_->markers[2].price)),
            QColor(Qt::red));
  EXPECT_EQ(SortedLabels(view_), (std::vector<std::string>{"15,013.00", "15,022.00", "15,023.25"}));

  // The rising trend shades the trend chart's plot area.
  const QPoint empty_area = view_.TrendPosition(3, KnownCandleAt(55).high);
  EXPECT_EQ(image.pixelColor(empty_area), QColor(0xff, 0xee, 0xee));

  std::error_code ignored;
  std::filesystem::create_directories(TREVIK_SCREENSHOT_DIR, ignored);
  image.save(QStringLiteral(TREVIK_SCREENSHOT_DIR "/chart_view.png"));
}

TEST_F(ChartViewTest, RefreshesAreGatheredAndShownByTheTimer) {
  view_.Refresh(*snapshot_);
  EXPECT_TRUE(view_.MarkerLabels().empty());  // nothing drawn before the timer fires
  snapshot_->markers[0].price += 1.0;
  view_.Refresh(*snapshot_);  // the later snapshot wins
  EXPECT_TRUE(QTest::qWaitFor([this] { return !view_.MarkerLabels().empty(); }, 5000));
  EXPECT_EQ(SortedLabels(view_), (std::vector<std::string>{"15,014.00", "15,022.00", "15,023.25"}));
}

// Fully zoomed out in a narrow view, two candles share each pixel column of the plot and are
// drawn as one: the known candles alternate rising and falling, and each pair (rising, then
// falling a little higher) merges into one rising candle, so the plot turns red. In a wide
// view every candle has its column and both colours show.
TEST_F(ChartViewTest, ZoomedOutCandlesSharingAColumnAreDrawnAsOne) {
  const auto full = chart_testing::FullSnapshot();
  const auto count_colours = [this, &full](int width, const char* picture) {
    view_.resize(width, 700);
    view_.SetViewport(ChartViewport{kSeriesLength, 0});
    view_.Refresh(*full);
    view_.ApplyNow();
    const QImage image = Grab();
    image.save(QStringLiteral(TREVIK_SCREENSHOT_DIR "/") + QString::fromLatin1(picture));
    const KnownCandle first = KnownCandleAt(0);
    const KnownCandle last = KnownCandleAt(kSeriesLength - 1);
    const QRect plot =
        QRect(view_.TrendPosition(0, last.high), view_.TrendPosition(720, first.low)).normalized();
    int red = 0;
    int blue = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
      for (int x = plot.left(); x <= plot.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        red += Reddish(c) ? 1 : 0;
        blue += Bluish(c) ? 1 : 0;
      }
    }
    return std::make_pair(red, blue);
  };
  std::error_code ignored;
  std::filesystem::create_directories(TREVIK_SCREENSHOT_DIR, ignored);
  const auto [wide_red, wide_blue] = count_colours(1000, "chart_view_zoomed_out.png");
  EXPECT_GT(wide_red, 300);
  EXPECT_GT(wide_blue, wide_red / 2);
  const auto [narrow_red, narrow_blue] = count_colours(600, "chart_view_zoomed_out_narrow.png");
  EXPECT_GT(narrow_red, 300);
  EXPECT_LT(narrow_blue, narrow_red / 50);
}

TEST_F(ChartViewTest, ZoomAndScrollChooseTheCandlesAndFillsShown) {
  view_.Refresh(*snapshot_);
  view_.ApplyNow();
  const struct {
    ChartViewport viewport;
    std::vector<std::string> labels;
  } cases[] = {
      {ChartViewport{20, 0}, {"15,022.00", "15,023.25"}},   // candles 40 to 59
      {ChartViewport{21, 19}, {"15,013.00", "15,023.25"}},  // candles 20 to 40
      {ChartViewport{20, 20}, {"15,013.00"}},               // candles 20 to 39
      {ChartViewport{30, 100}, {"15,013.00"}},              // as far back as it goes: 0 to 29
  };
  for (const auto& c : cases) {
    view_.SetViewport(c.viewport);
    EXPECT_EQ(SortedLabels(view_), c.labels)
        << c.viewport.visible << " " << c.viewport.newest_offset;
  }
  // The wheel zooms; the keys scroll back and to the newest again.
  view_.SetViewport(ChartViewport{40, 0});
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&view_, &wheel);
  EXPECT_EQ(view_.viewport().visible, 30);
  QTest::keyClick(&view_, Qt::Key_Left);
  EXPECT_EQ(view_.viewport().newest_offset, 3);
  QTest::keyClick(&view_, Qt::Key_End);
  EXPECT_EQ(view_.viewport().newest_offset, 0);
}

// Every pane keeps a plot at the chart tab's size, each price label is drawn whole, on a round
// value of the tick grid, with thousands separators, and the trend and brick charts carry times.
TEST_F(ChartViewTest, EveryPaneHasAPlotAndWholeLabelsAtTheTabsSize) {
  view_.resize(710, 500);
  view_.Refresh(*snapshot_);
  view_.ApplyNow();
  QCoreApplication::processEvents();
  for (ChartPaneId id : kChartPanes) {
    SCOPED_TRACE(static_cast<int>(id));
    const QRect plot = view_.PlotArea(id);
    EXPECT_GE(plot.height(), 40);
    EXPECT_GE(plot.width(), 500);
    EXPECT_TRUE(view_.rect().contains(plot));
    // Every label of a value within the plot is drawn whole, beside the plot.
    const ChartPane& pane = view_.pane(id);
    const QStringList drawn = pane.DrawnValueLabels();
    EXPECT_GE(drawn.size(), 2);
    EXPECT_EQ(drawn, pane.ValueLabelsInPlot());
  }
  for (ChartPaneId id : {ChartPaneId::kTrend, ChartPaneId::kBricks}) {
    for (const AxisLabel& label : view_.pane(id).value_labels()) {
      EXPECT_NEAR(std::fmod(label.value, 0.25), 0.0, 1e-9) << label.text;
      EXPECT_NE(label.text.find(','), std::string::npos) << label.text;
    }
  }
  // Trend candles are minutes from 10:00: the time axis says so.
  const QStringList times = view_.pane(ChartPaneId::kTrend).DrawnTimeLabels();
  ASSERT_FALSE(times.empty());
  for (const QString& time : times) {
    EXPECT_EQ(time.size(), 5) << time.toStdString();
    EXPECT_EQ(time.mid(2, 1), QStringLiteral(":"));
  }
  std::error_code ignored;
  std::filesystem::create_directories(TREVIK_SCREENSHOT_DIR, ignored);
  Grab().save(QStringLiteral(TREVIK_SCREENSHOT_DIR "/chart_view_tab_size.png"));
}

TEST_F(ChartViewTest, LabelsOfFillsCloseTogetherDoNotOverlap) {
  // A fill on each of twelve neighbouring candles, at nearly the same price.
  snapshot_->marker_count = 0;
  for (int k = 45; k < 57; ++k) {
    const KnownCandle candle = KnownCandleAt(k);
    snapshot_->markers[snapshot_->marker_count++] = ChartMarker{
        k, (candle.open + candle.close) / 2.0, k % 2 == 0, k % 3 == 0 ? kSideBuy : kSideSell};
  }
  view_.resize(700, 500);
  view_.Refresh(*snapshot_);
  view_.ApplyNow();
  QCoreApplication::processEvents();
  const std::vector<QRect> places = view_.MarkerLabelPlaces();
  ASSERT_GE(places.size(), 3u);
  EXPECT_LT(places.size(), 12u);  // the others tell their price on hover
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_TRUE(view_.PlotArea(ChartPaneId::kTrend).adjusted(-1, -1, 1, 1).contains(places[i]));
    for (std::size_t j = i + 1; j < places.size(); ++j) {
      EXPECT_FALSE(places[i].adjusted(1, 1, -1, -1).intersects(places[j].adjusted(1, 1, -1, -1)))
          << i << " " << j;
    }
  }
  EXPECT_EQ(view_.MarkerTip(0).toStdString(), "청산 15,025.50");
  Grab().save(QStringLiteral(TREVIK_SCREENSHOT_DIR "/chart_view_close_fills.png"));
}

}  // namespace
}  // namespace trevik

namespace trevik {
namespace {

// A live refresh draws the panes one per turn of the event loop: nothing is drawn while the
// handler that handed the snapshot over runs, and once the turns are taken every pane shows
// what a view that drew it at once shows.
TEST(ChartViewStepsTest, ALiveRefreshIsDrawnAPanePerTurnOfTheEventLoop) {
  const auto snapshot = chart_testing::KnownSnapshot(1);
  ChartView at_once;
  ChartView in_steps;
  for (ChartView* view : {&at_once, &in_steps}) {
    view->resize(1000, 900);
    view->SetViewport(ChartViewport{kCandles, 0});
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  }
  at_once.Show(*snapshot);
  EXPECT_FALSE(at_once.redraw_pending());

  in_steps.ShowInSteps(*snapshot);
  EXPECT_TRUE(in_steps.redraw_pending());
  for (ChartPaneId id : kChartPanes) {
    EXPECT_TRUE(in_steps.LinePoints(id, 0).empty()) << static_cast<int>(id);
  }
  ASSERT_TRUE(QTest::qWaitFor([&in_steps] { return !in_steps.redraw_pending(); }, 5000));
  // The charts lay out their new margins on later turns; both views are compared settled.
  QTest::qWait(100);
  ASSERT_FALSE(in_steps.redraw_pending());
  for (ChartPaneId id : kChartPanes) {
    SCOPED_TRACE(static_cast<int>(id));
    EXPECT_FALSE(in_steps.LinePoints(id, 0).empty());
    EXPECT_EQ(in_steps.LinePoints(id, 0), at_once.LinePoints(id, 0));
    EXPECT_EQ(in_steps.pane(id).DrawnValueLabels(), at_once.pane(id).DrawnValueLabels());
  }
  EXPECT_EQ(SortedLabels(in_steps), SortedLabels(at_once));

  // A full redraw (a zoom) while panes wait draws them all at once and leaves none waiting.
  in_steps.ShowInSteps(*snapshot);
  in_steps.SetViewport(ChartViewport{kCandles / 2, 0});
  EXPECT_FALSE(in_steps.redraw_pending());
}

}  // namespace
}  // namespace trevik
