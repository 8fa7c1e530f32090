#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace trevik {
namespace {

// Replays NQ trades one second apart from 08:00:00, the first at 12000.00.
class SimMatching : public SimTest {
 protected:
  std::unique_ptr<SimBrokerage> Replay(const std::vector<std::string>& later_prices) {
    std::filesystem::create_directories(home_);
    const std::filesystem::path file = home_ / "ticks.csv";
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fprintf(out, "time,price\n20201201080000,12000.00\n");
    int second = 1;
    for (const std::string& price : later_prices) {
      std::fprintf(out, "2020120108%02d%02d,%s\n", second / 60, second % 60, price.c_str());
      ++second;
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
  const Case cases[] = {
      {"market buy", 2, 2, "1", "0.000000", 0, 0, {"12000.25"}, {{"2", "12000.00"}}, 2, 0},
      {"market buy with slippage", 2, 2, "1", "0.000000", 2, 0, {}, {{"2", "12000.50"}}, 2, 0},
      {"market sell with slippage", 1, 1, "1", "0.000000", 1, 0, {}, {{"1", "11999.75"}}, -1, 0},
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
      {"marketable limit fills at the market",
       2,
       1,
       "2",
       "12001.000000",
       3,
       0,
       {},
       {{"1", "12000.00"}},
       1,
       0},
      {"partial fills one per trade",
       2,
       3,
       "1",
       "0.000000",
       0,
       1,
       {"12000.25", "12000.50"},
       {{"1", "12000.00"}, {"1", "12000.25"}, {"1", "12000.50"}},
       3,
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
  EXPECT_EQ(sim->WorkingOrders()[0].number, 2);
}

}  // namespace
}  // namespace trevik
