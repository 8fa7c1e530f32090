/*
 * MarketDataTest runs the link through start-up and the quote answer so that exactly one history
 * request is outstanding, keeps its screen, and takes screen "11" as minute history and any other
 * as tick history. Page builds history pages newest first, with each row's close one lower per
 * period so every row can be told apart. The tests feed pages straight to that screen and check
 * how candles are stored, the stop at 721 rows, overlapping pages, rows with bad values, answers
 * nobody waits for, the resend timing, and live records moving the quote and the forming candle.
 * One LinkTest case checks quote answers with bad values.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "link_fixture.h"

namespace trevik {
namespace {

class MarketDataTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    SeedStore();
    RunStartup();
    // The start-up requests are discarded so that the only request left after the quote answer is
    // the first history page.
    control_.TakeRequests();
    AnswerQuote();
    const std::vector<ScriptedControl::Request> requests = control_.TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    screen_ = requests[0].screen;
    // Screen "11" marks minute history; the tick history's screen is 13, as the log check further
    // down shows.
    minutes_ = screen_ == "11";
    main_->Take();
    control_.TakeCalls();
  }

  // `count` rows, newest first: row i is i periods older than the first.
  Rows Page(int count, int first_age = 0) const {
    Rows rows;
    for (int i = 0; i < count; ++i) {
      const int age = first_age + i;
      char time[16];
      if (minutes_) {
        // For minute rows the hour counts down from 8 and wraps every nine hours, the minute from
        // 59: age 0 gives "0859", age 61 gives "0758", and age 540 wraps back to "0859", which is
        // why that row moves to the previous day.
        std::snprintf(time, sizeof(time), "%02d%02d", 8 - age / 60 % 9, 59 - age % 60);
      } else {
        // For tick rows the hour is always 08 while minute and second count down from 59: age 0
        // gives "085959", age 61 gives "085858".
        std::snprintf(time, sizeof(time), "08%02d%02d", 59 - age / 60 % 60, 59 - age % 60);
      }
      // A close of 18000 minus the age makes every row's close unique, so the candle index can be
      // checked through it.
      const std::string close = std::to_string(18000 - age);
      // Minute rows older than nine hours fall on the day before.
      rows.push_back({{"일자", minutes_ && age >= 540 ? "20261215" : "20261216"},
                      {"시간", time},
                      {"시가", "17999.5"},
                      {"종가", close},
                      {"고가", "18001"},
                      {"저가", "17990"},
                      {"거래량", "7"}});
    }
    return rows;
  }

  std::int32_t HistoryEvent() const { return minutes_ ? kEventMinuteHistory : kEventTickHistory; }

  std::string screen_;
  bool minutes_ = false;
};

TEST_F(MarketDataTest, FourHundredThenThreeHundredTwentyOneRowsNewestFirst) {
  // Answer is handled at once, so the candles are in place without a Flush; candles[0] is the
  // newest row.
  control_.Answer(screen_, "0", Page(400), "K1");
  EXPECT_EQ(slot0().chart.history_count, 400);
  EXPECT_DOUBLE_EQ(slot0().chart.trend.candles[0].close, 18000.0);
  EXPECT_DOUBLE_EQ(slot0().chart.trend.candles[399].close, 18000.0 - 399);
  EXPECT_EQ(slot0().chart.trend.candles[0].volume, 7);
  // Direction 1 because the close of 18000 is above the open of 17999.5.
  EXPECT_EQ(slot0().chart.trend.candles[0].direction, 1);
  Flush();
  const int reads_before = control_.output_reads;
  // The second page continues from age 400, so its rows follow the first page without overlap.
  control_.Answer(screen_, "0", Page(400, 400), "K2");
  // The count stops at 721: only 321 rows of the second page are read.
  EXPECT_EQ(control_.output_reads - reads_before, 321 * 7);
  // Each page raises its own history event.
  EXPECT_EQ(main_->Take(), (Events{{HistoryEvent(), 0}, {HistoryEvent(), 0}}));
  EXPECT_NE(slot0().chart.trend_chart_state, TrendChartState::kNotLoaded);
}

TEST_F(MarketDataTest, APageWithoutKeyCompletesTheHistoryWithWhatItHas) {
  // A page with no continuation key ends the history, even though it holds fewer than 400 rows.
  control_.Answer(screen_, "0", Page(10), "");
  EXPECT_EQ(main_->Take(), (Events{{HistoryEvent(), 0}}));
  EXPECT_NE(slot0().chart.trend_chart_state, TrendChartState::kNotLoaded);
  EXPECT_TRUE(Logged("과거차트 조회완료"));
  Flush();
  EXPECT_TRUE(control_.TakeRequests().empty()) << "no further page is asked for";
}

TEST_F(MarketDataTest, AnEmptyPageStillNotifiesAndCompletes) {
  // The key K1 leads to a second page, which the empty page below answers.
  control_.Answer(screen_, "0", Page(10), "K1");
  EXPECT_EQ(main_->Take(), (Events{{HistoryEvent(), 0}}));
  Flush();
  control_.Answer(screen_, "0", {}, "K2");
  EXPECT_EQ(main_->Take(), (Events{{HistoryEvent(), 0}}));
  EXPECT_NE(slot0().chart.trend_chart_state, TrendChartState::kNotLoaded);
}

// A page that repeats rows already held (the brokerage's pages overlap): they are not appended
// twice, and each dropped row is logged.
TEST_F(MarketDataTest, RowsAlreadyHeldAreNotAppendedTwice) {
  control_.Answer(screen_, "0", Page(400), "K1");
  Flush();
  // Starting at age 398, the first two rows repeat ages 398 and 399 and are dropped; the rest
  // append from age 400 until the count reaches 400 plus 321.
  control_.Answer(screen_, "0", Page(400, 398), "K2");
  EXPECT_EQ(slot0().chart.history_count, 721);
  // Neighbouring closes always differ, so no row was stored twice.
  for (int i = 1; i < 721; ++i) {
    ASSERT_NE(slot0().chart.trend.candles[i].close, slot0().chart.trend.candles[i - 1].close) << i;
  }
  EXPECT_DOUBLE_EQ(slot0().chart.trend.candles[400].close, 18000.0 - 400);
  // The log names the date and time of the first repeated row.
  const std::string first_repeat = Page(1, 398)[0].at("시간");
  EXPECT_TRUE(Logged("차트 중복 수신값은 무시합니다: 20261216 " + first_repeat));
}

TEST_F(MarketDataTest, RowsWithBadValuesAreDropped) {
  Rows rows = Page(6);
  // Rows 1 to 4 each spoil one field (zero close, seven-digit date, short time, negative low), so
  // only rows 0 and 5 survive.
  rows[1]["종가"] = "0";
  rows[2]["일자"] = "2026121";
  rows[3]["시간"] = minutes_ ? "859" : "85959";
  rows[4]["저가"] = "-1";
  control_.Answer(screen_, "0", rows, "K1");
  EXPECT_EQ(slot0().chart.history_count, 2);
  // The second stored candle is row 5, age 5.
  EXPECT_DOUBLE_EQ(slot0().chart.trend.candles[1].close, 18000.0 - 5);
}

// Once the history is complete, an answer nobody waits for must not be taken as a page.
TEST_F(MarketDataTest, LateOrRepeatedPageAnswersAreIgnored) {
  // An empty page without a key finishes the history before the late answer arrives.
  control_.Answer(screen_, "0", {}, "");
  Flush();
  main_->Take();
  const Candle newest = slot0().chart.trend.candles[0];
  const std::int32_t count = slot0().chart.history_count;
  // A full page on the same screen afterwards is logged as unrequested, with its screen, and
  // changes neither count nor candles.
  control_.Answer(screen_, "0", Page(400), "");
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_EQ(slot0().chart.history_count, count);
  EXPECT_DOUBLE_EQ(slot0().chart.trend.candles[0].close, newest.close);
  EXPECT_TRUE(
      Logged("요청하지 않은 응답을 무시합니다 [" + std::to_string(minutes_ ? 11 : 13) + "] 0"));
}

TEST_F(MarketDataTest, AtMostOnePageIsAwaitedPerChart) {
  control_.Answer(screen_, "0", {}, "");
  Flush();
  main_->Take();
  const std::int32_t type = minutes_ ? kRequestMinuteHistory : kRequestTickHistory;
  // Posting the same history request twice sends it once, because a page is already awaited.
  link_->PostRequest(type, 0, 0);
  link_->PostRequest(type, 0, 0);
  Flush();
  EXPECT_EQ(control_.TakeRequests().size(), 1u);
  // Its answer is taken; a second answer to the same request is not.
  control_.Answer(screen_, "0", Page(400), "");
  // The repeat of the same answer raises no second event.
  control_.Answer(screen_, "0", Page(400), "");
  EXPECT_EQ(main_->Take(), (Events{{HistoryEvent(), 0}}));
}

TEST_F(MarketDataTest, AnUnansweredPageIsAskedAgainThenFinishedWithWhatIsThere) {
  // 14 steps without an answer are not enough; the 15th resends the page on the same screen for
  // the same item.
  Advance(14);
  EXPECT_TRUE(control_.TakeRequests().empty());
  Advance(1);
  std::vector<ScriptedControl::Request> again = control_.TakeRequests();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].screen, screen_);
  EXPECT_EQ(again[0].inputs[0].second, "NQH27");
  // A second silent wait of 15 sends it a second time, still with no event.
  Advance(15);
  EXPECT_EQ(control_.TakeRequests().size(), 1u);
  EXPECT_TRUE(main_->Take().empty());
  // After the third silent wait no request is sent.
  Advance(15);
  // Given up while trading: the chart is finished with what it has.
  EXPECT_TRUE(control_.TakeRequests().empty());
  EXPECT_EQ(main_->Take(), (Events{{HistoryEvent(), 0}}));
  EXPECT_NE(slot0().chart.trend_chart_state, TrendChartState::kNotLoaded);
  EXPECT_FALSE(link_->startup_stopped());
}

TEST_F(MarketDataTest, LiveRecordsMoveTheQuoteAndTheFormingCandle) {
  const std::string feed = "해외선물시세";
  // Fields are keyed by number: 22 carries the date, 20 the time and 10 the price, as the quote
  // checks show; the first record opens the forming candle with all four prices equal and
  // direction 0.
  control_.RealRecord("NQH27", feed, {{22, "20261216"}, {20, "090001"}, {10, "18000.5"}});
  const Candle& candle = slot0().chart.trend.candles[0];
  EXPECT_DOUBLE_EQ(candle.open, 18000.5);
  EXPECT_DOUBLE_EQ(candle.high, 18000.5);
  EXPECT_DOUBLE_EQ(candle.low, 18000.5);
  EXPECT_DOUBLE_EQ(candle.close, 18000.5);
  EXPECT_EQ(candle.direction, 0);
  EXPECT_STREQ(slot0().quote.trade_date, "20261216");
  EXPECT_STREQ(slot0().quote.trade_time, "090001");
  // A lower price lowers the low, keeps the high and turns the direction to -1, since the close is
  // now below the open.
  control_.RealRecord("NQH27", feed, {{22, "20261216"}, {20, "090002"}, {10, "17999.75"}});
  EXPECT_DOUBLE_EQ(candle.low, 17999.75);
  EXPECT_DOUBLE_EQ(candle.high, 18000.5);
  EXPECT_EQ(candle.direction, -1);
  EXPECT_DOUBLE_EQ(slot0().quote.price, 17999.75);
  EXPECT_EQ(main_->Take(), (Events{{kEventRealQuote, 0}, {kEventRealQuote, 0}}));

  struct Dropped {
    const char* name;
    std::string code;
    std::string feed;
    std::map<std::int32_t, std::string> fields;
  };
  // Each record spoils one thing (another feed, another item code, zero price, short date, short
  // time); none may raise an event or move the price or the candle.
  const Dropped dropped[] = {
      {"order-book feed", "NQH27", "해외선물호가", {{22, "20261216"}, {20, "090003"}, {10, "1"}}},
      {"another item", "MNQH27", feed, {{22, "20261216"}, {20, "090003"}, {10, "1"}}},
      {"price 0", "NQH27", feed, {{22, "20261216"}, {20, "090003"}, {10, "0"}}},
      {"short date", "NQH27", feed, {{22, "2026121"}, {20, "090003"}, {10, "1"}}},
      {"short time", "NQH27", feed, {{22, "20261216"}, {20, "0903"}, {10, "1"}}},
  };
  for (const Dropped& d : dropped) {
    control_.RealRecord(d.code, d.feed, d.fields);
    EXPECT_TRUE(main_->Take().empty()) << d.name;
    EXPECT_DOUBLE_EQ(slot0().quote.price, 17999.75) << d.name;
    EXPECT_DOUBLE_EQ(candle.low, 17999.75) << d.name;
  }
}

TEST_F(LinkTest, QuoteAnswerWithBadValuesIsNoAnswer) {
  SeedStore();
  RunStartup();
  main_->Take();
  // A zero price or a six-digit date makes the quote answer count as no answer.
  const std::pair<const char*, const char*> bad[] = {{"0", "20261216"}, {"18000", "202612"}};
  for (const auto& [price, date] : bad) {
    control_.Answer("8", "0", {{{"현재가", price}, {"영업일자", date}}});
    EXPECT_TRUE(main_->Take().empty()) << price << " " << date;
  }
  // The second argument "9" names a slot that is not in use, so even a well-formed answer raises
  // nothing.
  control_.Answer("8", "9", {{{"현재가", "18000"}, {"영업일자", "20261216"}}});
  EXPECT_TRUE(main_->Take().empty());  // not a slot in use
  // A valid answer for slot 0 raises the quote event and sets the slot's business date.
  AnswerQuote("18000", "20261216");
  EXPECT_EQ(main_->Take().front(), (std::pair<std::int32_t, std::int64_t>{kEventQuote, 0}));
  EXPECT_STREQ(slot0().identity.business_date, "20261216");
}

}  // namespace
}  // namespace trevik
