/*
 * Tests the chart history loader. Minute or tick history rows are written into a ChartState, then
 * HandleMinuteHistoryPage or HandleTickHistoryPage either asks for the next page, completes the
 * history or completes a refresh. A completed chart holds 721 candles; its arrays mirror the
 * series and its indicators equal a full recomputation. ApplyPriceToFormingCandle then moves the
 * forming candle and ApplyTrendTick rolls it. For minute charts, CheckMinuteCandleRoll marks a
 * candle that is over, and the next tick asks for the newest page again as a refresh. A chart
 * whose newest candle is already over when loading ends waits in kLoading until that refresh
 * arrives.
 */
#include "engine/chart/history_loader.h"

#include <gtest/gtest.h>

#include "engine/chart/bricks.h"
#include "engine/chart/indicators.h"
#include "engine/chart/line_direction.h"
#include "series_test_support.h"

namespace trevik {
namespace {

using testing_support::ClockAt;
using testing_support::HistoryRow;
using testing_support::MinuteMarket;

// 13 × 3600 = 46,800 seconds after midnight.
constexpr int kHistoryEnd = 13 * 3600;  // the history runs up to 13:00

using testing_support::DifferenceFromRecomputation;
using testing_support::kWholeSeriesDirections;

// The rows with every price of row `first` and older moved by `offset`: a refresh page whose
// completed candles differ from what the chart held.
std::vector<HistoryRow> MovedFrom(std::vector<HistoryRow> rows, std::size_t first, double offset) {
  // As the tests call it, with first = 1 row 0 stays as it was and each later row moves by the
  // offset.
  for (std::size_t i = first; i < rows.size(); ++i) {
    rows[i].open += offset;
    rows[i].high += offset;
    rows[i].low += offset;
    rows[i].close += offset;
  }
  return rows;
}

// A minute chart (1-minute candles) fed from a market whose minute history ends at 13:00.
class MinuteHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = testing_support::NewChartState();
    settings_ = testing_support::DefaultChartSettings();
    // One trade every 15 seconds from 800 minutes before 13:00 to 13:00:05, so the market has more
    // minutes than the 721 candles a chart keeps.
    for (int second = kHistoryEnd - 800 * 60; second <= kHistoryEnd + 5; second += 15) {
      market_.Trade(second, market_.NextPrice());
    }
    // With these values the first request goes to the minute history window as the first page.
    const ChartRequest first = InitialiseChart(*state_, ChartInitValues{1, 1, 20, 100});
    EXPECT_EQ(first.window, kMinuteHistoryWindow);
    EXPECT_EQ(first.page, kFirstPage);
  }

  // Writes rows the way the history answer does, then hands the page to the chart.
  HistoryPageResult Page(const std::vector<HistoryRow>& rows, int clock_second) {
    for (const HistoryRow& row : rows) {
      testing_support::WriteRow(*state_, row);
    }
    // The page handler reads the rows already written, so writing must come first.
    return HandleMinuteHistoryPage(*state_, settings_, ClockAt(clock_second));
  }

  // Loads the whole history; the chart's clock is `clock_second`.
  HistoryPageResult LoadHistory(int clock_second) {
    // A first page of 400 cannot fill 721 candles, so it must ask for more; the second page
    // completes the history.
    const HistoryPageResult first = Page(market_.Rows(0, 400), clock_second);
    EXPECT_EQ(first.outcome, HistoryOutcome::kRequestNextPage);
    return Page(market_.Rows(400, 400), clock_second);
  }

  TrendTickResult Tick(int second, double price) {
    market_.Trade(second, price);
    const std::string clock = ClockAt(second);
    // The clock text is split after eight characters into date and time, and the forming candle
    // takes the price before ApplyTrendTick reads it.
    ApplyPriceToFormingCandle(state_->trend, price, clock.substr(0, 8).c_str(),
                              clock.substr(8).c_str());
    return ApplyTrendTick(*state_, settings_);
  }

