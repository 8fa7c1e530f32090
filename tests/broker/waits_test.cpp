/*
 * Checks what the link does when an answer or a notice does not come. At start-up an unanswered
 * request is asked again, and after enough waits the start-up stops. While trading, the same case
 * clears the request's flag instead. An order without a notice is settled from the unfilled-order
 * and position records and is never sent again. A working order found at start-up is tied back to
 * its stored set, while one no set knows stops the start-up. Once shutdown begins, queued orders
 * are dropped and no incoming event is routed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link_fixture.h"

namespace trevik {
namespace {

TEST_F(LinkTest, UnansweredStartupRequestIsAskedAgainThenStopsTheStartup) {
  SeedStore();
  link_->LogIn(login_);
  Flush();
  control_.Connect(0);
  Flush();
  control_.TakeCalls();
  // Each 15-second wait without an answer sends the account request again.
  Advance(15);
  Advance(15);
  EXPECT_EQ(CountCalls(control_.TakeCalls(), "RequestTr(KEY,0,ph131501a"), 2u);
  EXPECT_FALSE(link_->startup_stopped());
  // An answer without a row is no answer.
  control_.Answer("3", "0", {});
  EXPECT_EQ(main_->Take(), (Events{{kEventStartup, -1}}));
  // The third wait with no real answer stops the start-up and asks the loop to quit.
  Advance(15);
  EXPECT_TRUE(link_->startup_stopped());
  EXPECT_TRUE(loop_.quit_requested());
  EXPECT_EQ(display_.messages.back(),
            "[조회 오류발생]\n증권사 응답이 없어 초기화를 중단합니다.\n프로그램을 다시 실행해 "
            "주세요.");
}

TEST_F(LinkTest, UnansweredRequestWhileTradingClearsItsFlag) {
  ReadyItem();
  slot0().orders.orderable_requested = true;
  slot0().orders.positions_requested = true;
  link_->PostRequest(kRequestOrderable, 0, kSideBuy);
  link_->PostRequest(kRequestPositions, 0, 0);
  Flush();
  // Three waits go by with neither request answered.
  for (int i = 0; i < 3; ++i) {
    Advance(15);
  }
  // After the three waits the flags are cleared and the log names the request, but trading goes
  // on.
  EXPECT_EQ(CountCalls(control_.TakeCalls(), "RequestTr(KEY,0,ph710201"), 3u);
  EXPECT_FALSE(slot0().orders.orderable_requested);
  EXPECT_FALSE(slot0().orders.positions_requested);
  EXPECT_TRUE(Logged("응답이 없어 조회를 중단합니다 [7]"));
  EXPECT_FALSE(link_->startup_stopped());
  EXPECT_FALSE(loop_.quit_requested());
}

// The records the brokerage answers for one case, and the event the settling must end with.
struct SettleCase {
  const char* name;
  Rows unfilled;
  Rows positions;
  std::int32_t event;
};

// An order without any notice is settled from the brokerage's records, never sent again.
TEST_F(LinkTest, OrderWithoutNoticeIsSettledFromUnfilledOrdersAndPositions) {
  const SettleCase cases[] = {
      {"filled",
       {},
       {{{"종목코드", "NQH27"}, {"매도매수구분", "1"}, {"미결제수량", "1"}, {"평균가", "18001"}}},
       kEventOrderFilled},
      {"nowhere", {}, {}, kEventOrderRejected},
      // Last: the order stays in flight.
      {"still working",
       {{{"주문번호", "8101"}, {"종목코드", "NQH27"}, {"매도매수구분", "1"}, {"미체결수량", "1"}}},
       {},
       kEventOrderAccepted},
  };
  ReadyItem();
  for (const SettleCase& c : cases) {
    // The book and position are reset, so each case starts from one fresh set and one new order.
    slot0().book.open_count = 0;
    slot0().position = PositionSummary{};
    OpenSet(kSideBuy, 1);
    link_->PostRequest(kRequestOrder, 0, 1);
    Flush();
    // At 14 seconds nothing is asked; the 15th second sends both record requests at once.
    Advance(14);
    EXPECT_TRUE(control_.TakeRequests().empty()) << c.name;
    Advance(1);
    const std::vector<ScriptedControl::Request> asked = control_.TakeRequests();
    ASSERT_EQ(asked.size(), 2u) << c.name;
    // Unfilled orders are asked first and positions second, and they are answered on screens 5 and
    // 4.
    EXPECT_EQ(asked[0].tr_code, "ph020201a");
    EXPECT_EQ(asked[1].tr_code, "ph020401a");
    control_.Answer("5", "0", c.unfilled);
    control_.Answer("4", "0", c.positions);
    const Events events = main_->Take();
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back(), (std::pair<std::int32_t, std::int64_t>{c.event, 0})) << c.name;
    // Only the order posted for the case was placed; settling never sends it again.
    EXPECT_EQ(CountCalls(control_.TakeCalls(), "PlaceOrder"), 1u) << c.name;
    // The break keeps the working order in flight for the check after the loop.
    if (c.event == kEventOrderAccepted) {
      break;
    }
    // Once an order is settled, a minute more brings no new order and no new event.
    Advance(60);
    EXPECT_EQ(CountCalls(control_.TakeCalls(), "PlaceOrder"), 0u) << c.name;
    EXPECT_TRUE(main_->Take().empty()) << c.name;
  }
  // Known from the records only, the working order gets no notice of its fill either: the
  // records are read again at each wait, and its fill shows there (one more contract held
  // than the filled case left).
  Advance(15);
  const std::vector<ScriptedControl::Request> again = control_.TakeRequests();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].tr_code, "ph020201a");
  EXPECT_EQ(again[1].tr_code, "ph020401a");
  control_.Answer("5", "0", {});
  control_.Answer(
      "4", "0",
      {{{"종목코드", "NQH27"}, {"매도매수구분", "1"}, {"미결제수량", "2"}, {"평균가", "18001"}}});
  const Events events = main_->Take();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (std::pair<std::int32_t, std::int64_t>{kEventOrderFilled, 0}));
  // The fill ends the order, so the link lists no order for the item.
  EXPECT_TRUE(link_->orders().orders(0).empty());
  Advance(60);
  EXPECT_EQ(CountCalls(control_.TakeCalls(), "PlaceOrder"), 0u);
  // After the fill the records are no longer asked for.
  EXPECT_TRUE(control_.TakeRequests().empty());
}

TEST_F(LinkTest, ShutdownDropsOrdersNotYetSentBeforeTheBookIsSaved) {
  ReadyItem();
  OpenSet(kSideBuy, 1);
  link_->PostRequest(kRequestOrder, 0, 1);
  link_->PostRequest(kRequestCancel, 0, 1);
  // Shutdown comes before the flush, so the queued order and cancel are dropped and only the two
  // screens are released.
  engine_->Shutdown();
  EXPECT_TRUE(Logged("종료 중 전송되지 않은 주문 삭제: 1차 진입"));
  EXPECT_TRUE(Logged("종료 중 전송되지 않은 취소주문 삭제: 1차 진입"));
  Flush();
  const std::vector<std::string> calls = control_.TakeCalls();
  EXPECT_EQ(CountCalls(calls, "PlaceOrder"), 0u);
  EXPECT_EQ(calls, (std::vector<std::string>{"ReleaseScreen(KEY,8)", "ReleaseScreen(KEY,14)"}));
}

TEST_F(LinkTest, NothingIsRoutedOnceShutdownBegan) {
  ReadyItem();
  engine_->Shutdown();
  main_->Take();
  // The price is kept to show that the real-data record below changes nothing.
  const double price = slot0().quote.price;
  control_.RealRecord("NQH27", "해외선물시세", {{22, "20261216"}, {20, "090001"}, {10, "1"}});
  control_.Notice("0", "9203;979;9001;907;913;",
                  {{9203, "5"}, {979, kLinkAccount}, {9001, "NQH27"}, {907, "2"}, {913, "11"}});
  control_.Answer("3", "0", {AccountRow()});
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_DOUBLE_EQ(slot0().quote.price, price);
}

TEST_F(LinkTest, AnswersForScreensWithoutWindowChangeNothing) {
  ReadyItem();
  // Covers an unknown number, a number of a screen with no window, a non-number and an empty
  // screen.
  for (const char* screen : {"9999", "6", "x", ""}) {
    control_.Answer(screen, "0", {AccountRow()});
  }
  EXPECT_TRUE(main_->Take().empty());
}

// The two working orders a restart can really find: a resting limit entry (the default entry
// order) of a set not yet filled, and the resting exit of a held set. Each stays the pending
// order of its set, with the remaining quantity the brokerage listed.
TEST_F(LinkTest, WorkingOrderOfARestoredSetIsReattached) {
  struct Case {
    const char* name;
    bool entry;
  };
  // Each case tears the fixture down and builds it again, so the store and the link start fresh.
  for (const Case c : {Case{"resting limit entry", true}, Case{"resting exit", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SeedStore();
    PositionSet set;
    set.in_type = kSideBuy;
    set.in_volume = 2;
    set.in_pricetype = 2;
    set.in_price = 99.0;
    Rows positions;
    Rows unfilled;
    if (c.entry) {
      set.in_id = 4242;
      set.in_pending = kSideBuy;
      unfilled = {{{"주문번호", "4242"},
                   {"종목코드", "NQH27"},
                   {"매도매수구분", "1"},
                   {"미체결수량", "2"}}};
    } else {
      set.in_cheqty = 2;
      set.in_cheprice = 99.0;
      std::strcpy(set.in_time, "20261215230000");
      set.out_id = 4343;
      set.out_type = kSideSell;
      set.out_volume = 2;
      set.out_pricetype = 2;
      set.out_price = 120.0;
      set.out_pending = kSideSell;
      positions = {
          {{"종목코드", "NQH27"}, {"매도매수구분", "1"}, {"미결제수량", "2"}, {"평균가", "99"}}};
      unfilled = {{{"주문번호", "4343"},
                   {"종목코드", "NQH27"},
                   {"매도매수구분", "2"},
                   {"미체결수량", "2"}}};
    }
    // The set is stored as set 1 before the start-up reads it back.
    ASSERT_EQ(database_->SaveSet(1, 1, set), 1);
    RunStartup(positions, unfilled, c.entry ? 0 : 2);
    EXPECT_FALSE(link_->startup_stopped());
    EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
    AnswerQuote();
    ASSERT_EQ(slot0().book.open_count, 1);
    if (c.entry) {
      EXPECT_EQ(slot0().book.open_sets[0].in_pending, kSideBuy);
      EXPECT_EQ(slot0().orders.pending_entry_set, 1);
      EXPECT_TRUE(Logged("미체결 주문 4242을 1차 포지션에 연결했습니다"));
      // The quantity still to fill is the brokerage's: a fill of it ends the order.
      ASSERT_EQ(link_->orders().orders(0).size(), 1u);
      EXPECT_EQ(link_->orders().orders(0)[0].order_number, 4242);
      EXPECT_EQ(link_->orders().orders(0)[0].quantity, 2);
    } else {
      EXPECT_EQ(slot0().book.open_sets[0].out_pending, kSideSell);
      EXPECT_EQ(slot0().book.open_sets[0].out_id, 4343);
      EXPECT_EQ(slot0().orders.pending_exit_set, 1);
      EXPECT_TRUE(Logged("미체결 주문 4343을 1차 포지션에 연결했습니다"));
    }
    // Nothing was inferred or cancelled: the order is still the brokerage's to fill.
    for (const std::string& line : display_.log) {
      EXPECT_EQ(line.find("추정체결"), std::string::npos) << line;
      EXPECT_EQ(line.find("소멸"), std::string::npos) << line;
    }
    // The stored row keeps the order.
    StoredBook stored;
    // The stored row still carries the order number after the start-up.
    database_->LoadSets(stored);
    ASSERT_EQ(stored.open_count, 1);
    EXPECT_EQ(c.entry ? stored.open_sets[0].in_id : stored.open_sets[0].out_id,
              c.entry ? 4242 : 4343);
  }
}

TEST_F(LinkTest, UnknownWorkingOrderStopsTheStartup) {
  SeedStore();
  // The unfilled answer lists order 9999, which no stored set knows.
  RunStartup({}, {{{"주문번호", "9999"}, {"종목코드", "NQH27"}, {"매도매수구분", "2"}}});
  EXPECT_TRUE(link_->startup_stopped());
  EXPECT_TRUE(loop_.quit_requested());
  EXPECT_EQ(display_.messages.back(),
            "[미체결 조회 오류발생]\n프로그램이 모르는 미체결 주문이 있습니다.\nHTS에서 주문 정리 "
            "후 프로그램을 재실행 해주시기 바랍니다.");
}

}  // namespace
}  // namespace trevik
