#include <gtest/gtest.h>

#include "link_fixture.h"

namespace trevik {
namespace {

constexpr const char* kOrderList = "9203;979;9001;900;901;907;910;911;913;";
constexpr const char* kBalanceList = "979;9001;13334;8009;853;930;";

class OrderNoticeTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ReadyItem();
    slot0().instrument.tick_value = 5.0;
    slot0().quote.price = 101.0;
  }

  // An order report with the brokerage's side ("1" buy, "2" sell).
  void OrderReport(const std::string& number, const std::string& side, std::int32_t status,
                   const std::string& fill_price = "", const std::string& fill_quantity = "",
                   const std::string& code = "NQH27", const std::string& account = kLinkAccount,
                   const std::string& list = kOrderList) {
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
    control_.Notice("1", kBalanceList,
                    {{979, account},
                     {9001, code},
                     {13334, average},
                     {8009, open_quantity > 0 ? "1" : "0"},
                     {853, "5"},
                     {930, std::to_string(open_quantity)}});
  }

  void Hold(std::int32_t side, std::int32_t quantity, double average) {
    slot0().position.side = side;
    slot0().position.quantity = quantity;
    slot0().position.average_price = average;
    slot0().position.eval_profit = 99.0;
    slot0().position.eval_profit_percent = 1.0;
    slot0().position.notional = 1.0;
  }
};

TEST_F(OrderNoticeTest, AcceptanceWritesTheNoticeAndSendsFifteen) {
  OrderReport("1001", "1", 11);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderAccepted, 0}}));
  EXPECT_STREQ(slot0().orders.order_number, "1001");
  EXPECT_EQ(slot0().orders.order_side, kSideBuy);
  EXPECT_EQ(slot0().orders.order_quantity, 2);
  EXPECT_DOUBLE_EQ(slot0().orders.order_price, 100.5);
  EXPECT_TRUE(link_->slot_state(0).order_accepted);
  EXPECT_EQ(link_->slot_state(0).order_time_of_day, 9 * 3600);
}

TEST_F(OrderNoticeTest, FillThenBalanceWithQuantityZeroSendsOneSixteenAndZeroesProfit) {
  Hold(kSideBuy, 3, 100.0);
  OrderReport("1002", "2", 11, "101", "3");
  EXPECT_TRUE(main_->Take().empty());  // a fill waits for its balance report
  EXPECT_TRUE(link_->slot_state(0).fill_pending);
  BalanceReport(0);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_FALSE(link_->slot_state(0).fill_pending);
  EXPECT_EQ(slot0().position.quantity, 0);
  EXPECT_EQ(slot0().position.eval_profit, 0.0);
  EXPECT_EQ(slot0().position.eval_profit_percent, 0.0);
  EXPECT_EQ(slot0().position.notional, 0.0);
  EXPECT_EQ(slot0().position.average_price, 0.0);
  EXPECT_EQ(link_->slot_state(0).balance_marker, 0);
  EXPECT_EQ(main_->last_fill.fill_quantity, 3);
  EXPECT_EQ(main_->last_fill.fill_side, kSideSell);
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
  const Case cases[] = {{kSideBuy, "2", "101"}, {kSideSell, "1", "99"}};
  for (const Case& c : cases) {
    Hold(c.held_side, 2, 100.0);
    const double before = link_->slot_state(0).realized_sum;
    OrderReport("1003", c.fill_side, 11, c.fill_price, "2");
    BalanceReport(0);
    EXPECT_DOUBLE_EQ(link_->slot_state(0).realized_sum - before, 2.0) << c.held_side;
    EXPECT_DOUBLE_EQ(slot0().book.notice_realized_sum, link_->slot_state(0).realized_sum);
    EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  }
}

TEST_F(OrderNoticeTest, SeveralFillsBeforeOneBalanceReportAddUp) {
  OrderReport("1004", "1", 11, "100", "1");
  OrderReport("1004", "1", 11, "103", "2");
  BalanceReport(3, "102");
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(main_->last_fill.fill_quantity, 3);
  EXPECT_DOUBLE_EQ(main_->last_fill.fill_price, 102.0);
  EXPECT_EQ(slot0().position.quantity, 3);
  EXPECT_EQ(slot0().position.side, kSideBuy);
  EXPECT_DOUBLE_EQ(slot0().position.average_price, 102.0);
  // Held long at 102 with the price at 101: one tick of 0.25 is worth 5 dollars.
  EXPECT_DOUBLE_EQ(slot0().position.eval_profit, -1.0 / 0.25 * 5.0 * 3);
  EXPECT_DOUBLE_EQ(slot0().position.notional, 3 * 101.0);
  EXPECT_EQ(link_->slot_state(0).balance_marker, 1);
}

TEST_F(OrderNoticeTest, ARepeatedFillCountsOnlyAsFarAsTheBalanceConfirms) {
  OrderReport("1005", "1", 11, "100", "1");
  OrderReport("1005", "1", 11, "100", "1");  // the same report again
  control_.TakeRequests();
  BalanceReport(1);
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderFilled, 0}}));
  EXPECT_EQ(main_->last_fill.fill_quantity, 1);
  EXPECT_EQ(slot0().position.quantity, 1);
  EXPECT_TRUE(Logged("체결통보 수량(2)과 잔고 변화(1)가 다릅니다. 잔고를 다시 조회합니다"));
  Flush();
  const std::vector<ScriptedControl::Request> requests = control_.TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].tr_code, "ph020401a");
}

TEST_F(OrderNoticeTest, CancelAndRejectionStoreTheOrdersNumberAndSideFirst) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{31, kEventCancelConfirmed},
                                                         {90, kEventOrderRejected}};
  for (const auto& [status, event] : cases) {
    slot0().orders.order_number[0] = '\0';
    slot0().orders.order_side = kSideNone;
    OrderReport("777", "2", status);
    EXPECT_EQ(main_->Take(), (Events{{event, 0}})) << status;
    EXPECT_STREQ(slot0().orders.order_number, "777") << status;
    EXPECT_EQ(slot0().orders.order_side, kSideSell) << status;
  }
}

// Notices that must change nothing.
TEST_F(OrderNoticeTest, NoticesThatAreIgnored) {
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
  for (const Case& c : cases) {
    OrderReport(c.number, c.side, 11, "", "", c.code, c.account, c.list);
    EXPECT_TRUE(main_->Take().empty()) << c.name;
  }
  // The same report with a trailing ";" and blanks around the code is taken.
  OrderReport("1006", "1", 11, "", "", " NQH27 ");
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderAccepted, 0}}));
}

TEST_F(OrderNoticeTest, BalanceReportIsCheckedAgainstItsOwnAccount) {
  OrderReport("1007", "1", 11, "100", "1");
  BalanceReport(1, "100", "99999999");
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_TRUE(link_->slot_state(0).fill_pending);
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
  PositionSet& set = OpenSet(kSideBuy, 2);
  set.in_price = 18000.25;
  set.in_pricetype = 2;
  set.out_id = 55;
  set.out_type = kSideSell;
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