  void ExpectArraysMirrorTheSeries() {
    for (int index = 0; index < kSeriesLength; ++index) {
      const Candle& candle = state_->trend.candles[index];
      // Candle k is mirrored into element 720 − k of each array.
      ASSERT_EQ(state_->trend.closes[720 - index], candle.close) << index;
      ASSERT_EQ(state_->trend.highs[720 - index], candle.high) << index;
      ASSERT_EQ(state_->trend.lows[720 - index], candle.low) << index;
    }
  }

  void ExpectIndicatorsOfAFullRecomputation() {
    // The copy is recomputed in full and each candle is compared with the loader's; an empty
    // string from FirstDifference means no field differs.
    auto copy = std::make_unique<CandleSeries>(state_->trend);
    RecomputeIndicators(*copy, settings_.trend, nullptr);
    for (int index = 0; index < kSeriesLength; ++index) {
      ASSERT_EQ(
          testing_support::FirstDifference(copy->candles[index], state_->trend.candles[index]), "")
          << index;
    }
  }

  std::unique_ptr<ChartState> state_;
  ChartSettings settings_{};
  MinuteMarket market_{7};
};

TEST_F(MinuteHistoryTest, AFirstPageOf400WhileLoadingAsksForTheNextPage) {
  // At 13:00:10 the newest candle (13:00) is not over, so loading goes on normally.
  const HistoryPageResult first = Page(market_.Rows(0, 400), kHistoryEnd + 10);
  EXPECT_EQ(first.outcome, HistoryOutcome::kRequestNextPage);
  EXPECT_EQ(first.request.window, kMinuteHistoryWindow);
  EXPECT_EQ(first.request.page, kNextPage);
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kNotLoaded);
  // history_count counts the candles written so far.
  EXPECT_EQ(state_->history_count, 400);
}

TEST_F(MinuteHistoryTest, TheSecondPageCompletesTheHistoryAt721Candles) {
  const HistoryPageResult done = LoadHistory(kHistoryEnd + 10);
  EXPECT_EQ(done.outcome, HistoryOutcome::kHistoryCompleted);
  EXPECT_TRUE(done.became_ready);
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kReady);
  // 800 rows arrive but only indices 0 to 720 are kept.
  EXPECT_EQ(state_->history_count, 721);
  EXPECT_STREQ(state_->trend.candles[0].time, "1300");
  // Candle 720 is 720 minutes older than 13:00, which gives 01:00.
  EXPECT_STREQ(state_->trend.candles[720].time, "0100");
  ExpectArraysMirrorTheSeries();
  ExpectIndicatorsOfAFullRecomputation();
  EXPECT_NE(state_->trend.candles[0].sign_line, 0.0);
  EXPECT_NE(state_->trend.candles[0].reference_value[kSignLineIndex], 0.0);
  EXPECT_GT(state_->history_bricks.total, 0);
  EXPECT_NE(state_->base.candles[0].close, 0.0);
  // The base series is mirrored as well: its newest close sits in element 720.
  EXPECT_EQ(state_->base.closes[720], state_->base.candles[0].close);
}

TEST_F(MinuteHistoryTest, BothSeriesEqualAFullRecomputationAfterCompletionAndANewBrick) {
  LoadHistory(kHistoryEnd + 10);
  ASSERT_NE(state_->base.candles[0].sign_line, 0.0);
  ASSERT_NE(state_->base.candles[0].reference_value[kSignLineIndex], 0.0);
  ASSERT_NE(state_->trend.candles[0].reference_value[kSignLineIndex], 0.0);
  EXPECT_EQ(DifferenceFromRecomputation(state_->trend, settings_.trend, kWholeSeriesDirections),
            "");
  EXPECT_EQ(DifferenceFromRecomputation(state_->base, settings_.base, kWholeSeriesDirections), "");

  // A live brick: the base indicators follow the rolled series, brick 0 has its directions.
  settings_.bong_volume_use = false;
  const Candle newest = state_->base.candles[0];
  // A price a quarter above the up threshold forms one brick that closes at the threshold and
  // pushes the old newest brick to index 1.
  ASSERT_TRUE(ApplyBaseTick(*state_, settings_, newest.up_threshold + 0.25, "20261216", "130020"));
  ASSERT_EQ(state_->base.candles[1].close, newest.close);
  ASSERT_EQ(state_->base.candles[0].close, newest.up_threshold);
  // After a live brick the third argument is 0, where loading used kWholeSeriesDirections.
  EXPECT_EQ(DifferenceFromRecomputation(state_->base, settings_.base, 0), "");
}

