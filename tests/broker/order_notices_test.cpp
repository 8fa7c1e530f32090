/*
 * OrderNoticeTest readies slot 0 with a tick value and a price, sends entries and exits through
 * the link, and then feeds order notices (type "0" with kOrderList) and balance notices (type "1"
 * with kBalanceList) the way the brokerage sends them. The tests hold the link to its rules: an
 * acceptance ties an order number to the set that was sent, a fill waits for the balance notice
 * that confirms it, several fills add up, and a repeated fill counts only as far as the balance
 * change and starts a new position request. They also check that cancels and rejections name their
 * set, that unknown numbers and notices for another account or item change nothing, and that order
 * calls keep the set's values as they were when posted.
 */
#include <gtest/gtest.h>

#include "engine/book/position_book.h"
#include "link_fixture.h"

namespace trevik {
namespace {

// Notice values are matched to these field ids in order; every id must end in ';', since without
// the last one the status field is lost.
constexpr const char* kOrderList = "9203;979;9001;900;901;907;910;911;913;";
constexpr const char* kBalanceList = "979;9001;13334;8009;853;930;";

class OrderNoticeTest : public LinkTest {
 protected:
  // The tick value of 5 and the price of 101 feed the profit and notional figures checked below.
  void Ready(std::int32_t held = 0, std::int32_t side = kSideBuy) {
    ReadyItem(held, side);
    slot0().instrument.tick_value = 5.0;
    slot0().quote.price = 101.0;
  }

  // An order report with the brokerage's side ("1" buy, "2" sell).
  void OrderReport(const std::string& number, const std::string& side, std::int32_t status,
                   const std::string& fill_price = "", const std::string& fill_quantity = "",
                   const std::string& code = "NQH27", const std::string& account = kLinkAccount,
                   const std::string& list = kOrderList) {
    // Field 901 carries the order price, stored as order_price; 913 carries the status number.
    control_.Notice("0", list,
                    {{9203, number},
                     {979, account},
                     {9001, code},
                     {900, "2"},
                     {901, "100.5"},
                     {907, side},
                     {910, fill_price},
                     {911, fill_quantity},
                     {913, std::to_string(status)}});
  }

  void BalanceReport(std::int32_t open_quantity, const std::string& average = "100",
                     const std::string& account = kLinkAccount, const std::string& code = "NQH27") {
    // Field 8009 is "1" while a quantity is open and "0" once flat; 930 carries the open quantity
    // and 13334 the average price.
    control_.Notice("1", kBalanceList,
                    {{979, account},
                     {9001, code},
                     {13334, average},
                     {8009, open_quantity > 0 ? "1" : "0"},
                     {853, "5"},
                     {930, std::to_string(open_quantity)}});
  }

  // What placing an entry does: a new set, its order sent, the set pending.
  std::int32_t SendEntry(std::int32_t side, std::int32_t volume) {
    // OpenPositionSet returns a set number starting at 1, so the set sits at open_sets[n - 1].
    const std::int32_t n = engine_->OpenPositionSet(0, side, volume, 1, 0.0);
    slot0().position.side = side;
    slot0().orders.pending_entry_set = n;
    link_->PostRequest(kRequestOrder, 0, n);
    Flush();
    main_->Take();
    return n;
  }

  // What starting the exit of set n does.
  void SendExit(std::int32_t n) {
    PrepareExit(slot0().book.open_sets[n - 1], slot0(), slot0().quote.price);
    slot0().orders.pending_exit_set = n;
    // An exit is posted with the negative set number, an entry with the positive one.
    link_->PostRequest(kRequestOrder, 0, -n);
    Flush();
  }
};

TEST_F(OrderNoticeTest, AcceptanceOfASentOrderIsReportedWithItsSet) {
  Ready();
  const std::int32_t n = SendEntry(kSideBuy, 2);
  // Status 11 with no fill price or quantity counts as an acceptance.
  OrderReport("1001", "1", 11);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderAccepted, 0}}));
  EXPECT_EQ(main_->reports.back().set_number, n);
  EXPECT_STREQ(slot0().orders.order_number, "1001");
  EXPECT_EQ(slot0().orders.order_side, kSideBuy);
  EXPECT_EQ(slot0().orders.order_quantity, 2);
  EXPECT_DOUBLE_EQ(slot0().orders.order_price, 100.5);
  EXPECT_TRUE(slot0().book.order_accepted);
  // The book keeps the acceptance time as seconds of the day, here nine o'clock.
  EXPECT_EQ(slot0().book.order_time_of_day, 9 * 3600);
  // The order number from the notice becomes the set's in_id as an integer.
  EXPECT_EQ(slot0().book.open_sets[n - 1].in_id, 1001);
}

