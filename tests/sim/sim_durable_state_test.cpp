/*
 * Checks that the simulated brokerage keeps everything across a close and reopen of the same home
 * folder: the account, the working orders, the clock, the order numbering and the market's place.
 * CheckRestartKeepsEverything runs one trading sequence twice. The first run is in a side folder
 * and is never stopped, and it records the next 30 trades. The second run is in home_; its
 * brokerage is dropped at the end of a block and then reopened from what it left on disk. The
 * other tests read the state file directly, write damaged copies back, change the seed, and open a
 * second account number.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/sim_state_file.h"
#include "sim_test_support.h"

namespace trevik {
namespace {

class SimDurableState : public SimTest {
 protected:
  // Trades, then leaves a working order.
  static void Trade(SimBrokerage& sim, RecordingSink& sink) {
    // Connect comes first so that the sink sees every event of the run, including those from the
    // first ticks.
    Connect(sim, sink);
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(sim.NextTick());
    }
    // The market buy of 3, then the sell of 1, leave a position of 2; the far limit sell adds one
    // working order of 2. The restart checks rely on exactly these numbers.
    Order(sim, kSimBuy, sim.MainItem(), 3);
    for (int i = 0; i < 7; ++i) {
      ASSERT_TRUE(sim.NextTick());
    }
    Order(sim, kSimSell, sim.MainItem(), 1);
    // A limit 500 above the last trade cannot be reached during the ticks that follow, so it stays
    // working through the restart and the 30 trades after it.
    const double far = sim.LastPrice(sim.MainItem()) + 500.0;
    char price[32];
    // Six decimals match the limit text format the other tests pass, such as "11999.500000".
    std::snprintf(price, sizeof price, "%.6f", far);
    Order(sim, kSimSell, sim.MainItem(), 2, price, "2");
    // Queued notices are raised here, before the caller copies figures and orders, so the state
    // compared after the restart is settled.
    sim.DeliverEvents();
  }

  // The next trades as the live feed shows them.
  static std::vector<std::string> NextTrades(SimBrokerage& sim, RecordingSink& sink, int count) {
    // The item's live feed is requested first, and the events of that request are then cleared.
    // The sink then holds only what the counted ticks produce.
    Request(sim, sink, "pibo7012", "8", {{"종목코드", sim.MainItem()}});
    sink.events.clear();
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(sim.NextTick());
    }
    sim.DeliverEvents();
    std::vector<std::string> trades;
    for (const SeenEvent& e : sink.events) {
      if (e.name == "real") {
        // Each trade becomes one string built from fields 22, 20 and 10. Two runs compare equal
        // only if every such field matches in order.
        trades.push_back(e.fields.at(22) + e.fields.at(20) + " " + e.fields.at(10));
      }
    }
    return trades;
  }

  void CheckRestartKeepsEverything() {
    std::vector<std::string> uninterrupted;
    SimAccountFigures figures_before;
    std::vector<SimOrder> orders_before;
    std::int32_t position_before = 0;
    std::int64_t clock_before = 0;
    // The side folder sits beside home_, so the uninterrupted run writes its own state and leaves
    // home_ untouched for the restarted run.
    const std::filesystem::path other = home_.string() + "_uninterrupted";
    {
      // The same run in another folder, never stopped.
      SimOptions options = options_;
      options.home = other;
      // The side folder is removed before the run, in case an earlier test left it, and again
      // afterwards.
      std::filesystem::remove_all(other);
      std::string error;
      std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options, error);
      ASSERT_TRUE(sim) << error;
      RecordingSink sink(*sim);
      Trade(*sim, sink);
      uninterrupted = NextTrades(*sim, sink, 30);
    }
    std::filesystem::remove_all(other);
    {
      // This brokerage is destroyed at the closing brace. The OpenSim below then has only the
      // files in home_ to rebuild from.
      std::unique_ptr<SimBrokerage> sim = OpenSim();
      ASSERT_TRUE(sim);
      RecordingSink sink(*sim);
      Trade(*sim, sink);
      figures_before = sim->Figures();
      orders_before = sim->WorkingOrders();
      position_before = sim->SignedPosition(sim->MainItem());
      clock_before = sim->Now();
      ASSERT_EQ(position_before, 2);
      ASSERT_EQ(orders_before.size(), 1U);
    }
    std::unique_ptr<SimBrokerage> sim = OpenSim();
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->SignedPosition(sim->MainItem()), position_before);
    // The clock must come back exactly, not from the options' start. Otherwise the continued
    // trades could not match the uninterrupted run.
    EXPECT_EQ(sim->Now(), clock_before);
    const std::vector<SimOrder> orders = sim->WorkingOrders();
    ASSERT_EQ(orders.size(), 1U);
    EXPECT_EQ(orders[0].number, orders_before[0].number);
    EXPECT_EQ(orders[0].limit, orders_before[0].limit);
    EXPECT_EQ(orders[0].remaining(), 2);
    const SimAccountFigures figures = sim->Figures();
    EXPECT_DOUBLE_EQ(figures.realized, figures_before.realized);
    EXPECT_DOUBLE_EQ(figures.fees, figures_before.fees);
    EXPECT_DOUBLE_EQ(figures.deposit_balance, figures_before.deposit_balance);
    EXPECT_DOUBLE_EQ(figures.evaluation, figures_before.evaluation);
    // The reopened brokerage starts with no listener, so a new sink and a new Connect are needed
    // before any events can be observed.
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    // The market goes on where it stopped, exactly as without the restart.
    EXPECT_EQ(NextTrades(*sim, sink, 30), uninterrupted);
    // New orders continue the numbering.
    sink.events.clear();
    Order(*sim, kSimBuy, sim->MainItem(), 1);
    sim->DeliverEvents();
    ASSERT_FALSE(sink.events.empty());
    // The working order was the last one placed before the restart, so the first notice of the new
    // buy must carry its number plus one in field 9203.
    EXPECT_EQ(sink.events[0].fields.at(9203), std::to_string(orders_before[0].number + 1));
  }
};

// No tick file is set, so the market is generated from the options; its place must survive the
// restart.
TEST_F(SimDurableState, AGeneratedMarketRestartsAsItWasLeft) {
  CheckRestartKeepsEverything();
}

TEST_F(SimDurableState, AReplayRestartsAtItsPositionInTheFile) {
  std::filesystem::create_directories(home_);
  // The file has no header and 200 lines one second apart from 08:00:00, with prices of 3600 +
  // (i·7) mod 13 plus a quarter step. For example, i = 5 writes "20201201080005,3609.25", because
  // 35 mod 13 is 9 and 25·(5 mod 4) is 25.
  options_.tick_file = home_ / "ticks.csv";
  options_.item_codes = {"ESZ20"};
  std::FILE* out = std::fopen(options_.tick_file.c_str(), "w");
  for (int i = 0; i < 200; ++i) {
    std::fprintf(out, "2020120108%02d%02d,%d.%02d\n", i / 60, i % 60, 3600 + (i * 7) % 13,
                 25 * (i % 4));
  }
  std::fclose(out);
  CheckRestartKeepsEverything();
}

TEST_F(SimDurableState, TheStateFileIsReplacedWholeAndADamagedOneIsRefused) {
  {
    std::unique_ptr<SimBrokerage> sim = OpenSim();
    ASSERT_TRUE(sim);
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    sim->NextTick();
    Order(*sim, kSimBuy, "NQZ20", 1);
  }
  const std::filesystem::path state = home_ / "sim" / "brokerage.state";
  // No ".tmp" sibling may be left once the brokerage has closed.
  EXPECT_FALSE(std::filesystem::exists(state.string() + ".tmp"));
  std::string text;
  {
    std::FILE* in = std::fopen(state.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
      text.append(block, got);
    }
    std::fclose(in);
  }
  SimStateRecord record;
  // The file as written must parse back, holding the single NQZ20 position from the order above.
  ASSERT_TRUE(ParseSimState(text, record));
  ASSERT_EQ(record.account.positions.size(), 1U);
  EXPECT_EQ(record.account.positions[0].code, "NQZ20");
  // Cut short (no "end"), or a damaged line: refused, not silently replaced by a new account.
  for (const std::string& damaged :
       {text.substr(0, text.size() - 5),
        text.substr(0, text.find("position")) + "position NQZ20 x 1 2\nend\n"}) {
    EXPECT_FALSE(ParseSimState(damaged, record));
    std::FILE* out = std::fopen(state.c_str(), "wb");
    std::fwrite(damaged.data(), 1, damaged.size(), out);
    std::fclose(out);
    std::string error;
    // Open must fail and name the state file in its error, rather than starting a fresh account
    // over the damaged one.
    EXPECT_FALSE(SimBrokerage::Open(options_, error));
    EXPECT_NE(error.find("brokerage.state"), std::string::npos) << error;
  }
}

TEST_F(SimDurableState, AnotherMarketKeepsTheAccount) {
  {
    std::unique_ptr<SimBrokerage> sim = OpenSim();
    ASSERT_TRUE(sim);
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    sim->NextTick();
    Order(*sim, kSimSell, "NQZ20", 2);
  }
  // A new seed gives a different generated market, but the account comes from the state file, so
  // the sell of 2 is still held as -2.
  options_.seed = 99;
  std::unique_ptr<SimBrokerage> sim = OpenSim();
  ASSERT_TRUE(sim);
  EXPECT_EQ(sim->SignedPosition("NQZ20"), -2);
}

}  // namespace
}  // namespace trevik

namespace trevik {
namespace {

// Each account is a brokerage of its own: another account number neither sees nor changes the
// demo account's holdings, and a number that could not name a file is refused.
TEST_F(SimDurableState, EachAccountKeepsItsOwnHoldings) {
  {
    std::unique_ptr<SimBrokerage> sim = OpenSim();
    ASSERT_TRUE(sim);
    RecordingSink sink(*sim);
    Connect(*sim, sink);
    sim->NextTick();
    Order(*sim, kSimBuy, "NQZ20", 2);
  }
  SimOptions other = options_;
  // Another account number reads and writes its own file, brokerage-555-01.state, so it starts
  // flat and leaves the demo file alone.
  other.account = "555-01";
  std::string error;
  {
    std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(other, error);
    ASSERT_TRUE(sim) << error;
    EXPECT_EQ(sim->SignedPosition("NQZ20"), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(home_ / "sim" / "brokerage-555-01.state"));
  // Reopening the demo account afterwards shows its position of 2 was neither read nor changed by
  // the other account.
  std::unique_ptr<SimBrokerage> demo = OpenSim();
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->SignedPosition("NQZ20"), 2);

  // These are an empty number, numbers holding a slash (one of them with ".."), and a 21-digit
  // number. Each must be refused, with "account number" in the error.
  for (const char* bad : {"", "../x", "12/34", "123456789012345678901"}) {
    other.account = bad;
    EXPECT_FALSE(SimBrokerage::Open(other, error)) << bad;
    EXPECT_NE(error.find("account number"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace trevik
