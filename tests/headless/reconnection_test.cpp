// A lost connection is a normal day: the program logs in again by itself with doubling waits,
// reconciles the book with the brokerage's answers before it trades again, and sends nothing
// while away. Driven through the real link, engine and simulated brokerage in simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "headless/link_with_sim_fixture.h"

namespace trevik {
namespace {

constexpr const char* kItem = "NQZ20";

class ReconnectionTest : public LinkWithSimTest {
 protected:
  // Buys one contract at market and waits for the fill.
  void HoldOneContract() {
    session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
    RunSeconds(5);
    ASSERT_EQ(session_->sim().SignedPosition(kItem), 1);
    ASSERT_EQ(session_->engine().slot(0).book.open_count, 1);
  }

  // The connection drops now for `seconds` of market time (0: until EndOutage); the loss is
  // delivered before this returns.
  void LoseConnection(std::int64_t seconds) {
    session_->sim().LoseConnection(seconds);
    session_->Drain();
    ASSERT_TRUE(session_->link().reconnection().away());
  }

  // Runs until the engine trades again (at most `limit` seconds); false when it did not.
  bool RunUntilReconciled(int limit) {
    for (int i = 0; i < limit && !session_->loop().quit_requested(); ++i) {
      session_->StepSecond();
      if (!session_->link().reconnection().away() && !session_->engine().Reconnecting()) {
        return true;
      }
    }
    return false;
  }

  std::int32_t BookQuantity() const {
    const PositionBook& book = session_->engine().slot(0).book;
    std::int32_t held = 0;
    for (std::int32_t i = 0; i < book.open_count; ++i) {
      const PositionSet& set = book.open_sets[i];
      held += (set.in_type == kSideSell ? -1 : 1) * (set.in_cheqty - set.out_cheqty);
    }
    return held;
  }

  std::string LineStartingWith(const std::string& prefix) const {
    for (const std::string& line : display_.log) {
      if (line.rfind(prefix, 0) == 0) {
        return line;
      }
    }
    return "";
  }

