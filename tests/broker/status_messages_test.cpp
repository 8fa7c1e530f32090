/*
 * Checks the texts that StatusMessage gives for the control's status codes, and how the link
 * reacts to those codes and to the brokerage's message boxes. A connect status is shown to the
 * user; of the codes tried here, only the login failure ends the program. On the order screen a
 * refusal code at the start of a message rejects the order it concerns. On the cancel screen such
 * a code undoes only the cancel. Some codes that arrive before an order's notice also reject it,
 * and a failed order call becomes a rejection.
 */
#include <gtest/gtest.h>

#include "broker/control/status_codes.h"
#include "engine/book/position_book.h"
#include "link_fixture.h"

namespace trevik {
namespace {

// Codes missing from the table, whether positive or in a gap of it, give the undefined-error text
// with the code in brackets: 5 gives "[5]".
TEST(StatusCodeTest, MessagesOfTheCodes) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {-1, "미접속상태입니다"},
      {-2, "로그인 요청중입니다"},
      {-3, "접속중입니다"},
      {-100, "로그인 실패하였습니다"},
      {-101, "서버 접속 실패하였습니다"},
      {-102, "버전처리 실패"},
      {-103, "Tr Code가 존재하지 않습니다"},
      {-104, "해외OpenAPI 미신청"},
      {-200, "조회 과부하"},
      {-201, "주문 과부하"},
      {-202, "조회입력값(명칭/누락) 오류"},
      {-300, "주문입력값 오류"},
      {-301, "계좌비밀번호 미입력"},
      {-302, "허용되지 않은 계좌번호"},
      {-303, "경고 주문수량 200개 초과"},
      {-304, "경고 주문수량 400개 초과"},
      {5, "정의 안된 에러가 발생하였습니다[5]"},
      {-150, "정의 안된 에러가 발생하였습니다[-150]"},
      {-305, "정의 안된 에러가 발생하였습니다[-305]"},
  };
  for (const auto& [code, message] : cases) {
    EXPECT_EQ(StatusMessage(code), message) << code;
  }
}

TEST_F(LinkTest, StatusCodesShowTheirMessageAndOnlyLoginFailureEnds) {
  link_->LogIn(login_);
  Flush();
  // Each of these codes only shows its text: the loop keeps running and the login is not marked as
  // done.
  for (const std::int32_t code : {-1, 5, -150, -305}) {
    control_.Connect(code);
    EXPECT_EQ(display_.messages.back(), StatusMessage(code));
    EXPECT_FALSE(loop_.quit_requested()) << code;
  }
  EXPECT_FALSE(engine_->control().logged_in);
  // Only -100 asks the loop to quit and marks the login as failed.
  control_.Connect(-100);
  EXPECT_EQ(display_.messages.back(), "로그인 실패하였습니다");
  EXPECT_TRUE(loop_.quit_requested());
  EXPECT_TRUE(link_->login_failed());
}

TEST_F(LinkTest, ServerMessageBox) {
  control_.Connect(-1);
  // Both texts are sent in CP949 and shown in UTF-8 in the Type[...] Message[...] form.
  link_->OnServerMessage("t", ScriptedControl::Cp949("공지"), ScriptedControl::Cp949("점검 예정"));
  EXPECT_EQ(display_.messages.back(), "Type[공지] Message[점검 예정]");
}

// "00700" counts only at the start of an order-screen message; event 19 comes before the box.
TEST_F(LinkTest, RejectionMessageOnTheOrderScreen) {
  struct Case {
    const char* screen;
    const char* message;
    bool rejection;
  };
  // Spaces before the code still count, but the code inside a longer number, the code at the end
  // of the message, or the code on screen 8 do not.
  const Case cases[] = {
      {"14", "[00700] 주문이 거부되었습니다", true},   {"14", "  00700 주문거부", true},
      {"14", "주문번호 100700 처리되었습니다", false}, {"14", "정상처리 [00700]", false},
      {"8", "[00700] 주문이 거부되었습니다", false},
  };
  ReadyItem();
  for (const Case& c : cases) {
    // A rejected entry removes its set: each case sends a new one.
    if (slot0().book.open_count == 0) {
      OpenSet(kSideBuy, 1);
    }
    // Each case marks set 1 as having a pending entry, so the message has an order to refuse.
    slot0().orders.pending_entry_set = 1;
    link_->PostRequest(kRequestOrder, 0, 1);
    Flush();
    // 99 stays if the box is never shown; otherwise the hook records how many events were already
    // queued when the box appeared.
    std::size_t events_at_box = 99;
    display_.on_message = [&] { events_at_box = main_->events.size(); };
    control_.TrMessage(c.screen, c.message);
    const Events events = main_->Take();
    EXPECT_EQ(display_.messages.back(), c.message);
    if (c.rejection) {
      EXPECT_EQ(events, (Events{{kEventOrderError, 0}})) << c.message;
      EXPECT_EQ(main_->reports.back().set_number, 1) << c.message;
      // A count of 1 means the order-error event was queued before the box was shown.
      EXPECT_EQ(events_at_box, 1u) << c.message;
    } else {
      EXPECT_TRUE(events.empty()) << c.screen << " " << c.message;
    }
  }
}

