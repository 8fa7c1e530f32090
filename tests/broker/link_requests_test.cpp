/*
 * Drives the broker link through its request queue with a scripted control and checks each call it
 * sends to the control. The start-up test walks login, connection, account registration and the
 * chain of account, position, unfilled and orderable requests, each answered on its own screen and
 * each sent only after the previous answer and a Flush. A second connection only registers again,
 * and history requests are checked for their inputs and continuation key. NextDate is checked
 * across calendar boundaries, and both request-thread forms are checked for posting order and for
 * pulling unsent orders out of their queue.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "broker/control/tr_thread.h"
#include "broker/routing/market_windows.h"
#include "link_fixture.h"

namespace trevik {
namespace {

using Inputs = std::vector<std::pair<std::string, std::string>>;

TEST_F(LinkTest, StartupRequestsLeaveInOrderWithTheirInputs) {
  SeedStore();
  link_->LogIn(login_);
  EXPECT_TRUE(control_.calls.empty());  // nothing leaves outside the request queue
  // Flush drains the queue, so the login is the first call to reach the control.
  Flush();
  // The connection logs the engine in, but its registration and start-up request wait in the queue
  // like the login did.
  control_.Connect(0, "K1");
  EXPECT_TRUE(engine_->control().logged_in);
  EXPECT_EQ(control_.calls.size(), 1u);  // registration and the start-up request are queued too
  Flush();
  // Each answer goes to the screen its request used ("3", "4", "5", "7"), and the next request is
  // posted only once that answer arrives, so every answer is followed by a Flush.
  control_.Answer("3", "0", {AccountRow()});
  Flush();
  control_.Answer("4", "0", {});
  Flush();
  control_.Answer("5", "0", {});
  Flush();
  // The orderable answer on screen 7 is what posts the quote request on screen 8, the last call in
  // the list below.
  control_.Answer("7", "0", {{{"청산가능수량", "0"}, {"주문가능수량", "5"}}});
  Flush();
  EXPECT_EQ(
      control_.TakeCalls(),
      (std::vector<std::string>{"LogIn(tester,pw,cert,1)", "RegisterAccount(K1,12345678,0000)",
                                "RequestTr(K1,RQ_1,ph015301,,9999)", "RequestTr(K1,0,ph131501a,,3)",
                                "RequestTr(K1,0,ph020401a,,4)", "RequestTr(K1,0,ph020201a,,5)",
                                "RequestTr(K1,0,ph710201,,7)", "RequestTr(K1,0,pibo7012,,8)"}));
  // Requests are recorded only for RequestTr calls, so the login and the registration leave six of
  // them.
  const std::vector<ScriptedControl::Request> requests = control_.TakeRequests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_TRUE(requests[0].inputs.empty());  // the start-up request sets no input
  EXPECT_EQ(requests[1].inputs, (Inputs{{"계좌번호", "12345678"},
                                        {"비밀번호", "0000"},
                                        {"조회일자", "20261216"},
                                        {"통화코드", "TOT_KRW"}}));
  EXPECT_EQ(requests[2].inputs, (Inputs{{"계좌번호", "12345678"},
                                        {"비밀번호", "0000"},
                                        {"종목코드", ""},
                                        {"관심그룹명", ""},
                                        {"고객번호", ""}}));
  // Only the position request on screen 4 leaves the item code empty; the ones after it name the
  // item.
  EXPECT_EQ(requests[3].inputs, (Inputs{{"계좌번호", "12345678"},
                                        {"비밀번호", "0000"},
                                        {"필러", ""},
                                        {"종목코드", "NQH27"},
                                        {"관심그룹명", ""},
                                        {"고객번호", ""}}));
  EXPECT_EQ(requests[4].inputs, (Inputs{{"계좌번호", "12345678"},
                                        {"비밀번호", "0000"},
                                        {"종목코드", "NQH27"},
                                        {"매수매도구분", "2"},
                                        {"주문가격", ""},
                                        {"주문유형구분", "1"},
                                        {"STOP가격", ""},
                                        {"행사예약", ""}}));
  EXPECT_EQ(requests[5].inputs, (Inputs{{"종목코드", "NQH27"}}));
  // Loading is already ready although the quote request on screen 8 is still unanswered, so no
  // quote event appears below.
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
  // These account-wide events carry -1, where per-item events in the other tests carry slot 0.
  EXPECT_EQ(main_->Take(), (Events{{kEventStartup, -1},
                                   {kEventAccount, -1},
                                   {kEventPositions, -1},
                                   {kEventUnfilled, -1},
                                   {kEventOrderable, -1}}));
}

TEST_F(LinkTest, ASecondConnectionRegistersAgainWithoutRestartingTheSequence) {
  SeedStore();
  RunStartup();
  AnswerQuote();
  // Recorded calls and events are cleared so only what the second connection causes is checked.
  control_.TakeCalls();
  main_->Take();
  control_.Connect(0, "K2");
  Flush();
  // No account, position, unfilled, orderable or quote request is repeated; the start-up chain is
  // not run again.
  EXPECT_EQ(control_.TakeCalls(), (std::vector<std::string>{"RegisterAccount(K2,12345678,0000)",
                                                            "RequestTr(K2,RQ_1,ph015301,,9999)"}));
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
  EXPECT_EQ(link_->connection_key(), "K2");
}

TEST_F(LinkTest, HistoryRequestsCarryPeriodCountEndDateAndContinuationKey) {
  SeedStore();
  RunStartup();
  AnswerQuote();
  std::vector<ScriptedControl::Request> requests = control_.TakeRequests();
  ASSERT_FALSE(requests.empty());
  const ScriptedControl::Request& first = requests.back();
  // The history kind follows the settings: a nonzero in_tick_type_t asks for minute candles, zero
  // for tick candles, and the TR code, period input name and end date all change with it.
  const bool minutes = engine_->settings().in_tick_type_t != 0;
  EXPECT_EQ(first.tr_code, minutes ? "pibg7302" : "pibg7301");
  EXPECT_EQ(first.continuation_key, "");
  // Minute history ends on the business date itself, tick history on the day after it.
  EXPECT_EQ(first.inputs,
            (Inputs{{"종목코드", "NQH27"},
                    {minutes ? "N분" : "N틱", std::to_string(engine_->settings().in_tick_t)},
                    {"요청데이터건수", "400"},
                    {"조회종료일", minutes ? "20261216" : "20261217"}}));
  // A full first page with a continuation key: the next page sends the key back.
  Rows rows;
  // 400 rows, the count the request asked for, make a full page, so the continuation key is
  // followed.
  for (int i = 0; i < 400; ++i) {
    rows.push_back({{"일자", "20261216"},
                    {"시간", minutes ? "0859" : "085959"},
                    {"시가", "100"},
                    {"종가", "101"},
                    {"고가", "102"},
                    {"저가", "99"},
                    {"거래량", "5"}});
  }
  // The answer goes to the screen the history request used, with "NEXT-1" as its continuation key.
  control_.Answer(first.screen, "0", rows, "NEXT-1");
  Flush();
  requests = control_.TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].continuation_key, "NEXT-1");
}

TEST(NextDateTest, CrossesMonthYearAndLeapDay) {
  // Input that is not eight digits, or has a month past twelve, gives an empty result instead of a
  // date.
  const std::pair<const char*, const char*> cases[] = {
      {"20261216", "20261217"}, {"20261231", "20270101"}, {"20280228", "20280229"},
      {"20270228", "20270301"}, {"2026121", ""},          {"20261340", ""}};
  for (const auto& [date, next] : cases) {
    EXPECT_EQ(NextDate(date), next) << date;
  }
}

// Both forms of the request thread carry calls out in posting order, one at a time.
TEST(TrThreadTest, BothFormsKeepPostingOrder) {
  // The same check runs against the loop-driven form and the worker-thread form.
  for (const bool worker : {false, true}) {
    std::vector<std::int32_t> order;
    std::mutex mutex;
    // The worker form runs the executor on its own thread, so the recorded order is guarded by a
    // mutex.
    CTrThread::Executor executor = [&](const ControlCall& call) {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(call.slot);
    };
    SimulatedLoop loop(0);
    std::unique_ptr<CTrThread> thread;
    QueuedTrThread* queued = nullptr;
    if (worker) {
      thread = std::make_unique<WorkerTrThread>(executor, std::chrono::milliseconds(5000));
    } else {
      // 5 is the receiver id the queued form posts to; the loop must be told the same id below or
      // its messages go nowhere.
      auto form = std::make_unique<QueuedTrThread>(executor, loop, 5);
      queued = form.get();
      thread = std::move(form);
      loop.SetReceiver(5, queued);
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i < 200; ++i) {
      ControlCall call;
      call.slot = i;
      thread->Post(call);
      expected.push_back(i);
    }
    // The simulated loop delivers the queued form's messages only here; the worker form carries
    // calls out on its own thread.
    loop.RunPending();
    // Close must return 0 for both forms before the recorded order is read.
    EXPECT_EQ(thread->Close(), 0u);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, expected) << (worker ? "worker" : "queued");
  }
}

TEST(TrThreadTest, UnsentOrdersAreTakenOutAndOtherCallsStay) {
  SimulatedLoop loop(0);
  std::vector<std::int32_t> carried;
  QueuedTrThread thread([&](const ControlCall& call) { carried.push_back(call.slot); }, loop, 5);
  loop.SetReceiver(5, &thread);
  for (std::int32_t i = 0; i < 4; ++i) {
    ControlCall call;
    call.slot = i;
    // Even slots are orders and odd slots are plain requests, alternating so the dropped ones sit
    // between kept ones.
    call.kind = i % 2 == 0 ? ControlCall::Kind::kPlaceOrder : ControlCall::Kind::kRequest;
    thread.Post(call);
  }
  // Orders come out in posting order before the loop has run any call.
  const std::vector<ControlCall> dropped = thread.DropUnsentOrders();
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0].slot, 0);
  EXPECT_EQ(dropped[1].slot, 2);
  loop.RunPending();
  // Only the plain requests remain in the queue and reach the executor.
  EXPECT_EQ(carried, (std::vector<std::int32_t>{1, 3}));
}

}  // namespace
}  // namespace trevik
