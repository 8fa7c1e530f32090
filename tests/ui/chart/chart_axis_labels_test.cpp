#include "ui/chart/chart_axis_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace trevik {
namespace {

TEST(ChartAxisLabels, RoundStepsAreOneTwoTwoAndAHalfOrFiveOnTheGrid) {
  const struct {
    double at_least;
    double grid;
    double step;
  } cases[] = {
      {0.3, 0.25, 0.5},    {0.1, 0.25, 0.25},     {3.1, 0.25, 5.0},  {2.2, 0.25, 2.5},
      {7.0, 0.25, 10.0},   {11.0, 0.25, 20.0},    {0.03, 0.0, 0.05}, {0.021, 0.0, 0.025},
      {130.0, 0.0, 200.0}, {0.02, 0.03125, 0.25}, {3.0, 1.0, 5.0},   {0.0, 0.25, 0.25},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(RoundStep(c.at_least, c.grid), c.step) << c.at_least << " " << c.grid;
  }
}

TEST(ChartAxisLabels, PricesStandOnRoundValuesOfTheTickGridWithSeparators) {
  std::vector<AxisLabel> labels;
  // 43.4 points over 200 pixels: at least 5.2 points between labels, so every 10 points.
  PriceAxisLabels(11960.3, 12003.7, 200.0, 0.25, 2, 0, labels);
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels[0].text, "11,970.00");
  EXPECT_EQ(labels[3].text, "12,000.00");
  for (const AxisLabel& label : labels) {
    EXPECT_GE(label.value, 11960.3);
    EXPECT_LE(label.value, 12003.7);
    EXPECT_NEAR(std::fmod(label.value, 10.0), 0.0, 1e-9) << label.text;
  }
  // A narrow range in a tall pane still keeps to the tick grid.
  PriceAxisLabels(100.1, 100.9, 400.0, 0.25, 2, 0, labels);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "100.25");
  EXPECT_EQ(labels[2].text, "100.75");
  // Prices in 32nds are written as the status row writes them.
  PriceAxisLabels(119.9, 121.1, 100.0, 1.0 / 32.0, 5, 32, labels);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0].text, "120'00.00");
}

TEST(ChartAxisLabels, IndicatorValuesGetTheDecimalsOfTheirStep) {
  std::vector<AxisLabel> labels;
  ValueAxisLabels(-1.3, 1.3, 200.0, labels);
  ASSERT_FALSE(labels.empty());
  std::vector<std::string> texts;
  for (const AxisLabel& label : labels) {
    texts.push_back(label.text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"-1.0", "-0.5", "0.0", "0.5", "1.0"}));
  ValueAxisLabels(0.0, 2500.0, 100.0, labels);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels.back().text, "2,000");
}

// Minute candles from 2020-12-01 23:00 (oldest) on.
std::unique_ptr<SnapshotSeries> MinuteSeries(int count) {
  auto series = std::make_unique<SnapshotSeries>();
  series->count = count;
  for (int i = 0; i < count; ++i) {
    const int minutes = 23 * 60 + i;
    const int day = 1 + minutes / (24 * 60);
    // Written through a buffer wide enough for any int, then copied: the key holds 14 digits.
    char key[32];
    std::snprintf(key, sizeof key, "202012%02d%02d%02d00", day % 100, minutes / 60 % 24,
                  minutes % 60);
    std::memcpy(series->candles[i].time_key, key, sizeof series->candles[i].time_key - 1);
    series->candles[i].time_key[sizeof series->candles[i].time_key - 1] = '\0';
  }
  return series;
}

TEST(ChartAxisLabels, TimesStandWhereTheClockPassesARoundIntervalAtLeastAGapApart) {
  const auto series = MinuteSeries(120);
  std::vector<AxisLabel> labels;
  // 10 pixels a candle: a label takes 6.4 minutes, so every 10 minutes.
  TimeAxisLabels(*series, CandleRange{0, 60}, 600.0, labels);
  ASSERT_EQ(labels.size(), 6u);  // 23:00 to 23:50
  EXPECT_EQ(labels[0].text, "23:00");
  EXPECT_EQ(labels[1].text, "23:10");
  EXPECT_DOUBLE_EQ(labels[1].value, 10.0);
  // Further on the day changes: its label says so.
  TimeAxisLabels(*series, CandleRange{40, 100}, 600.0, labels);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "23:40");
  EXPECT_EQ(labels[2].text, "12/02 00:00");
  for (std::size_t i = 1; i < labels.size(); ++i) {
    EXPECT_GE((labels[i].value - labels[i - 1].value) * 10.0, kMinTimeLabelGap);
  }
  // Candles without a time (bricks built from history) get none.
  auto untimed = std::make_unique<SnapshotSeries>();
  untimed->count = 50;
  TimeAxisLabels(*untimed, CandleRange{0, 50}, 500.0, labels);
  EXPECT_TRUE(labels.empty());
}

}  // namespace
}  // namespace trevik