// With an entry and an exit both pending, the message refuses the order the link sent first
// without a number, and the book rejects that one.
TEST_F(LinkTest, ARejectionMessageRejectsTheOrderItConcerns) {
  ReadyItem(1);
  PositionSet& add_on = OpenSet(kSideBuy, 1);
  slot0().orders.pending_entry_set = 2;
  PrepareExit(slot0().book.open_sets[0], slot0(), 18000.0);
  slot0().orders.pending_exit_set = 1;
  // The exit of set 1 is posted first, as -1, and the entry of set 2 second, so the rejection
  // falls on the exit and the report names -1.
  link_->PostRequest(kRequestOrder, 0, -1);
  link_->PostRequest(kRequestOrder, 0, 2);
  Flush();
  control_.TrMessage("14", "[00700] 주문이 거부되었습니다");
  EXPECT_EQ(main_->reports.back().set_number, -1);
  EXPECT_EQ(slot0().orders.pending_exit_set, 0);
  EXPECT_EQ(slot0().orders.pending_entry_set, 2) << "the entry is still pending";
  EXPECT_EQ(slot0().book.open_count, 2);
  // The rejected exit leaves the add-on set open with its entry side.
  EXPECT_EQ(add_on.in_type, kSideBuy);
}

// A refused cancel undoes only that cancel: the entry-cancel check's mode ends, a liquidation
// of every set stays under way. A message without a refusal code refuses nothing.
TEST_F(LinkTest, ARefusedCancelOnlyClearsThatCancel) {
  struct Case {
    const char* message;
    LiquidationMode mode;
    bool refused;
    LiquidationMode mode_after;
  };
  const Case cases[] = {
      {"[00701] 취소할 수 없는 주문입니다", LiquidationMode::kEntryCancelPriceMoved, true,
       LiquidationMode::kNone},
      {"[00701] 취소할 수 없는 주문입니다", LiquidationMode::kAllSets, true,
       LiquidationMode::kAllSets},
      {"취소주문이 접수 중입니다", LiquidationMode::kAllSets, false, LiquidationMode::kAllSets},
  };
  ReadyItem();
  PositionSet& set = OpenSet(kSideBuy, 1);
  set.in_id = 4001;
  slot0().orders.pending_entry_set = 1;
  for (const Case& c : cases) {
    // A refusal clears in_cancel, so each case sets it again.
    set.in_cancel = 1;
    slot0().orders.liquidation_mode = c.mode;
    link_->PostRequest(kRequestCancel, 0, 1);
    Flush();
    main_->Take();
    control_.TrMessage("17", c.message);
    EXPECT_EQ(set.in_cancel, c.refused ? 0 : 1) << c.message;
    EXPECT_EQ(slot0().orders.liquidation_mode, c.mode_after) << c.message;
    EXPECT_EQ(display_.messages.back(), c.message);
    // A refusal raises exactly one event, while a message without a code raises none.
    EXPECT_EQ(main_->Take().size(), c.refused ? 1u : 0u) << c.message;
  }
  // A failed cancel call is refused the same way.
  set.in_cancel = 1;
  slot0().orders.liquidation_mode = LiquidationMode::kEntryCancelNewBrick;
  // A result of -1 from the order call counts as a failed cancel.
  control_.place_order_result = -1;
  link_->PostRequest(kRequestCancel, 0, 1);
  Flush();
  EXPECT_EQ(set.in_cancel, 0);
  EXPECT_EQ(slot0().orders.liquidation_mode, LiquidationMode::kNone);
}

TEST_F(LinkTest, OrderRefusingCodesRejectAnOrderWithoutNotice) {
  ReadyItem();
  OpenSet(kSideSell, 1);
  // -201, -300, -301 and -302 reject the pending order; -303, a quantity warning, and -1 do not.
  const std::pair<std::int32_t, bool> cases[] = {{-201, true}, {-300, true},  {-301, true},
                                                 {-302, true}, {-303, false}, {-1, false}};
  for (const auto& [code, rejects] : cases) {
    link_->PostRequest(kRequestOrder, 0, 1);
    Flush();
    // The side is cleared so that the rejection's restoring of it to kSideSell can be seen.
    slot0().orders.order_side = kSideNone;
    std::size_t events_at_box = 99;
    display_.on_message = [&] { events_at_box = main_->events.size(); };
    control_.Connect(code);
    const Events events = main_->Take();
    if (rejects) {
      EXPECT_EQ(events, (Events{{kEventOrderError, 0}})) << code;
      EXPECT_EQ(events_at_box, 1u) << code;
      EXPECT_EQ(slot0().orders.order_side, kSideSell) << code;
    } else {
      EXPECT_TRUE(events.empty()) << code;
      // Settle the order with its acceptance before the next case.
      control_.Notice("0", "9203;979;9001;907;913;",
                      {{9203, std::to_string(100 - code)},
                       {979, kLinkAccount},
                       {9001, "NQH27"},
                       {907, "2"},
                       {913, "11"}});
      main_->Take();
    }
  }
  // Once the order has its notice, the code is only a message.
  control_.Connect(-300);
  EXPECT_TRUE(main_->Take().empty());
}

TEST_F(LinkTest, AFailedOrderCallBecomesARejectionOfThatSet) {
  ReadyItem();
  OpenSet(kSideBuy, 2);
  control_.place_order_result = -1;
  link_->PostRequest(kRequestOrder, 0, 1);
  // The post only queues the order; the call and its failure happen on the flush.
  EXPECT_TRUE(main_->Take().empty());
  Flush();
  EXPECT_EQ(main_->Take(), (Events{{kEventOrderRejected, 0}}));
  EXPECT_EQ(slot0().orders.order_side, kSideBuy);
  EXPECT_EQ(slot0().orders.order_quantity, 2);
  EXPECT_TRUE(Logged("주문 전송 실패: 1차 진입"));
}

}  // namespace
}  // namespace trevik