TEST_F(MinuteHistoryTest, APageAddingNothingCompletesWithWhatArrived) {
  EXPECT_EQ(Page(market_.Rows(0, 300), kHistoryEnd + 10).outcome, HistoryOutcome::kRequestNextPage);
  // An empty page ends loading with the 300 candles already held: index 299 is filled and index
  // 300 stays empty.
  const HistoryPageResult done = Page({}, kHistoryEnd + 10);
  EXPECT_EQ(done.outcome, HistoryOutcome::kHistoryCompleted);
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kReady);
  EXPECT_NE(state_->trend.candles[299].close, 0.0);
  EXPECT_EQ(state_->trend.candles[300].close, 0.0);
}

TEST_F(MinuteHistoryTest, NothingIsWrittenBeyondIndex720) {
  LoadHistory(kHistoryEnd + 10);
  const Candle oldest = state_->trend.candles[720];
  // With 721 candles held, the append is refused and candle 720 keeps its values.
  EXPECT_FALSE(AppendHistoryCandle(*state_, "20261216", "1301", 1.0, 1.0, 1.0, 1.0, 1));
  EXPECT_EQ(state_->history_count, 721);
  EXPECT_EQ(testing_support::FirstDifference(state_->trend.candles[720], oldest), "");
}

TEST_F(MinuteHistoryTest, AChartWhoseNewestCandleIsOverWaitsInState1UntilARefreshPage) {
  const int clock = kHistoryEnd + 130;  // 13:02:10, the 13:00 candle ended at 13:01
  const HistoryPageResult done = LoadHistory(clock);
  EXPECT_EQ(done.outcome, HistoryOutcome::kHistoryCompleted);
  EXPECT_FALSE(done.became_ready);
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kLoading);
  // history_count is 0, as after a roll, and no ready state is reported.
  EXPECT_EQ(state_->history_count, 0);

  // The first tick in state 1 rolls the candle and asks for the newest candles again.
  const TrendTickResult first = Tick(clock + 1, 15000.0);
  // The first tick rolls: the 13:00 candle moves to index 1 and a first-page request is returned.
  EXPECT_TRUE(first.rolled);
  EXPECT_EQ(first.request.window, kMinuteHistoryWindow);
  EXPECT_EQ(first.request.page, kFirstPage);
  EXPECT_TRUE(state_->refresh_pending);
  const std::string rolled_time = state_->trend.candles[1].time;
  EXPECT_EQ(rolled_time, "1300");
  // Later ticks neither roll again nor form bricks while the chart waits.
  const Candle brick = state_->base.candles[0];
  for (int second = clock + 2; second < clock + 12; ++second) {
    const TrendTickResult later = Tick(second, 15000.0 + (second - clock) * 20.0);
    EXPECT_FALSE(later.rolled);
    // A window of 0 means no request is made.
    EXPECT_EQ(later.request.window, 0);
    // While the chart waits, ApplyBaseTick returns false and the brick at index 0 stays as it was.
    EXPECT_FALSE(
        ApplyBaseTick(*state_, settings_, 15000.0 + (second - clock) * 20.0, "20261216", "130200"));
  }
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kLoading);
  EXPECT_EQ(testing_support::FirstDifference(state_->base.candles[0], brick), "");

  // The refresh page of 400 candles makes the chart ready, with arrays mirroring the series.
  // Its completed candles differ from those held, so every direction must be walked again.
  const HistoryPageResult refreshed = Page(MovedFrom(market_.Rows(0, 400), 1, 7.5), clock + 12);
  EXPECT_EQ(refreshed.outcome, HistoryOutcome::kRefreshCompleted);
  EXPECT_TRUE(refreshed.became_ready);
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kReady);
  EXPECT_FALSE(state_->refresh_pending);
  EXPECT_EQ(state_->history_count, 721);
  // After the refresh, the newest candle is the 13:02 one.
  EXPECT_STREQ(state_->trend.candles[0].time, "1302");
  ExpectArraysMirrorTheSeries();
  ExpectIndicatorsOfAFullRecomputation();
  EXPECT_EQ(DifferenceFromRecomputation(state_->trend, settings_.trend, kWholeSeriesDirections),
            "");
}