TEST_F(OrderNoticeTest, FillThenBalanceWithQuantityZeroSendsOneSixteenAndZeroesProfit) {
  Ready(3);
  SendExit(1);
  main_->Take();
  // Ready(3) holds three long in set 1; this sell fill closes them.
  OrderReport("1002", "2", 11, "101", "3");
  EXPECT_TRUE(main_->Take().empty());  // a fill waits for its balance report
  BalanceReport(0);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(main_->last_fill.fill_quantity, 3);
  EXPECT_EQ(main_->last_fill.side, kSideSell);
  // The fill of the exit of set 1 carries -1, the set number as it was posted.
  EXPECT_EQ(main_->last_fill.set_number, -1);
  EXPECT_EQ(slot0().position.quantity, 0);
  EXPECT_EQ(slot0().position.eval_profit, 0.0);
  EXPECT_EQ(slot0().position.eval_profit_percent, 0.0);
  EXPECT_EQ(slot0().position.notional, 0.0);
  EXPECT_EQ(slot0().position.average_price, 0.0);
  EXPECT_EQ(slot0().book.open_count, 0);
  // A balance report without a fill before it sends nothing.
  BalanceReport(0);
  EXPECT_TRUE(main_->Take().empty());
}

TEST_F(OrderNoticeTest, RealizedSumsOfLongAndShortExits) {
  struct Case {
    std::int32_t held_side;
    const char* fill_side;  // the brokerage's code
    const char* fill_price;
  };
  for (const Case& c : {Case{kSideBuy, "2", "101"}, Case{kSideSell, "1", "99"}}) {
    SCOPED_TRACE(c.held_side);
    // TearDown and SetUp restart the fixture for each case, so one case's fills and baselines do
    // not carry into the next.
    TearDown();
    SetUp();
    Ready(2, c.held_side);
    SendExit(1);
    main_->Take();
    OrderReport("1003", c.fill_side, 11, c.fill_price, "2");
    BalanceReport(0);
    EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
    EXPECT_DOUBLE_EQ(link_->orders().baseline(0).realized_sum, 2.0);
    EXPECT_DOUBLE_EQ(main_->last_fill.realized_sum, 2.0);
  }
}

TEST_F(OrderNoticeTest, SeveralFillsBeforeOneBalanceReportAddUp) {
  Ready();
  SendEntry(kSideBuy, 3);
  OrderReport("1004", "1", 11, "100", "1");
  OrderReport("1004", "1", 11, "103", "2");
  // Fills of 1 at 100 and 2 at 103 make (100 + 206) / 3 = 102, which matches the balance's
  // average, so a single fill of 3 at 102 is raised.
  BalanceReport(3, "102");
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(main_->last_fill.fill_quantity, 3);
  EXPECT_DOUBLE_EQ(main_->last_fill.fill_price, 102.0);
  EXPECT_EQ(slot0().position.quantity, 3);
  EXPECT_EQ(slot0().position.side, kSideBuy);
  EXPECT_DOUBLE_EQ(slot0().position.average_price, 102.0);
  // Held long at 102 with the price at 101: one tick of 0.25 is worth 5 dollars.
  EXPECT_DOUBLE_EQ(slot0().position.eval_profit, -1.0 / 0.25 * 5.0 * 3);
  // Notional is the quantity times the current price: 3 × 101 = 303.
  EXPECT_DOUBLE_EQ(slot0().position.notional, 3 * 101.0);
  EXPECT_EQ(slot0().book.open_sets[0].in_cheqty, 3);
}