  std::size_t LoggedCount(const std::string& prefix) const {
    std::size_t count = 0;
    for (const std::string& line : display_.log) {
      count += line.rfind(prefix, 0) == 0 ? 1U : 0U;
    }
    return count;
  }
};

// With a long outage the tries come 1, 2, 4, 8, 16 and then every 30 seconds after the loss,
// each failure logged with the next wait, until the server can be reached again.
TEST_F(ReconnectionTest, LogsInAgainWithDoublingWaitsCappedAtThirtySeconds) {
  LogInAndLoad();
  LoseConnection(200);
  const std::int64_t lost_at = session_->loop().now();
  std::vector<std::int64_t> tries;
  std::size_t seen = 0;
  for (int i = 0; i < 300 && session_->link().reconnection().away(); ++i) {
    session_->StepSecond();
    const std::size_t now_seen = LoggedCount("서버에 다시 접속합니다 (");
    if (now_seen != seen) {
      tries.push_back(session_->loop().now() - lost_at);
      seen = now_seen;
    }
  }
  const std::vector<std::int64_t> expected = {1, 3, 7, 15, 31, 61, 91, 121, 151, 181, 211};
  EXPECT_EQ(tries, expected);
  EXPECT_TRUE(Logged("서버 접속 끊김 (미접속상태입니다): 1초 후 다시 접속합니다"));
  EXPECT_TRUE(Logged("재접속 실패 (서버 접속 실패하였습니다): 2초 후 다시 접속합니다"));
  EXPECT_TRUE(Logged("재접속 실패 (서버 접속 실패하였습니다): 16초 후 다시 접속합니다"));
  EXPECT_EQ(LoggedCount("재접속 실패 (서버 접속 실패하였습니다): 30초 후 다시 접속합니다"), 6u);
  EXPECT_FALSE(Logged("재접속 실패 (서버 접속 실패하였습니다): 32초 후 다시 접속합니다"));
  EXPECT_TRUE(Logged("서버에 다시 접속되었습니다 (11번째 시도)"));
  EXPECT_FALSE(session_->Finished());
}

// Once logged in again the book is reconciled from fresh answers, the quote feed comes back and
// the position is the brokerage's.
TEST_F(ReconnectionTest, ReconcilesTheBookBeforeTradingAgain) {
  LogInAndLoad();
  HoldOneContract();
  LoseConnection(40);
  RunSeconds(20);
  EXPECT_TRUE(session_->engine().Reconnecting());
  ASSERT_TRUE(RunUntilReconciled(120));
  EXPECT_TRUE(Logged("재접속 완료: 계좌, 잔고, 미체결 주문을 다시 조회하여 장부와 대조합니다"));
  EXPECT_TRUE(Logged("재접속 미결제 잔고내역 조회완료"));
  EXPECT_TRUE(Logged("재접속 후 잔고 대조완료: 매매를 재개합니다"));
  RunSeconds(30);
  const ItemSlot& slot = session_->engine().slot(0);
  EXPECT_DOUBLE_EQ(slot.quote.price, session_->sim().LastPrice(kItem)) << "the feed is back";
  EXPECT_EQ(BookQuantity(), session_->sim().SignedPosition(kItem));
  EXPECT_EQ(slot.position.quantity, 1);
  EXPECT_FALSE(session_->Finished());
  // Trading goes on: the next order goes out and fills.
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  EXPECT_EQ(session_->sim().SignedPosition(kItem), 2);
  EXPECT_EQ(BookQuantity(), 2);
}

// While away the operator's orders are refused and an order decided by the book is not sent;
// after the reconciliation the unsent order is gone from the book (decided again from there)
// and the book equals the brokerage.
TEST_F(ReconnectionTest, NothingIsSentWhileAwayAndAnUnsentDecisionIsSettled) {
  LogInAndLoad();
  HoldOneContract();
  LoseConnection(60);
  const std::uint64_t taken = session_->sim().OrdersTaken();
  UserEntryResult refused = UserEntryResult::kPlaced;
  session_->Operate([&refused](TradingEngine& engine) { refused = engine.UserEntry(kSideBuy); });
  EXPECT_EQ(refused, UserEntryResult::kDisconnected);
  EXPECT_TRUE(Shown(kOrdersWaitForConnectionText));
  bool liquidated = true;
  session_->Operate([&liquidated](TradingEngine& engine) { liquidated = engine.LiquidateAll(); });
  EXPECT_FALSE(liquidated);
  // A decision the book took as the connection went: its set was written ahead and its order
  // handed to the link.
  session_->Operate([this](TradingEngine& engine) {
    ItemSlot& slot = engine.slot(0);
    const std::int32_t n = engine.OpenPositionSet(0, kSideBuy, 1, 1, slot.quote.price);
    slot.orders.pending_entry_set = n;
    session_->link().PostRequest(kRequestOrder, 0, n);
  });
  EXPECT_TRUE(Logged("접속 끊김 중이라 주문을 보내지 않습니다: 2차 진입"));
  ASSERT_EQ(session_->engine().slot(0).book.open_count, 2);
  RunSeconds(30);
  EXPECT_EQ(session_->sim().OrdersTaken(), taken) << "nothing reached the brokerage";
  ASSERT_TRUE(RunUntilReconciled(120));
  EXPECT_EQ(session_->sim().OrdersTaken(), taken);
  EXPECT_TRUE(Logged("2차 포지션 진입주문 미체결 소멸 확인: 주문번호:0"));
  const ItemSlot& slot = session_->engine().slot(0);
  EXPECT_EQ(slot.book.open_count, 1);
  EXPECT_EQ(slot.orders.pending_entry_set, 0);
  EXPECT_EQ(BookQuantity(), session_->sim().SignedPosition(kItem));
  // The decision can be taken again now.
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  RunSeconds(5);
  EXPECT_EQ(session_->sim().SignedPosition(kItem), 2);
  EXPECT_EQ(BookQuantity(), 2);
}

// The connection drops right after the brokerage took an order that fills at once: its notices
// never reach the program. The reconciliation infers the fill from the answers.
TEST_F(ReconnectionTest, AnEntryFilledWhileAwayIsInferredFromTheAnswers) {
  LogInAndLoad();
  session_->sim().ScheduleFaults({SimFaultSwitch{SimFaultKind::kLoseConnection, 45, -1, false}});
  session_->Operate([](TradingEngine& engine) { engine.UserEntry(kSideBuy); });
  ASSERT_TRUE(session_->link().reconnection().away());
  EXPECT_EQ(session_->sim().SignedPosition(kItem), 1) << "filled at the brokerage";
  EXPECT_EQ(BookQuantity(), 0) << "no notice came";
  ASSERT_TRUE(RunUntilReconciled(180));
  EXPECT_EQ(LoggedCount("1차 포지션 진입 추정체결: "), 1u);
  EXPECT_EQ(session_->engine().counters().inferred_fills, 1);
  EXPECT_EQ(BookQuantity(), 1);
  EXPECT_EQ(session_->engine().slot(0).position.quantity, 1);
  EXPECT_TRUE(session_->sim().OrderSettled(session_->sim().OrdersTaken()))
      << "the program was told of the order's end by the answers";
}

// The same for an exit: the set closes on the inferred fill and the book is flat like the
// brokerage.
TEST_F(ReconnectionTest, AnExitFilledWhileAwayIsInferredFromTheAnswers) {
  LogInAndLoad();
  HoldOneContract();
  RunSeconds(20);  // the account answers after the entry are in
  const double average = session_->sim().PositionOf(kItem).average;
  const double realized_before = session_->sim().Figures().realized;
  session_->sim().ScheduleFaults({SimFaultSwitch{SimFaultKind::kLoseConnection, 45, -1, false}});
  session_->Operate([](TradingEngine& engine) { EXPECT_TRUE(engine.LiquidateAll()); });
  ASSERT_TRUE(session_->link().reconnection().away());
  EXPECT_EQ(session_->sim().SignedPosition(kItem), 0);
  // The price the brokerage sold at, as its realised profit shows it ($5 a quarter point, four
  // quarters a point, at 1,200 won to the dollar).
  const double sold_at =
      average + (session_->sim().Figures().realized - realized_before) / (4.0 * 5.0 * 1200.0);
  ASSERT_TRUE(RunUntilReconciled(180));
  EXPECT_EQ(LoggedCount("1차 포지션 청산 추정체결: "), 1u);
  char line[160];
  std::snprintf(
      line, sizeof line,
      "1차 포지션 청산 추정체결: 주문번호:0, 수량:1, 가격:%.2f (증권사 청산손익 변화 기준)",
      sold_at);
  EXPECT_TRUE(Logged(line)) << line << "\n" << LineStartingWith("1차 포지션 청산 추정체결: ");
  const std::string fill =
      "exit 1 1 @" + std::string(line).substr(std::string(line).find("가격:") + 7, 8);
  EXPECT_EQ(std::count(events_.lines.begin(), events_.lines.end(), fill), 1) << fill;
  EXPECT_EQ(session_->engine().slot(0).book.open_count, 0);
  EXPECT_EQ(std::count(events_.lines.begin(), events_.lines.end(), "closed 1"), 1);
  EXPECT_EQ(BookQuantity(), 0);
}

// A log-in refused while reconnecting (status -100) is one more failed try: the program does
// not end, and connects once the log-in is accepted again.
TEST_F(ReconnectionTest, ARefusedLogInAgainDoesNotEndTheProgram) {
  LogInAndLoad();
  HoldOneContract();
  LoseConnection(5);
  session_->sim().faults().fail_login = true;
  RunSeconds(60);
  EXPECT_FALSE(session_->Finished());
  EXPECT_TRUE(session_->link().reconnection().away());
  EXPECT_TRUE(Logged("재접속 실패 (로그인 실패하였습니다): 16초 후 다시 접속합니다"));
  session_->sim().faults().fail_login = false;
  ASSERT_TRUE(RunUntilReconciled(60));
  EXPECT_FALSE(session_->Finished());
  EXPECT_EQ(BookQuantity(), session_->sim().SignedPosition(kItem));
}

// A difference between the book and the brokerage that no order explains stops the run, as at
// the start-up, and the stored sets are left as they were.
TEST_F(ReconnectionTest, AnUnexplainedDifferenceStopsTheRun) {
  LogInAndLoad();
  HoldOneContract();
  LoseConnection(20);
  // Someone else closes the position while the program is away (no order of the book).
  session_->Operate([](TradingEngine& engine) {
    PositionSet& set = engine.slot(0).book.open_sets[0];
    set.in_volume = 2;
    set.in_cheqty = 2;  // the book believes it holds two
  });
  RunSeconds(120);
  EXPECT_TRUE(session_->loop().quit_requested());
  EXPECT_TRUE(
      Shown("[잔고조회 오류발생]\n프로그램과 HTS와의 잔고가 맞지 않습니다.\nHTS에서 잔고 정리 후 "
            "프로그램을 재실행 해주시기 바랍니다."));
  EXPECT_TRUE(session_->engine().Reconnecting()) << "nothing traded after the refusal";
}

// The reconciliation's answers do not come: it starts again once they are given up, and trading
// waits for it instead of going on with an unreconciled book.
TEST_F(ReconnectionTest, AReconciliationWithoutAnswersStartsAgain) {
  LogInAndLoad();
  HoldOneContract();
  LoseConnection(5);
  // The start-up request's answer, the account answer and both of its re-asks.
  session_->sim().faults().drop_answers = 4;
  RunSeconds(120);
  EXPECT_TRUE(Logged("재접속 조회 응답이 없어 잔고 대조를 다시 시작합니다 [3]"));
  EXPECT_EQ(LoggedCount("재접속 완료: 계좌, 잔고, 미체결 주문을 다시 조회하여 장부와 대조합니다"),
            2u);
  EXPECT_TRUE(Logged("재접속 후 잔고 대조완료: 매매를 재개합니다"));
  EXPECT_FALSE(session_->engine().Reconnecting());
  EXPECT_EQ(BookQuantity(), session_->sim().SignedPosition(kItem));
}

}  // namespace
}  // namespace trevik