TEST_F(MinuteHistoryTest, AReadyChartRollsAfterTheTimerFoundItsCandleOverAndRefreshes) {
  LoadHistory(kHistoryEnd + 10);
  Tick(kHistoryEnd + 20, 15001.0);
  // The timer checks at second 01 only, and only once the candle (13:00 + 1 min) is over.
  EXPECT_FALSE(CheckMinuteCandleRoll(*state_, ClockAt(kHistoryEnd + 1)));   // 13:00:01
  EXPECT_FALSE(CheckMinuteCandleRoll(*state_, ClockAt(kHistoryEnd + 62)));  // 13:01:02
  EXPECT_EQ(state_->history_count, 721);
  EXPECT_TRUE(CheckMinuteCandleRoll(*state_, ClockAt(kHistoryEnd + 61)));  // 13:01:01
  // The roll mark clears both history_count and trend_tick_count.
  EXPECT_EQ(state_->history_count, 0);
  EXPECT_EQ(state_->trend_tick_count, 0);

  const TrendTickResult rolled = Tick(kHistoryEnd + 62, 15002.0);
  EXPECT_TRUE(rolled.rolled);
  EXPECT_EQ(rolled.request.window, kMinuteHistoryWindow);
  EXPECT_EQ(rolled.request.page, kFirstPage);
  EXPECT_FALSE(Tick(kHistoryEnd + 63, 15003.0).indicators_updated);  // no history yet

  // The brokerage's completed candles differ from those built from the ticks.
  const double reference_before = state_->trend.candles[1].reference_value[kSignLineIndex];
  const HistoryPageResult refreshed =
      Page(MovedFrom(market_.Rows(0, 400), 1, 7.5), kHistoryEnd + 64);
  EXPECT_EQ(refreshed.outcome, HistoryOutcome::kRefreshCompleted);
  EXPECT_FALSE(refreshed.became_ready);
  EXPECT_FALSE(state_->refresh_pending);
  ExpectArraysMirrorTheSeries();
  ExpectIndicatorsOfAFullRecomputation();
  // Candle 1 has its directions from candle 2.
  auto copy = std::make_unique<CandleSeries>(state_->trend);
  // UpdateCandleDirections with index 1 derives candle 1 from candle 2; equality shows the loader
  // did the same.
  UpdateCandleDirections(*copy, 1);
  EXPECT_EQ(testing_support::FirstDifference(copy->candles[1], state_->trend.candles[1]), "");
  EXPECT_NE(state_->trend.candles[1].reference_value[kSignLineIndex], reference_before);
  EXPECT_EQ(DifferenceFromRecomputation(state_->trend, settings_.trend, 1), "");
  // Once the refresh is done, ticks update the indicators again.
  EXPECT_TRUE(Tick(kHistoryEnd + 65, 15004.0).indicators_updated);
}