TEST_F(OrderNoticeTest, ARepeatedFillCountsOnlyAsFarAsTheBalanceConfirms) {
  Ready();
  SendEntry(kSideBuy, 1);
  OrderReport("1005", "1", 11, "100", "1");
  OrderReport("1005", "1", 11, "100", "1");  // the same report again
  // Earlier requests are cleared so that the position request started by the mismatch is the first
  // one recorded.
  control_.TakeRequests();
  // The two fill notices add up to 2 while the balance rose by 1, so only 1 is credited and the
  // mismatch is logged.
  BalanceReport(1);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(main_->last_fill.fill_quantity, 1);
  EXPECT_EQ(slot0().position.quantity, 1);
  EXPECT_TRUE(Logged("체결통보 수량(2)과 잔고 변화(1)가 다릅니다. 잔고를 다시 조회합니다"));
  Flush();
  const std::vector<ScriptedControl::Request> requests = control_.TakeRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].tr_code, "ph020401a");
}

// The balance report comes before its fill report: the fill is confirmed by it.
TEST_F(OrderNoticeTest, ABalanceReportBeforeItsFillConfirmsTheFill) {
  Ready();
  SendEntry(kSideBuy, 1);
  OrderReport("1010", "1", 11);
  main_->Take();
  // The balance arrives while no fill is known yet, so it stays silent and is kept until the fill
  // arrives.
  BalanceReport(1, "100.5");
  EXPECT_TRUE(main_->Take().empty());
  OrderReport("1010", "1", 11, "100.5", "1");
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(slot0().book.open_sets[0].in_cheqty, 1);
  EXPECT_EQ(slot0().position.quantity, 1);
}

TEST_F(OrderNoticeTest, CancelAndRejectionNameTheirOrdersSet) {
  Ready(1);
  const std::int32_t n = SendEntry(kSideBuy, 1);
  OrderReport("777", "1", 11);
  main_->Take();
  link_->PostRequest(kRequestCancel, 0, n);
  Flush();
  // Status 31 on a posted cancel is reported as a cancel confirmation, naming the set and the
  // order number.
  OrderReport("777", "1", 31);
  EXPECT_EQ(main_->Take(), (Events{{kEventCancelConfirmed, 0}}));
  EXPECT_EQ(main_->reports.back().set_number, n);
  EXPECT_EQ(main_->reports.back().order_number, 777);
  EXPECT_EQ(slot0().book.open_count, 1) << "the unfilled add-on is removed";

  SendExit(1);
  main_->Take();
  // Status 90 is reported as a rejection; the exit's pending mark is cleared and no order stays
  // tracked.
  OrderReport("778", "2", 90);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderRejected, 0}}));
  EXPECT_EQ(main_->reports.back().set_number, -1);
  EXPECT_EQ(slot0().orders.pending_exit_set, 0);
  EXPECT_TRUE(link_->orders().orders(0).empty());
}

// A notice of a number the link never sent changes nothing and is logged once; it never takes
// the place of the order in flight.
TEST_F(OrderNoticeTest, AnUnknownOrderNumberChangesNothingAndIsLoggedOnce) {
  Ready(1);
  SendExit(1);
  main_->Take();
  OrderReport("5001", "2", 11);  // the exit's acceptance
  main_->Take();
  // A fill and a rejection for a number never sent, then a balance, must raise nothing and leave
  // the exit in flight.
  OrderReport("4999", "2", 11, "101", "1");
  OrderReport("4999", "2", 90);
  BalanceReport(1);
  EXPECT_TRUE(main_->Take().empty());
  std::size_t lines = 0;
  for (const std::string& line : display_.log) {
    lines += line.find("확인되지 않은 주문번호 4999") != std::string::npos ? 1u : 0u;
  }
  EXPECT_EQ(lines, 1u);
  ASSERT_EQ(link_->orders().orders(0).size(), 1u);
  EXPECT_EQ(link_->orders().orders(0)[0].order_number, 5001);
  // The exit's own fill still closes set 1.
  OrderReport("5001", "2", 11, "101", "1");
  BalanceReport(0);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(slot0().book.open_count, 0);
}

