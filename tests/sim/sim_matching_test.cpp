/*
 * Tests how the simulated brokerage matches orders against replayed NQ trades and reports the
 * results. SimMatching writes a tick CSV with time, price, volume, bid and ask into home_ and
 * opens a brokerage on it. Fills extracts quantity and price from the fill notices. Each table
 * case wipes home_, sets options, replays, places one order, plays every tick and then compares
 * fills, position and working orders. Further tests cover rejections, cancels, limits resting
 * across the daily break, orders while the market is closed, the book feed's quotes, and
 * per-product fees.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace trevik {
namespace {

// Replays NQ trades one second apart from 09:00:00 (the market is open), the first at
// 12000.00 quoted 11999.75 bid, 12000.25 ask; later trades as given ("price[,volume]"),
// quoted by the default spread of one tick.
class SimMatching : public SimTest {
 protected:
  std::unique_ptr<SimBrokerage> Replay(const std::vector<std::string>& later_prices) {
    // Only the first line carries a volume and a file quote. Later prices are quoted from the
    // default one-tick spread unless a line gives more.
    std::vector<std::string> lines = {"20201201090000,12000.00,1,11999.75,12000.25"};
    int second = 1;
    for (const std::string& price : later_prices) {
      char time[32];
      // Later trades count seconds from 09:00:01, split into minutes and seconds; for example, the
      // 61st writes "20201201090101,".
      std::snprintf(time, sizeof time, "2020120109%02d%02d,", second / 60, second % 60);
      lines.push_back(time + price);
      ++second;
    }
    return ReplayLines(lines);
  }

  std::unique_ptr<SimBrokerage> ReplayLines(const std::vector<std::string>& lines) {
    std::filesystem::create_directories(home_);
    const std::filesystem::path file = home_ / "ticks.csv";
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fprintf(out, "time,price,volume,bid,ask\n");
    for (const std::string& line : lines) {
      std::fprintf(out, "%s\n", line.c_str());
    }
    std::fclose(out);
    options_.tick_file = file;
    options_.item_codes = {"NQZ20"};
    std::unique_ptr<SimBrokerage> sim = OpenSim();
    return sim;
  }
};

struct Fill {
  std::string quantity;
  std::string price;
};

std::vector<Fill> Fills(const RecordingSink& sink) {
  std::vector<Fill> fills;
  for (const SeenEvent& e : sink.events) {
    // Only order events numbered 0 with a non-empty field 911 count as fills. Field 911 is read as
    // the quantity and 910 as the price, so notices with 911 empty are skipped.
    if (e.name == "order" && e.number == 0 && !e.fields.at(911).empty()) {
      fills.push_back({e.fields.at(911), e.fields.at(910)});
    }
  }
  return fills;
}

TEST_F(SimMatching, MarketAndLimitOrdersFillWhereTheyShould) {
  struct Case {
    const char* name;
    std::int32_t side;
    std::int32_t quantity;
    const char* type;
    const char* limit;
    std::int32_t slippage;
    std::int32_t partial;
    std::vector<std::string> later;                          // trades after the order
    std::vector<std::pair<std::string, std::string>> fills;  // quantity, price
    std::int32_t position;
    std::size_t working;
  };
  // Prices move in quarter-point ticks. Two ticks of slippage lift a market buy from the 12000.25
  // ask to 12000.75; a limit fills only when a trade goes beyond it; and a marketable limit takes
  // the ask without slippage. In the volume case, a buy of 4 at 11999.50 meets trades of 2 at
  // 11999.25 (fills 2), 7 at the limit (touch only), 1 at 11999.00 (fills 1) and 5 at 11998.75
  // (fills the last 1), all at the limit.
  const Case cases[] = {
      {"market buy at the ask",
       2,
       2,
       "1",
       "0.000000",
       0,
       0,
       {"12000.25"},
       {{"2", "12000.25"}},
       2,
       0},
      {"market buy with slippage", 2, 2, "1", "0.000000", 2, 0, {}, {{"2", "12000.75"}}, 2, 0},
      {"market sell at the bid with slippage",
       1,
       1,
       "1",
       "0.000000",
       1,
       0,
       {},
       {{"1", "11999.50"}},
       -1,
       0},
      {"limit buy traded through",
       2,
       1,
       "2",
       "11999.500000",
       0,
       0,
       {"11999.75", "11999.50", "11999.25"},
       {{"1", "11999.50"}},
       1,
       0},
      {"limit buy only touched",
       2,
       1,
       "2",
       "11999.500000",
       0,
       0,
       {"11999.75", "11999.50"},
       {},
       0,
       1},
      {"limit sell traded through",
       1,
       1,
       "2",
       "12000.500000",
       0,
       0,
       {"12000.50", "12000.75"},
       {{"1", "12000.50"}},
       -1,
       0},
      {"marketable limit fills at the ask, without slippage",
       2,
       1,
       "2",
       "12001.000000",
       3,
       0,
       {},
       {{"1", "12000.25"}},
       1,
       0},
      {"limit buy at the bid rests", 2, 1, "2", "11999.750000", 0, 0, {"12000.00"}, {}, 0, 1},
      {"partial fills one per trade, at the ask of each uptick",
       2,
       3,
       "1",
       "0.000000",
       0,
       1,
       {"12000.25", "12000.50"},
       {{"1", "12000.25"}, {"1", "12000.25"}, {"1", "12000.50"}},
       3,
       0},
      {"a resting limit takes at most each trade's volume",
       2,
       4,
       "2",
       "11999.500000",
       0,
       0,
       {"11999.25,2", "11999.50,7", "11999.00,1", "11998.75,5"},
       {{"2", "11999.50"}, {"1", "11999.50"}, {"1", "11999.50"}},
       4,
       0},
      {"partial limit fills",
       1,
       2,
       "2",
       "12000.250000",
       0,
       1,
       {"12000.50", "12000.25", "12000.75"},
       {{"1", "12000.25"}, {"1", "12000.25"}},
       -2,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_);
    options_.slippage_ticks = c.slippage;
    options_.partial_fill_max = c.partial;
    std::unique_ptr<SimBrokerage> sim = Replay(c.later);
    ASSERT_TRUE(sim);
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    // The order must be placed after the first trade, at 12000 with its file quote, for the
    // expected fill prices to hold.
    ASSERT_TRUE(sim->NextTick());
    ASSERT_DOUBLE_EQ(sim->LastPrice("NQZ20"), 12000.0);
    Order(*sim, c.side, "NQZ20", c.quantity, c.limit, c.type);
    while (sim->NextTick()) {
    }
    sim->DeliverEvents();
    const std::vector<Fill> fills = Fills(sink);
    ASSERT_EQ(fills.size(), c.fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i) {
      EXPECT_EQ(fills[i].quantity, c.fills[i].first) << i;
      EXPECT_EQ(fills[i].price, c.fills[i].second) << i;
    }
    EXPECT_EQ(sim->SignedPosition("NQZ20"), c.position);
    EXPECT_EQ(sim->WorkingOrders().size(), c.working);
  }
}

TEST_F(SimMatching, RejectionsComeAsStatusNinetyOrAsTheOrderScreenMessage) {
  struct Case {
    const char* name;
    std::int32_t reject_faults;
    bool by_message;
    bool accept_first;
    const char* code;
    std::int32_t quantity;
    const char* type;
    const char* price;
    std::vector<std::string> trail;  // order events
    bool message;                    // a "[00700]" message on screen "14"
  };
  const Case cases[] = {
      {"fault: status 90", 1, false, false, "NQZ20", 1, "1", "0.000000", {"0:90"}, false},
      {"fault: accepted, then 90",
       1,
       false,
       true,
       "NQZ20",
       1,
       "1",
       "0.000000",
       {"0:11", "0:90"},
       false},
      {"fault: by message", 1, true, false, "NQZ20", 1, "1", "0.000000", {}, true},
      {"beyond the orderable quantity",
       0,
       false,
       false,
       "NQZ20",
       1000,
       "1",
       "0.000000",
       {"0:90"},
       false},
      {"limit off the tick grid", 0, false, false, "NQZ20", 1, "2", "12000.100000", {}, true},
      {"limit price missing", 0, false, false, "NQZ20", 1, "2", "", {}, true},
      {"item not served", 0, false, false, "ZZZ", 1, "1", "0.000000", {}, true},
      {"no quantity", 0, false, false, "NQZ20", 0, "1", "0.000000", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_);
    std::unique_ptr<SimBrokerage> sim = Replay({"12000.25"});
    ASSERT_TRUE(sim);
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    // These switches are set directly on the fault settings, with reject_orders counting how many
    // orders to strike; the input refusals use none of them.
    sim->faults().reject_orders = c.reject_faults;
    sim->faults().reject_by_message = c.by_message;
    sim->faults().accept_before_reject = c.accept_first;
    Order(*sim, kSimBuy, c.code, c.quantity, c.price, c.type);
    sim->DeliverEvents();
    EXPECT_EQ(sink.OrderTrail(), c.trail);
    for (const SeenEvent& e : sink.events) {
      if (e.name == "order") {
        // The rejection carries the order's number and side.
        EXPECT_EQ(e.fields.at(9203), "1");
        EXPECT_EQ(e.fields.at(907), "1");
      }
    }
    bool message = false;
    for (const SeenEvent& e : sink.events) {
      if (e.name == "message") {
        EXPECT_EQ(e.texts[1], "14");
        EXPECT_EQ(e.texts[2].substr(0, 7), "[00700]");
        message = true;
      }
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(sim->SignedPosition("NQZ20"), 0);
    EXPECT_TRUE(sim->WorkingOrders().empty());
    // The fault was used up: the next order goes through.
    sink.events.clear();
    // This order must fill, showing that the single rejection or the bad input did not leave the
    // brokerage refusing.
    Order(*sim, kSimBuy, "NQZ20", 1);
    sim->DeliverEvents();
    EXPECT_EQ(sim->SignedPosition("NQZ20"), 1);
  }
}

TEST_F(SimMatching, CancelsConfirmOnlyWithThirtyOneAndRefusalsComeOnTheCancelScreen) {
  std::unique_ptr<SimBrokerage> sim = Replay({"12000.25"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  // The buy of 2 at 11990 is order 1 and the sell at 12010 is order 2; both are far from 12000, so
  // both rest.
  Order(*sim, kSimBuy, "NQZ20", 2, "11990.000000", "2");
  Order(*sim, kSimSell, "NQZ20", 1, "12010.000000", "2");
  sim->DeliverEvents();
  ASSERT_EQ(sim->WorkingOrders().size(), 2U);
  sink.events.clear();

  // Wrong side, unknown number, refused by the fault switch: the order stays.
  Cancel(*sim, 3, "NQZ20", "1");
  Cancel(*sim, 4, "NQZ20", "99");
  sim->faults().refuse_cancels = true;
  Cancel(*sim, 4, "NQZ20", "1");
  sim->DeliverEvents();
  ASSERT_EQ(sink.Count("message"), 3U);
  for (const SeenEvent& e : sink.events) {
    EXPECT_EQ(e.name, "message");
    EXPECT_EQ(e.texts[1], "17");
  }
  EXPECT_EQ(sim->WorkingOrders().size(), 2U);

  sim->faults().refuse_cancels = false;
  sink.events.clear();
  Cancel(*sim, 4, "NQZ20", "1");
  sim->DeliverEvents();
  ASSERT_EQ(sink.OrderTrail(), (std::vector<std::string>{"0:31"}));
  EXPECT_EQ(sink.events[0].fields.at(9203), "1");
  EXPECT_EQ(sink.events[0].fields.at(907), "1");
  EXPECT_EQ(sink.events[0].fields.at(900), "2");
  ASSERT_EQ(sim->WorkingOrders().size(), 1U);
  // Only the cancelled buy leaves, so order 2 is the one still working.
  EXPECT_EQ(sim->WorkingOrders()[0].number, 2);
}

// Resting limits: a trade at the limit fills only with fill_at_touch; a trade that opens the
// session beyond the limit fills at its own, better price, while a jump within the session
// fills at the limit.
TEST_F(SimMatching, RestingLimitsFillThroughAtTouchAndAtTheOpeningPriceOfAGap) {
  struct Case {
    const char* name;
    bool at_touch;
    std::vector<std::string> lines;  // the order is placed after the first two
    const char* fill_price;          // "" no fill
  };
  // Each case places a buy limit at 11999.50 after two trades. In the first two, the third trade
  // only touches the limit. In the third, a jump to 11990 within the session fills at 11999.50. In
  // the fourth, 11990 opens after the break and fills at its own better price.
  const Case cases[] = {
      {"touched, by default",
       false,
       {"20201201090000,12000.00", "20201201090001,11999.75", "20201201090002,11999.50"},
       ""},
      {"touched, with fill_at_touch",
       true,
       {"20201201090000,12000.00", "20201201090001,11999.75", "20201201090002,11999.50"},
       "11999.50"},
      {"a jump through within the session",
       false,
       {"20201201090000,12000.00", "20201201090001,12000.00", "20201201090002,11990.00"},
       "11999.50"},
      // Chicago pauses from 16:00 to 17:00 its time, 07:00 to 08:00 here in December.
      {"a gap through over the daily break",
       false,
       {"20201201065800,12000.00", "20201201065900,12000.00", "20201201080005,11990.00"},
       "11990.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_);
    options_.fill_at_touch = c.at_touch;
    std::unique_ptr<SimBrokerage> sim = ReplayLines(c.lines);
    ASSERT_TRUE(sim);
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    ASSERT_TRUE(sim->NextTick());
    ASSERT_TRUE(sim->NextTick());
    Order(*sim, kSimBuy, "NQZ20", 1, "11999.500000", "2");
    while (sim->NextTick()) {
    }
    sim->DeliverEvents();
    const std::vector<Fill> fills = Fills(sink);
    if (c.fill_price[0] == '\0') {
      EXPECT_TRUE(fills.empty());
      EXPECT_EQ(sim->WorkingOrders().size(), 1U);
    } else {
      ASSERT_EQ(fills.size(), 1U);
      EXPECT_EQ(fills[0].price, c.fill_price);
    }
  }
}

// An order while the market is closed is rejected with status 90 and a message that says
// why; it never fills, not even when the market opens again.
TEST_F(SimMatching, OrdersWhileTheMarketIsClosedAreRejectedWithAMessage) {
  std::unique_ptr<SimBrokerage> sim = ReplayLines({"20201201065900,12000.00,1,11999.75,12000.25",
                                                   "20201201080100,12000.25,1,12000.00,12000.50"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  ASSERT_TRUE(sim->NextTick());
  // 07:30 falls in the daily break between the two trades in the file.
  sim->AdvanceTo(std::string_view("20201201073000"));  // the daily break
  Order(*sim, kSimBuy, "NQZ20", 1);
  sim->DeliverEvents();
  EXPECT_EQ(sink.OrderTrail(), std::vector<std::string>{"0:90"});
  std::string message;
  for (const SeenEvent& e : sink.events) {
    if (e.name == "message") {
      EXPECT_EQ(e.texts[1], "14");
      message = e.texts[2];
    }
  }
  EXPECT_NE(message.find("[00790] 장운영시간이 아니므로 주문이 거부되었습니다"), std::string::npos)
      << message;
  // A refused entry must not also produce the message used for rejected input.
  EXPECT_EQ(message.find("[00700]"), std::string::npos) << "not taken for a refused entry";
  // The next trade, at 08:01 after the break, must not fill the rejected order.
  ASSERT_TRUE(sim->NextTick());
  sim->DeliverEvents();
  EXPECT_EQ(sim->SignedPosition("NQZ20"), 0);
  EXPECT_TRUE(sim->WorkingOrders().empty());

  // Open again: the same order fills, at the ask.
  sink.events.clear();
  Order(*sim, kSimBuy, "NQZ20", 1);
  sim->DeliverEvents();
  ASSERT_EQ(Fills(sink).size(), 1U);
  // The market buy fills at the 12000.50 ask given in the 08:01 line.
  EXPECT_EQ(Fills(sink)[0].price, "12000.50");

  // With market_hours = always the break takes orders.
  std::filesystem::remove_all(home_);
  // With market_hours=always, the same buy at 07:30 fills and is not refused.
  options_.settings = {"market_hours=always"};
  sim = ReplayLines({"20201201065900,12000.00,1,11999.75,12000.25", "20201201080100,12000.25"});
  ASSERT_TRUE(sim);
  RecordingSink always(*sim);
  Connect(*sim, always);
  ASSERT_TRUE(sim->NextTick());
  sim->AdvanceTo(std::string_view("20201201073000"));
  Order(*sim, kSimBuy, "NQZ20", 1);
  sim->DeliverEvents();
  EXPECT_EQ(sim->SignedPosition("NQZ20"), 1);
}

// The order-book feed carries the best bid and ask; a tick file's own quotes are used, else
// the trade sits at the ask after an uptick and at the bid after a downtick.
TEST_F(SimMatching, TheBookFeedShowsTheBidAndTheAsk) {
  options_.quote_book_feed = true;
  // With a two-tick spread, a trade sits half a point inside the quote on one side. For example,
  // after the uptick to 12000.25 the quote is 11999.75 / 12000.25.
  options_.spread_ticks = 2;
  std::unique_ptr<SimBrokerage> sim =
      Replay({"12000.00,1,11999.50,12000.00", "12000.25", "12000.00", "12000.00"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  Request(*sim, sink, "pibo7012", "8", {{"종목코드", "NQZ20"}});
  // Events are delivered after each tick, so a book update is recorded for every trade, in order.
  while (sim->NextTick()) {
    sim->DeliverEvents();
  }
  std::vector<std::pair<std::string, std::string>> books;
  for (const SeenEvent& e : sink.events) {
    if (e.name == "real" && e.texts[2] == "해외선물호가") {
      books.emplace_back(e.fields.at(51), e.fields.at(52));
      // Book updates leave field 10 empty.
      EXPECT_EQ(e.fields.at(10), "");
    }
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"11999.75", "12000.25"},  // the file's
      {"11999.50", "12000.00"},  // the file's
      {"11999.75", "12000.25"},  // uptick: at the ask
      {"12000.00", "12000.50"},  // downtick: at the bid
      {"12000.00", "12000.50"},  // unchanged: the side before
  };
  EXPECT_EQ(books, expected);
}

// Fees are per product in its currency, HKD converted at the brokerage's rate.
TEST_F(SimMatching, FeesArePerProductInItsCurrency) {
  struct Case {
    const char* code;
    std::vector<std::string> settings;
    double fees_won;
  };
  // Each expectation is the product's per-contract fee times the brokerage's won rate for its
  // currency. The HSI case overrides both the fee and the HKD rate through settings.
  const Case cases[] = {
      {"NQZ20", {}, 2.49 * 1200.0},
      {"MNQZ20", {}, 0.62 * 1200.0},
      {"MHIZ20", {}, 10.0 * 155.0},
      {"HSIZ20", {"fee.HSI=25", "won_per_hkd=160"}, 25.0 * 160.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::filesystem::remove_all(home_);
    options_.item_codes = {c.code};
    // Starting at 11:00 leaves both the NQ and the Hong Kong products open, so every buy fills.
    options_.start_clock = "20201201110000";  // both markets open
    options_.settings = c.settings;
    std::unique_ptr<SimBrokerage> sim = OpenSim();
    ASSERT_TRUE(sim);
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    sim->AdvanceTo(std::string_view("20201201110100"));
    Order(*sim, kSimBuy, c.code, 2);
    sim->DeliverEvents();
    ASSERT_EQ(sim->SignedPosition(c.code), 2);
    // Two contracts are bought, so the fees are twice the per-contract amount, for example 2 ×
    // 2.49 × 1200 for NQZ20.
    EXPECT_NEAR(sim->Figures().fees, 2 * c.fees_won, 1e-6);
  }
}

}  // namespace
}  // namespace trevik