// A refresh is one page whatever its row count (fewer than 400 on a short history, 399 after a
// dropped bad row): it never asks for more nor rebuilds the bricks.
TEST_F(MinuteHistoryTest, ARefreshPageOfAnyLengthCompletesTheRefresh) {
  for (const std::size_t rows : {std::size_t{250}, std::size_t{399}, std::size_t{0}}) {
    SCOPED_TRACE(rows);
    // SetUp runs again for each row count, so each pass starts from a new chart state.
    SetUp();
    // At 13:02:10 the chart is left waiting, so the next tick rolls and the following page is a
    // refresh.
    LoadHistory(kHistoryEnd + 130);
    const std::int64_t bricks = state_->history_bricks.total;
    Tick(kHistoryEnd + 131, 15000.0);
    const HistoryPageResult page = Page(market_.Rows(0, rows), kHistoryEnd + 132);
    EXPECT_EQ(page.outcome, HistoryOutcome::kRefreshCompleted);
    EXPECT_EQ(state_->trend_chart_state, TrendChartState::kReady);
    // An unchanged brick total shows that a refresh does not rebuild the bricks.
    EXPECT_EQ(state_->history_bricks.total, bricks);
    ExpectArraysMirrorTheSeries();
  }
}

// While loading, a page without a continuation key is the last the brokerage has.
TEST_F(MinuteHistoryTest, APageWithoutContinuationKeyCompletesTheHistory) {
  // Set as when the answer has no continuation key; 300 rows then complete the history.
  state_->history_page_final = true;
  const HistoryPageResult page = Page(market_.Rows(0, 300), kHistoryEnd + 5);
  EXPECT_EQ(page.outcome, HistoryOutcome::kHistoryCompleted);
}

class TickHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = testing_support::NewChartState();
    settings_ = testing_support::DefaultChartSettings();
    // With these values the first request goes to the tick history window, and the test below
    // rolls a candle every three ticks.
    const ChartRequest first = InitialiseChart(*state_, ChartInitValues{0, 3, 20, 100});
    EXPECT_EQ(first.window, kTickHistoryWindow);
    EXPECT_EQ(first.page, kFirstPage);
    double price = 15000.0;
    // 800 rows, each stamped at 12:00:00, with prices stepping in quarters.
    for (int i = 0; i < 800; ++i) {
      const double open = price;
      price += ((i * 37) % 11 - 5) * 0.25;
      rows_.push_back(HistoryRow{"20261216", "120000", open, std::max(open, price) + 0.5,
                                 std::min(open, price) - 0.5, price});
    }
  }

  HistoryPageResult Page(std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count && i < rows_.size(); ++i) {
      testing_support::WriteRow(*state_, rows_[i]);
    }
    return HandleTickHistoryPage(*state_, settings_);
  }

  std::unique_ptr<ChartState> state_;
  ChartSettings settings_{};
  std::vector<HistoryRow> rows_;
};

TEST_F(TickHistoryTest, TwoPagesCompleteTheHistoryAndTicksMakeCandlesByCount) {
  const HistoryPageResult first = Page(0, 400);
  EXPECT_EQ(first.outcome, HistoryOutcome::kRequestNextPage);
  EXPECT_EQ(first.request.window, kTickHistoryWindow);
  EXPECT_EQ(first.request.page, kNextPage);
  const HistoryPageResult done = Page(400, 400);
  EXPECT_EQ(done.outcome, HistoryOutcome::kHistoryCompleted);
  EXPECT_TRUE(done.became_ready);
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kReady);

  // Rolling first leaves candle 0 empty, so the first price below opens it.
  state_->trend.Roll();  // start from an empty forming candle
  const double prices[] = {15010.0, 15012.0, 15008.0, 15009.0};
  for (int tick = 0; tick < 4; ++tick) {
    ApplyPriceToFormingCandle(state_->trend, prices[tick], "20261216", "130000");
    const TrendTickResult result = ApplyTrendTick(*state_, settings_);
    // The third tick (index 2) completes a three-tick candle and rolls; the fourth price opens the
    // new candle.
    EXPECT_EQ(result.rolled, tick == 2) << tick;
  }
  const Candle& completed = state_->trend.candles[1];
  EXPECT_EQ(completed.open, 15010.0);
  EXPECT_EQ(completed.high, 15012.0);
  EXPECT_EQ(completed.low, 15008.0);
  // Close 15008 is below open 15010, so the direction is −1.
  EXPECT_EQ(completed.close, 15008.0);
  EXPECT_EQ(completed.direction, -1);
  EXPECT_EQ(state_->trend.candles[0].open, 15009.0);
  // One tick so far in the new forming candle.
  EXPECT_EQ(state_->trend_tick_count, 1);
}

