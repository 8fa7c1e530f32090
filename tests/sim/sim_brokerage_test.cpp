/*
 * Drives the simulated brokerage end to end through the SimTest fixture, with a RecordingSink
 * capturing every event it raises. Each test advances the replay with NextTick, places orders or
 * TR requests, and then calls DeliverEvents before reading the sink. The tests cover order and
 * balance notices and their fault switches, account registration, account queries in won, the live
 * quote feed, business dates, connection loss and outage, dropped answers, chart history paging
 * and how long its pages are kept, the item master file, the per-home lock, failed state writes
 * and option checks.
 */
#include "sim/sim_brokerage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/leading_number.h"
#include "base/whole_file.h"
#include "engine/item_master.h"
#include "sim/item_master_writer.h"
#include "sim_test_support.h"

namespace trevik {
namespace {

// home_, options_ and OpenSim come from SimTest; this fixture only adds a way to replay a chosen
// price list.
class SimBrokerageTest : public SimTest {
 protected:
  // Writes one tick per price, one second apart from 2020-12-01 08:00:00 on the Korean clock, then
  // opens a brokerage on that file. For example, the third price is stamped 20201201080002. The
  // minute is second / 60, so a list is kept well under 3600 prices to keep the minute within 59.
  std::unique_ptr<SimBrokerage> ReplayNq(const std::vector<std::string>& prices) {
    // The home may not exist yet, and fopen below needs its folder.
    std::filesystem::create_directories(home_);
    const std::filesystem::path file = home_ / "ticks.csv";
    std::FILE* out = std::fopen(file.c_str(), "w");
    int second = 0;
    for (const std::string& price : prices) {
      std::fprintf(out, "2020120108%02d%02d,%s\n", second / 60, second % 60, price.c_str());
      ++second;
    }
    std::fclose(out);
    options_.tick_file = file;
    return OpenSim();
  }
};

TEST_F(SimBrokerageTest, AFillSendsItsOrderReportThenOneBalanceReport) {
  std::unique_ptr<SimBrokerage> sim = ReplayNq({"12000.00", "12001.00"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  ASSERT_TRUE(sim->NextTick());
  Order(*sim, kSimBuy, "NQZ20", 2);
  sim->DeliverEvents();
  // Two order notices (the acceptance, then the fill) come first, followed by exactly one balance
  // notice.
  ASSERT_EQ(sink.OrderTrail(), (std::vector<std::string>{"0:11", "0:11", "1:2"}));
  const SeenEvent& accepted = sink.events[0];
  // texts[2] lists the field ids the notice carries, each ended by ';', and fields maps each id to
  // its value.
  EXPECT_EQ(accepted.texts[2], "9203;979;9001;900;901;907;910;911;913;");
  EXPECT_EQ(accepted.fields.at(9203), "1");
  EXPECT_EQ(accepted.fields.at(979), kSimDemoAccount);
  EXPECT_EQ(accepted.fields.at(9001), "NQZ20");
  EXPECT_EQ(accepted.fields.at(900), "2");
  EXPECT_EQ(accepted.fields.at(907), "1");  // the brokerage's 1 is a buy
  // The acceptance leaves 910 and 911 empty; the fill notice below fills them with the price and
  // quantity.
  EXPECT_EQ(accepted.fields.at(910), "");
  EXPECT_EQ(accepted.fields.at(911), "");
  const SeenEvent& fill = sink.events[1];
  // The market buy fills at the only price seen so far, 12000.00, for both contracts.
  EXPECT_EQ(fill.fields.at(910), "12000.00");
  EXPECT_EQ(fill.fields.at(911), "2");
  const SeenEvent& balance = sink.events[2];
  EXPECT_EQ(balance.texts[1], "1");
  EXPECT_EQ(balance.texts[2], "979;9001;13334;8009;853;930;");
  EXPECT_EQ(balance.fields.at(979), kSimDemoAccount);
  EXPECT_EQ(balance.fields.at(9001), "NQZ20");
  // Read as a number so the check does not depend on how many places the text carries.
  EXPECT_DOUBLE_EQ(LeadingReal(balance.fields.at(13334)), 12000.0);
  // Only a lower bound is checked here; after the sell back the same field must read exactly 0.
  EXPECT_GE(LeadingInteger(balance.fields.at(8009)), 1);
  EXPECT_EQ(balance.fields.at(853), "5.00");

  // Selling back: the sell side is "2"; flat gives 930 = 0.
  sink.events.clear();
  ASSERT_TRUE(sim->NextTick());
  Order(*sim, kSimSell, "NQZ20", 2);
  sim->DeliverEvents();
  std::vector<std::string> trail = sink.OrderTrail();
  // The same notice shape as the buy, with the balance now ending flat.
  ASSERT_EQ(trail, (std::vector<std::string>{"0:11", "0:11", "1:0"}));
  for (const SeenEvent& e : sink.events) {
    if (e.name == "order" && e.number == 0) {
      EXPECT_EQ(e.fields.at(907), "2");
      EXPECT_EQ(e.fields.at(9203), "2");
    }
  }
  // The last event is the balance notice, so 8009 drops to 0 once both contracts are sold.
  EXPECT_EQ(sink.events.back().fields.at(8009), "0");
}

TEST_F(SimBrokerageTest, NoticeFaultsRepeatAndDelay) {
  std::unique_ptr<SimBrokerage> sim = ReplayNq({"12000.00", "12000.25", "12000.50"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  ASSERT_TRUE(sim->NextTick());
  // With this switch the fill notice and the balance notice are each sent a second time, giving
  // the five-entry trail below.
  sim->faults().repeat_fill_notices = true;
  Order(*sim, kSimBuy, "NQZ20", 1);
  sim->DeliverEvents();
  EXPECT_EQ(sink.OrderTrail(), (std::vector<std::string>{"0:11", "0:11", "1:1", "0:11", "1:1"}));
  // The position counts the fill once; only the notices repeat.
  EXPECT_EQ(sim->SignedPosition("NQZ20"), 1);  // counted once by the brokerage

  sim->faults().repeat_fill_notices = false;
  // Notices wait until the replay clock is two seconds past the order. Each tick in ReplayNq's
  // file is one second, so nothing arrives after the first tick and all three notices arrive after
  // the second.
  sim->faults().delay_notices_seconds = 2;
  sink.events.clear();
  Order(*sim, kSimSell, "NQZ20", 1);
  sim->DeliverEvents();
  EXPECT_TRUE(sink.OrderTrail().empty());
  ASSERT_TRUE(sim->NextTick());  // one second later
  sim->DeliverEvents();
  EXPECT_TRUE(sink.OrderTrail().empty());
  ASSERT_TRUE(sim->NextTick());
  sim->DeliverEvents();
  EXPECT_EQ(sink.OrderTrail(), (std::vector<std::string>{"0:11", "0:11", "1:0"}));
}

TEST_F(SimBrokerageTest, OrderNoticesFlowOnlyBetweenRegistrationAndReleaseOfTheOrderScreen) {
  std::unique_ptr<SimBrokerage> sim = ReplayNq({"12000.00", "11999.00"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  // Logging in alone raises one connect event with status 0 and the connection key, but the
  // account is not yet registered.
  sim->LogIn("user", "pw", "cert", 1);
  sim->DeliverEvents();
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].name, "connect");
  EXPECT_EQ(sink.events[0].number, 0);
  EXPECT_EQ(sink.events[0].texts[0], kSimConnectionKey);
  // Before registration an order is refused.
  sink.events.clear();
  // Without RegisterAccount the order gives no order notices, just one message, and opens no
  // position.
  Order(*sim, kSimBuy, "NQZ20", 1);
  sim->DeliverEvents();
  EXPECT_TRUE(sink.OrderTrail().empty());
  EXPECT_EQ(sink.Count("message"), 1U);
  EXPECT_EQ(sim->SignedPosition("NQZ20"), 0);

  sim->RegisterAccount(kSimConnectionKey, kSimDemoAccount, kSimDemoPassword);
  ASSERT_TRUE(sim->NextTick());
  // A buy limited at 11999.50 stays working on the 12000.00 tick.
  Order(*sim, kSimBuy, "NQZ20", 1, "11999.500000", "2");
  // The order screen is released before the fill, so the fill below must raise no order notice.
  sim->ReleaseScreen(kSimConnectionKey, "14");
  sink.events.clear();
  // The next tick at 11999.00 is under the 11999.50 limit, so the buy fills.
  ASSERT_TRUE(sim->NextTick());  // trades through the limit
  sim->DeliverEvents();
  EXPECT_TRUE(sink.OrderTrail().empty());
  EXPECT_EQ(sim->SignedPosition("NQZ20"), 1);  // the brokerage still filled it
}

TEST_F(SimBrokerageTest, WrongAccountOrPasswordIsRefusedWithItsStatus) {
  std::unique_ptr<SimBrokerage> sim = ReplayNq({"12000.00"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  sim->LogIn("user", "pw", "cert", 1);
  sim->RegisterAccount(kSimConnectionKey, "999", kSimDemoPassword);
  sim->RegisterAccount(kSimConnectionKey, kSimDemoAccount, "bad");
  sim->DeliverEvents();
  ASSERT_EQ(sink.events.size(), 3U);
  // Events arrive in call order after the connect event: the unknown account gets -302 and the
  // wrong password gets -301.
  EXPECT_EQ(sink.events[1].number, -302);
  EXPECT_EQ(sink.events[2].number, -301);
  // The failing log-in switch makes the next log-in answer -100 in place of 0.
  sim->faults().fail_login = true;
  sink.events.clear();
  sim->LogIn("user", "pw", "cert", 1);
  sim->DeliverEvents();
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].number, -100);
}

TEST_F(SimBrokerageTest, AccountAnswersCarryWonFiguresPositionsAndOrderableQuantities) {
  std::unique_ptr<SimBrokerage> sim = ReplayNq({"12000.00", "12001.00", "12001.00"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  ASSERT_TRUE(sim->NextTick());
  Order(*sim, kSimBuy, "NQZ20", 1);
  // A sell limited at 12005.00 is never reached by these prices, so it stays working and shows up
  // in the working-orders query.
  Order(*sim, kSimSell, "NQZ20", 1, "12005.000000", "2");
  ASSERT_TRUE(sim->NextTick());
  sim->DeliverEvents();

  // The account number and password open every account query; the Korean keys are the TR's input
  // field names.
  const std::vector<std::pair<std::string, std::string>> account = {{"계좌번호", kSimDemoAccount},
                                                                    {"비밀번호", kSimDemoPassword}};
  SeenEvent positions =
      Request(*sim, sink, "ph020401a", "4",
              {account[0], account[1], {"종목코드", ""}, {"관심그룹명", ""}, {"고객번호", ""}});
  // texts[1] echoes the screen and texts[2] is "0" here; the row count is carried in number.
  EXPECT_EQ(positions.texts[1], "4");
  EXPECT_EQ(positions.texts[2], "0");
  ASSERT_EQ(positions.number, 1);
  EXPECT_EQ(Output(*sim, positions, 0, "종목코드"), "NQZ20");
  EXPECT_EQ(Output(*sim, positions, 0, "매도매수구분"), "1");
  EXPECT_EQ(Output(*sim, positions, 0, "미결제수량"), "1");
  EXPECT_EQ(Output(*sim, positions, 0, "평가손익"), "20.00");  // 4 ticks of 5 dollars
  EXPECT_DOUBLE_EQ(LeadingReal(Output(*sim, positions, 0, "평균가")), 12000.0);
  EXPECT_EQ(Output(*sim, positions, 0, "틱가치"), "5.00");

  SeenEvent working = Request(*sim, sink, "ph020201a", "5",
                              {account[0],
                               account[1],
                               {"필러", ""},
                               {"종목코드", "NQZ20"},
                               {"관심그룹명", ""},
                               {"고객번호", ""}});
  ASSERT_EQ(working.number, 1);
  EXPECT_EQ(Output(*sim, working, 0, "주문번호"), "2");
  EXPECT_EQ(Output(*sim, working, 0, "매도매수구분"), "2");
  EXPECT_EQ(Output(*sim, working, 0, "미체결수량"), "1");
  EXPECT_EQ(Output(*sim, working, 0, "주문가격"), "12005.00");

  struct OrderableCase {
    const char* side;
    const char* closable;
  };
  // Asking to sell ("2") can close the one long contract, while asking to buy ("1") closes
  // nothing.
  for (const OrderableCase& c : {OrderableCase{"2", "1"}, OrderableCase{"1", "0"}}) {
    SeenEvent orderable = Request(*sim, sink, "ph710201", "7",
                                  {account[0],
                                   account[1],
                                   {"종목코드", "NQZ20"},
                                   {"매수매도구분", c.side},
                                   {"주문가격", ""},
                                   {"주문유형구분", "1"},
                                   {"STOP가격", ""},
                                   {"행사예약", ""}});
    EXPECT_EQ(Output(*sim, orderable, 0, "청산가능수량"), c.closable) << c.side;
    // 100,000,000 won less one contract's margin of 17,600 dollars at 1,200 won holds 3 more.
    EXPECT_EQ(LeadingInteger(Output(*sim, orderable, 0, "주문가능수량")),
              LeadingInteger(c.closable) + 3)
        << c.side;
  }

  // Close at the bid of 12001.00, 12000.75 (one tick below the trade, which was at the ask):
  // 3 ticks of 5 dollars = 18,000 won; fees 2 x 2.49 dollars = 5,976 won.
  sim->PlaceOrder(kSimConnectionKey, "0", "17", kSimDemoAccount, 3, "NQZ20", 0, "", "", "", "2",
                  kSimDemoAccount);
  // A market sell of one contract closes the long position at the bid.
  Order(*sim, kSimSell, "NQZ20", 1);
  sim->DeliverEvents();
  SeenEvent assets =
      Request(*sim, sink, "ph131501a", "3",
              {account[0], account[1], {"조회일자", "20201201"}, {"통화코드", "TOT_KRW"}});
  ASSERT_EQ(assets.number, 1);
  // 18,000 won realized less 5,976 won of fees leaves 100,000,000 + 18,000 - 5,976 = 100,012,024
  // won on deposit.
  EXPECT_EQ(Output(*sim, assets, 0, "청산손익"), "18000");
  EXPECT_EQ(Output(*sim, assets, 0, "수수료"), "-5976");
  EXPECT_EQ(Output(*sim, assets, 0, "당일예탁금잔액"), "100012024");
  // Once the position is flat, no margin is held and no open profit is reported.
  EXPECT_EQ(Output(*sim, assets, 0, "위탁증거금"), "0");
  EXPECT_EQ(Output(*sim, assets, 0, "평가손익"), "0");
  EXPECT_EQ(Output(*sim, assets, 0, "주문가능금액"), "100012024");
  // An unknown field name and a row past the last one both read as empty text.
  EXPECT_EQ(Output(*sim, assets, 0, "없는필드"), "");
  EXPECT_EQ(Output(*sim, assets, 1, "청산손익"), "");

  // A wrong password: no rows and a message on the request's screen.
  SeenEvent refused = Request(
      *sim, sink, "ph131501a", "3",
      {account[0], {"비밀번호", "9999"}, {"조회일자", "20201201"}, {"통화코드", "TOT_KRW"}});
  // The refused request answers with zero rows, and one message explains why.
  EXPECT_EQ(refused.number, 0);
  EXPECT_EQ(sink.Count("message"), 1U);
}

TEST_F(SimBrokerageTest, QuoteStartsTheLiveFeedAndReleaseEndsIt) {
  std::unique_ptr<SimBrokerage> sim = ReplayNq({"12000.00", "12000.25", "12000.50"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  ASSERT_TRUE(sim->NextTick());
  sim->DeliverEvents();
  // No live records flow until a quote is asked for.
  EXPECT_EQ(sink.Count("real"), 0U);
  // The pibo7012 quote answers with the last price and also starts live records for NQZ20 on
  // screen 8.
  SeenEvent quote = Request(*sim, sink, "pibo7012", "8", {{"종목코드", "NQZ20"}});
  EXPECT_EQ(Output(*sim, quote, 0, "현재가"), "12000.00");
  EXPECT_EQ(Output(*sim, quote, 0, "영업일자"), "20201201");
  sink.events.clear();
  ASSERT_TRUE(sim->NextTick());
  sim->DeliverEvents();
  ASSERT_EQ(sink.Count("real"), 1U);
  const SeenEvent& record = sink.events[0];
  EXPECT_EQ(record.texts[1], "NQZ20");
  EXPECT_EQ(record.texts[2], "해외선물시세");
  EXPECT_EQ(record.fields.at(22), "20201201");
  // Field 20 holds the time of the second tick, 08:00:01, field 22 its date and field 10 its
  // price.
  EXPECT_EQ(record.fields.at(20), "080001");
  EXPECT_EQ(record.fields.at(10), "12000.25");
  // Releasing screen 8 stops the feed, so the third tick raises no record.
  sim->ReleaseScreen(kSimConnectionKey, "8");
  sink.events.clear();
  ASSERT_TRUE(sim->NextTick());
  sim->DeliverEvents();
  EXPECT_EQ(sink.Count("real"), 0U);
  // All three ticks are used, so the replay reports its end.
  EXPECT_FALSE(sim->NextTick());
  EXPECT_TRUE(sim->AtEnd());
}

TEST_F(SimBrokerageTest, BusinessDateOfTheNightSessionIsTheDayItBegan) {
  // 03:30 on 2 December in Korea falls in the night session, so the quote gives the date the
  // session began.
  options_.start_clock = "20201202033000";
  std::unique_ptr<SimBrokerage> sim = OpenSim();
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  SeenEvent quote = Request(*sim, sink, "pibo7012", "8", {{"종목코드", "NQZ20"}});
  EXPECT_EQ(Output(*sim, quote, 0, "영업일자"), "20201201");
  // By 07:00 the quote reports 20201202 as the business date.
  sim->AdvanceTo("20201202070000");
  quote = Request(*sim, sink, "pibo7012", "8", {{"종목코드", "NQZ20"}});
  EXPECT_EQ(Output(*sim, quote, 0, "영업일자"), "20201202");
}

TEST_F(SimBrokerageTest, LostConnectionStopsEverythingUntilTheNextLogIn) {
  std::unique_ptr<SimBrokerage> sim = OpenSim();
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  Request(*sim, sink, "pibo7012", "8", {{"종목코드", "NQZ20"}});
  // After the loss, ticks, a request and an order together raise only a single connect event with
  // -1, and no position opens.
  sim->LoseConnection();
  sink.events.clear();
  for (int i = 0; i < 50; ++i) {
    sim->NextTick();
  }
  sim->RequestTr(kSimConnectionKey, "0", "pibo7012", "", "8");
  Order(*sim, kSimBuy, "NQZ20", 1);
  sim->DeliverEvents();
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].name, "connect");
  EXPECT_EQ(sink.events[0].number, -1);
  EXPECT_EQ(sim->SignedPosition("NQZ20"), 0);

  // The server cannot be reached until the outage ends; it never logs in again by itself.
  sink.events.clear();
  // A log-in during the outage answers -101, and the outage stays in force until EndOutage.
  sim->LogIn("user", "pw", "cert", 1);
  sim->DeliverEvents();
  ASSERT_EQ(sink.events.size(), 1U);
  EXPECT_EQ(sink.events[0].name, "connect");
  EXPECT_EQ(sink.events[0].number, -101);
  EXPECT_TRUE(sim->InOutage());
  sim->EndOutage();
  EXPECT_FALSE(sim->InOutage());
  sink.events.clear();
  Connect(*sim, sink);
  for (int i = 0; i < 5; ++i) {
    sim->NextTick();
  }
  sim->DeliverEvents();
  // A new log-in does not restore the earlier quote subscription.
  EXPECT_EQ(sink.Count("real"), 0U) << "the feed is asked for again after a new log-in";
  Request(*sim, sink, "pibo7012", "8", {{"종목코드", "NQZ20"}});
  sink.events.clear();
  for (int i = 0; i < 5; ++i) {
    sim->NextTick();
  }
  sim->DeliverEvents();
  // With the feed asked for again, each of the five ticks raises one live record.
  EXPECT_EQ(sink.Count("real"), 5U);
}

TEST_F(SimBrokerageTest, DroppedAnswersNeverComeAndOtherTrCodesAnswerEmpty) {
  std::unique_ptr<SimBrokerage> sim = OpenSim();
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  // With drop_answers at 1, the pibo7012 answer never arrives, yet the next request is answered.
  sim->faults().drop_answers = 1;
  sim->RequestTr(kSimConnectionKey, "0", "pibo7012", "", "8");
  sim->DeliverEvents();
  EXPECT_TRUE(sink.events.empty());
  // An unhandled TR code answers with zero rows and echoes the screen 9999 and the request name
  // RQ_1.
  SeenEvent startup = Request(*sim, sink, "ph015301", "9999", {}, "", "RQ_1");
  EXPECT_EQ(startup.texts[1], "9999");
  EXPECT_EQ(startup.texts[2], "RQ_1");
  EXPECT_EQ(startup.number, 0);
}

TEST_F(SimBrokerageTest, HistoryPagesComeFromTheSameStreamNewestRowFirst) {
  // Eight days of history let a 400-row page and a second page behind it both fill.
  options_.history_days = 8;
  std::unique_ptr<SimBrokerage> sim = OpenSim();
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(sim->NextTick());
  }
  const std::string last_price = [&] {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", sim->LastPrice("NQZ20"));
    return std::string(text);
  }();
  struct Case {
    const char* tr;
    const char* screen;
    const char* period_field;
    const char* period;
    // A minute chart stamps 4 time digits (HHMM), while a tick chart stamps 6 (HHMMSS).
    std::size_t time_digits;
  };
  for (const Case& c :
       {Case{"pibg7302", "11", "N분", "10", 4}, Case{"pibg7301", "13", "N틱", "5", 6}}) {
    SCOPED_TRACE(c.tr);
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"종목코드", "NQZ20"},
        {c.period_field, c.period},
        {"요청데이터건수", "400"},
        {"조회종료일", sim->ClockText().substr(0, 8)}};
    SeenEvent first = Request(*sim, sink, c.tr, c.screen, inputs);
    ASSERT_EQ(first.number, 400);
    EXPECT_EQ(first.texts[1], c.screen);
    // texts[5] is the key that the second request passes to ask for the next, older page.
    ASSERT_FALSE(first.texts[5].empty());
    // Row 0 is the forming candle: it closes at the last trade.
    EXPECT_EQ(Output(*sim, first, 0, "종가"), last_price);
    // This starts above any real stamp, so row 0 passes; the compare is done on text, which works
    // because every stamp in a page has the same length.
    std::string previous = "99999999999999";
    for (std::int32_t row = 0; row < 400; ++row) {
      const std::string stamp = Output(*sim, first, row, "일자") + Output(*sim, first, row, "시간");
      ASSERT_EQ(stamp.size(), 8 + c.time_digits) << row;
      // Rows run newest first, so no stamp exceeds the one above it.
      ASSERT_LE(stamp, previous) << row;
      previous = stamp;
      for (const char* field : {"시가", "종가", "고가", "저가"}) {
        const double price = LeadingReal(Output(*sim, first, row, field));
        ASSERT_GT(price, 0.0);
        // Every open, close, high and low must be a whole number of 0.25 ticks.
        ASSERT_DOUBLE_EQ(price / 0.25, std::round(price / 0.25)) << field << " row " << row;
      }
      ASSERT_GE(LeadingReal(Output(*sim, first, row, "고가")),
                LeadingReal(Output(*sim, first, row, "저가")));
    }
    SeenEvent second = Request(*sim, sink, c.tr, c.screen, inputs, first.texts[5]);
    ASSERT_GT(second.number, 0);
    const std::string newest_of_second =
        Output(*sim, second, 0, "일자") + Output(*sim, second, 0, "시간");
    // The next page starts strictly before the oldest row of the first page, so no row is
    // repeated.
    EXPECT_LT(newest_of_second, previous);
  }
}

// A long run asks for chart pages again and again: answers already raised are kept only up
// to a few pages' rows (they held every page of the run before), while the newest raised
// answer and answers still waiting for their event stay readable.
TEST_F(SimBrokerageTest, RaisedChartPagesDoNotPileUp) {
  options_.history_days = 8;
  std::unique_ptr<SimBrokerage> sim = OpenSim();
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(sim->NextTick());
  }
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"종목코드", "NQZ20"}, {"N분", "1"}, {"요청데이터건수", "400"}};
  std::vector<SeenEvent> pages;
  for (int i = 0; i < 12; ++i) {
    // Twelve pages of 400 rows each are raised one after another on the same screen.
    pages.push_back(Request(*sim, sink, "pibg7302", "11", inputs));
    ASSERT_EQ(pages.back().number, 400);
  }
  auto rows_of = [&](const SeenEvent& page) {
    // GetRowCount is read with the TR code, request name and screen the answer event echoed.
    return sim->GetRowCount(page.texts[0], page.texts[3], page.texts[2]);
  };
  // The oldest raised page no longer has any rows, while the newest keeps all 400.
  EXPECT_EQ(rows_of(pages.front()), 0);  // dropped
  EXPECT_EQ(rows_of(pages.back()), 400);
  // A page asked for before the newest is raised: both stay, the older one while it waits.
  for (const auto& [field, value] : inputs) {
    // Inputs are set one by one in CP949 before the request, as Request does for the earlier
    // pages.
    sim->SetInput(kSimConnectionKey, ToCp949(field), ToCp949(value));
  }
  sink.events.clear();
  sim->RequestTr(kSimConnectionKey, "0", "pibg7302", "", "11");
  // The new request is still waiting, and the newest raised page stays readable meanwhile.
  EXPECT_EQ(rows_of(pages.back()), 400);
  sim->DeliverEvents();
  ASSERT_EQ(sink.events.size(), 1u);
  EXPECT_EQ(rows_of(sink.events.front()), 400);
}

TEST_F(SimBrokerageTest, ItsItemMasterFileIsReadByTheEngine) {
  std::unique_ptr<SimBrokerage> sim = OpenSim();
  ASSERT_TRUE(sim);
  // The simulator writes its item master where the engine looks by default, so the engine reads it
  // without any setting.
  EXPECT_EQ(SimItemMasterPath(home_), DefaultItemMasterPath(home_));
  struct Case {
    const char* code;
    double tick_size;
    std::int32_t decimals;
  };
  const Case cases[] = {{"NQZ20", 0.25, 2},  {"MNQZ20", 0.25, 2}, {"ESZ20", 0.25, 2},
                        {"MESZ20", 0.25, 2}, {"HSIZ20", 1.0, 0},  {"MHIZ20", 1.0, 0}};
  for (const Case& c : cases) {
    ItemMasterEntry entry{};
    ASSERT_EQ(ReadItemMaster(DefaultItemMasterPath(home_), c.code, entry), ItemMasterResult::kFound)
        << c.code;
    EXPECT_DOUBLE_EQ(entry.tick_size, c.tick_size) << c.code;
    EXPECT_EQ(entry.price_decimals, c.decimals) << c.code;
  }
  ItemMasterEntry missing{};
  // A code the simulator does not list is reported as not found, not as an error.
  EXPECT_EQ(ReadItemMaster(DefaultItemMasterPath(home_), "ZBH21", missing),
            ItemMasterResult::kNotFound);
  // Each code finds its own record: a code that lies within another comes after it.
  std::string contents;
  {
    std::FILE* in = std::fopen(DefaultItemMasterPath(home_).c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
      contents.append(block, got);
    }
    std::fclose(in);
  }
  // The file holds exactly one fixed-size record for each of the six products.
  ASSERT_EQ(contents.size(), 6 * kItemMasterRecordSize);
  for (const Case& c : cases) {
    char padded[16];
    std::snprintf(padded, sizeof padded, "%-8s", c.code);
    for (std::size_t at = 0; at < contents.size(); at += kItemMasterRecordSize) {
      // Only the text up to the record's first NUL byte is taken as its code.
      const std::string leading(contents.c_str() + at);
      // The first record whose code lies within the asked code must be that code itself. For
      // example, asking for MNQZ20 would also match a record of NQZ20, so MNQZ20's own record has
      // to come first.
      if (std::string(padded).find(leading) != std::string::npos) {
        EXPECT_EQ(leading, c.code);
        break;
      }
    }
  }
}

// One process keeps a home's brokerage state: a second brokerage on the same home is refused
// and writes nothing over it; once the first is gone, the home is free again.
TEST_F(SimBrokerageTest, ASecondBrokerageOnTheSameHomeIsRefused) {
  std::unique_ptr<SimBrokerage> first = ReplayNq({"12000.00", "12001.00"});
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->NextTick());
  // Flush writes the state file, so there is a snapshot to compare against.
  ASSERT_TRUE(first->Flush());
  const std::filesystem::path state = home_ / "sim" / "brokerage.state";
  std::string before;
  ASSERT_TRUE(ReadWholeFile(state, before));
  std::string error;
  // The second Open fails and names the lock in its error.
  EXPECT_FALSE(SimBrokerage::Open(options_, error));
  EXPECT_NE(error.find("in use by another process"), std::string::npos) << error;
  std::string after;
  ASSERT_TRUE(ReadWholeFile(state, after));
  // The refused Open left the first brokerage's state untouched.
  EXPECT_EQ(after, before);
  // Destroying the first brokerage frees the home for a new one.
  first.reset();
  EXPECT_TRUE(OpenSim());
}

// A state that cannot be written is told to the program, once for each new reason.
TEST_F(SimBrokerageTest, AStateThatCannotBeWrittenIsToldAsAServerMessage) {
  std::unique_ptr<SimBrokerage> sim = ReplayNq({"12000.00", "12001.00"});
  ASSERT_TRUE(sim);
  RecordingSink sink(*sim);
  Connect(*sim, sink);
  sink.events.clear();
  // A folder in the state file's place cannot be replaced by the new state.
  const std::filesystem::path state = home_ / "sim" / "brokerage.state";
  std::filesystem::remove(state);
  // A folder holding a file sits where the state file goes, so the state cannot be written.
  std::filesystem::create_directories(state / "taken");
  EXPECT_FALSE(sim->Flush());
  // The second failure has the same reason, so it must not raise a second message.
  EXPECT_FALSE(sim->Flush());
  sim->DeliverEvents();
  int told = 0;
  for (const SeenEvent& event : sink.events) {
    if (event.name == "server") {
      ++told;
      EXPECT_NE(event.texts[2].find("모의 증권사 상태 저장 실패"), std::string::npos);
      EXPECT_NE(event.texts[2].find(state.string()), std::string::npos) << event.texts[2];
    }
  }
  // Exactly one server message is raised for the two failed flushes.
  EXPECT_EQ(told, 1);
  std::filesystem::remove_all(state);
  // Once the folder is removed, Flush succeeds again.
  EXPECT_TRUE(sim->Flush());
}

TEST_F(SimBrokerageTest, BadOptionsAreRefusedWithOneLine) {
  std::string error;
  SimOptions options = options_;
  options.item_codes = {"NQZ20", "XYZ1"};
  EXPECT_FALSE(SimBrokerage::Open(options, error));
  // Every other item code is checked first, and the error names the unknown code.
  EXPECT_EQ(error, "unknown item XYZ1");
  options = options_;
  // A clock of ten digits is refused, since full clocks have fourteen.
  options.start_clock = "2020120108";
  EXPECT_FALSE(SimBrokerage::Open(options, error));
  EXPECT_FALSE(error.empty());
  options = options_;
  std::filesystem::create_directories(home_);
  options.tick_file = home_ / "bad.csv";
  std::FILE* out = std::fopen(options.tick_file.c_str(), "w");
  std::fprintf(out, "20201201080000,12000.00\n20201201080001,12000.3\n");
  std::fclose(out);
  EXPECT_FALSE(SimBrokerage::Open(options, error));
  EXPECT_NE(error.find("line 2: price is off the tick grid"), std::string::npos) << error;
}

}  // namespace
}  // namespace trevik