// An entry and an exit in flight at once: each fill credits the set of the order it names.
TEST_F(OrderNoticeTest, AFillCreditsTheSetOfTheOrderItNames) {
  Ready(1);
  // Ready(1) holds set 1, so the add-on entry becomes set 2.
  const std::int32_t add_on = SendEntry(kSideBuy, 1);
  OrderReport("6001", "1", 11);
  SendExit(1);
  OrderReport("6002", "2", 11);
  main_->Take();
  OrderReport("6001", "1", 11, "102", "1");
  // The balance of 2 confirms the add-on's fill of 1 on top of the one already held.
  BalanceReport(2, "101");
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(main_->last_fill.set_number, add_on);
  EXPECT_EQ(slot0().book.open_sets[add_on - 1].in_cheqty, 1);
  // The exit of set 1, accepted as 6002, has no fill credited; only the filled 6001 leaves the
  // tracked orders.
  EXPECT_EQ(slot0().book.open_sets[0].out_cheqty, 0);
  ASSERT_EQ(link_->orders().orders(0).size(), 1u);
  EXPECT_EQ(link_->orders().orders(0)[0].order_number, 6002);
}

// Notices that must change nothing.
TEST_F(OrderNoticeTest, NoticesThatAreIgnored) {
  Ready();
  SendEntry(kSideBuy, 2);
  struct Case {
    const char* name;
    std::string number;
    std::string side;
    std::string code;
    std::string account;
    std::string list;
  };
  const Case cases[] = {
      {"list without a trailing ';' loses the status", "1006", "1", "NQH27", kLinkAccount,
       "9203;979;9001;900;901;907;910;911;913"},
      {"first field below 1", "0", "1", "NQH27", kLinkAccount, kOrderList},
      {"another account", "1006", "1", "NQH27", "99999999", kOrderList},
      {"a code the item merely contains", "1006", "1", "NQH2", kLinkAccount, kOrderList},
      {"a longer code containing the item", "1006", "1", "MNQH27", kLinkAccount, kOrderList},
      {"a side that is neither 1 nor 2", "1006", "3", "NQH27", kLinkAccount, kOrderList},
  };
  // Each case sends a status-11 notice that would otherwise count as an acceptance.
  for (const Case& c : cases) {
    OrderReport(c.number, c.side, 11, "", "", c.code, c.account, c.list);
    EXPECT_TRUE(main_->Take().empty()) << c.name;
  }
  EXPECT_TRUE(Logged("매매종목이 아닌 주문통보는 무시합니다: NQH2"));
  EXPECT_TRUE(Logged("주문통보 매매구분 오류로 무시합니다: 3"));
  // The same report with a trailing ";" and blanks around the code is taken.
  OrderReport("1006", "1", 11, "", "", " NQH27 ");
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderAccepted, 0}}));
}

TEST_F(OrderNoticeTest, BalanceReportIsCheckedAgainstItsOwnAccount) {
  Ready();
  SendEntry(kSideBuy, 1);
  OrderReport("1007", "1", 11, "100", "1");
  // A balance for another account leaves the fill waiting, still held in the baseline.
  BalanceReport(1, "100", "99999999");
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_EQ(link_->orders().baseline(0).fills.size(), 1u);
  BalanceReport(1);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
}

TEST_F(LinkTest, BalanceReportBeforeAnyOrderReportIsIgnored) {
  ReadyItem();
  slot0().instrument.tick_value = 0.0;
  control_.Notice("1", kBalanceList,
                  {{979, kLinkAccount}, {9001, "NQH27"}, {853, "5"}, {930, "0"}});
  EXPECT_EQ(slot0().instrument.tick_value, 0.0);
}

TEST_F(OrderNoticeTest, OrderAndCancelCallsCarryTheSetAsItWasWhenPosted) {
  Ready();
  // The set is filled in by hand so the posted calls show which values they copied.
  PositionSet& set = OpenSet(kSideBuy, 2);
  set.in_price = 18000.25;
  set.in_pricetype = 2;
  set.out_id = 55;
  set.out_type = kSideSell;
  // The order for set 1 and the cancel, posted as -1, copy the set's values at posting time.
  link_->PostRequest(kRequestOrder, 0, 1);
  link_->PostRequest(kRequestCancel, 0, -1);
  set.in_volume = 9;  // changed after posting: the request keeps what it copied
  set.out_id = 66;
  Flush();
  EXPECT_EQ(
      control_.TakeCalls(),
      (std::vector<std::string>{"PlaceOrder(KEY,0,14,12345678,2,NQH27,2,18000.250000,,2,,12345678)",
                                "PlaceOrder(KEY,0,17,12345678,3,NQH27,0,,,,55,12345678)"}));
}

}  // namespace
}  // namespace trevik