TEST_F(TickHistoryTest, APageAddingNothingCompletesTheHistory) {
  Page(0, 100);
  // Nothing is written, so the handler sees a page adding nothing and completes with the 100
  // candles.
  const HistoryPageResult done = Page(0, 0);
  EXPECT_EQ(done.outcome, HistoryOutcome::kHistoryCompleted);
  EXPECT_EQ(state_->trend_chart_state, TrendChartState::kReady);
}

TEST(FormingCandleTest, TheFirstPriceOpensTheCandleAndLaterOnesMoveIt) {
  auto trend = std::make_unique<CandleSeries>();
  // The first price sets open, high, low and close, with direction 0.
  ApplyPriceToFormingCandle(*trend, 100.0, "20261216", "093000");
  const Candle& candle = trend->candles[0];
  EXPECT_EQ(candle.open, 100.0);
  EXPECT_EQ(candle.high, 100.0);
  EXPECT_EQ(candle.low, 100.0);
  EXPECT_EQ(candle.direction, 0);
  EXPECT_STREQ(candle.time, "093000");
  ApplyPriceToFormingCandle(*trend, 99.5, "20261216", "093001");
  EXPECT_EQ(candle.low, 99.5);
  // Direction compares close with open: 99.5 < 100 gives −1, and 101 > 100 gives 1; the time stays
  // the candle's first time.
  EXPECT_EQ(candle.direction, -1);
  ApplyPriceToFormingCandle(*trend, 101.0, "20261216", "093002");
  EXPECT_EQ(candle.high, 101.0);
  EXPECT_EQ(candle.close, 101.0);
  EXPECT_EQ(candle.direction, 1);
  EXPECT_STREQ(candle.time, "093000");
}

TEST(MinuteCandleEndTest, TheCandleEndIsItsMinutePlusThePeriod) {
  struct Case {
    const char* date;
    const char* time;
    std::int32_t minutes;
    const char* clock;
    bool ended;
  };
  // A candle is over only when the clock is strictly after its minute plus the period: 13:00 plus
  // 1 minute ends at 13:01:00, so 13:01:01 is over and 13:01:00 is not.
  const Case cases[] = {
      {"20261216", "1300", 1, "20261216130059", false},
      {"20261216", "1300", 1, "20261216130100", false},  // the end itself is not before
      {"20261216", "1300", 1, "20261216130101", true},
      {"20261216", "130045", 1, "20261216130101", true},  // seconds of the candle are cut
      {"20261216", "1300", 10, "20261216130959", false},
      {"20261216", "2355", 10, "20261217000501", true},  // across midnight
      {"20261231", "2359", 1, "20270101000001", true},   // across the year
      {"20261216", "13:00:00", 1, "20261216130101", true},
      {"", "", 1, "20261216130101", false},  // no time: never over
      {"2026121", "1300", 1, "20261216130101", false},
  };
  for (const Case& c : cases) {
    Candle candle{};
    // snprintf cuts each text to the field size and always ends it with a zero byte.
    std::snprintf(candle.date, sizeof(candle.date), "%s", c.date);
    std::snprintf(candle.time, sizeof(candle.time), "%s", c.time);
    EXPECT_EQ(MinuteCandleEnded(candle, c.minutes, c.clock), c.ended)
        << c.date << " " << c.time << " " << c.clock;
  }
}

}  // namespace
}  // namespace trevik
