// Brokerage faults the link must survive: answers nobody asked for, requests and log-ins that
// are never answered, cancels without news, and outside values that are dropped.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/text_encoding.h"
#include "engine/run_log_file.h"
#include "engine/trading_states.h"
#include "link_fixture.h"

namespace trevik {
namespace {

std::size_t CountLogged(const std::vector<std::string>& log, const std::string& line) {
  std::size_t count = 0;
  for (const std::string& entry : log) {
    count += entry == line ? 1u : 0u;
  }
  return count;
}

// A quote answer that comes again (late, or repeated by the brokerage) is not taken: the item
// is not set up a second time.
TEST_F(LinkTest, ALateRepeatedQuoteAnswerIsIgnored) {
  ReadyItem();
  ASSERT_EQ(CountLogged(display_.log, "종목 호가정보 조회완료"), 1u);
  AnswerQuote("17000", "20261216");
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_EQ(CountLogged(display_.log, "종목 호가정보 조회완료"), 1u);
  EXPECT_NE(slot0().quote.price, 17000.0);
  EXPECT_TRUE(Logged("요청하지 않은 응답을 무시합니다 [8] 0"));
}

// Every answer type is taken only while its request is outstanding.
TEST_F(LinkTest, AnswersOfEveryTypeAreTakenOnlyWhenAskedFor) {
  ReadyItem();
  const std::pair<const char*, Rows> answers[] = {
      {"3", {AccountRow()}},
      {"4", {}},
      {"5", {}},
      {"7", {{{"청산가능수량", "0"}, {"주문가능수량", "9"}}}},
  };
  for (const auto& [screen, rows] : answers) {
    control_.Answer(screen, "0", rows);
    EXPECT_TRUE(main_->Take().empty()) << screen;
    EXPECT_TRUE(Logged("요청하지 않은 응답을 무시합니다 [" + std::string(screen) + "] 0"))
        << screen;
  }
  EXPECT_EQ(slot0().position.orderable_quantity, 5);
}

// The quote request of the start-up gets no answer: the start-up stops like for the other
// start-up requests.
TEST_F(LinkTest, AnUnansweredQuoteStopsTheStartup) {
  SeedStore();
  RunStartup();
  ASSERT_EQ(engine_->control().load_phase, kLoadPhaseReady);
  for (int i = 0; i < 3; ++i) {
    Advance(15);
  }
  EXPECT_TRUE(Logged("응답이 없어 초기화를 중단합니다 [8]"));
  EXPECT_TRUE(link_->startup_stopped());
  EXPECT_TRUE(loop_.quit_requested());
}

// A log-in that never brings a connection does not wait for ever.
TEST_F(LinkTest, ALoginWithoutAnswerStopsTheStartup) {
  SeedStore();
  link_->LogIn(login_);
  Flush();
  Advance(59);
  EXPECT_FALSE(link_->startup_stopped());
  Advance(1);
  EXPECT_TRUE(link_->startup_stopped());
  EXPECT_TRUE(loop_.quit_requested());
  EXPECT_EQ(display_.messages.back(),
            "[접속 오류발생]\n증권사 로그인 응답이 없습니다.\n프로그램을 다시 실행해 주세요.");
}

// The item changes while an answer of the old item is awaited: that answer is no longer taken
// (it would pass for a step of the new item's start-up), and no longer asked for again.
TEST_F(LinkTest, WaitsOfThePreviousItemEndWhenTheItemChanges) {
  ReadyItem();
  link_->PostRequest(kRequestOrderable, 0, kSideBuy);
  Flush();
  engine_->ChangeItem(0);
  Flush();
  ASSERT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
  main_->Take();
  control_.Answer("7", "0", {{{"청산가능수량", "0"}, {"주문가능수량", "5"}}});
  EXPECT_TRUE(main_->Take().empty());
  EXPECT_TRUE(Logged("요청하지 않은 응답을 무시합니다 [7] 0"));
  control_.TakeCalls();
  control_.Answer("3", "0", {AccountRow()});
  Flush();
  Advance(15);
  EXPECT_EQ(CountCalls(control_.TakeCalls(), "RequestTr(KEY,0,ph710201"), 0u);
}

// A cancel without any news is settled from the unfilled orders after the wait of orders.
TEST_F(LinkTest, ACancelWithoutNewsIsSettledFromTheUnfilledOrders) {
  struct Case {
    const char* name;
    Rows unfilled;
    std::int32_t event;
  };
  const Case cases[] = {
      {"still working",
       {{{"주문번호", "4100"}, {"종목코드", "NQH27"}, {"매도매수구분", "1"}, {"미체결수량", "1"}}},
       kEventCancelRefused},
      {"gone", {}, kEventCancelConfirmed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ReadyItem();
    PositionSet& set = OpenSet(kSideBuy, 1);
    set.in_id = 4100;
    set.in_pricetype = 2;
    set.in_cancel = 1;
    slot0().orders.pending_entry_set = 1;
    slot0().position.side = kSideBuy;
    link_->PostRequest(kRequestCancel, 0, 1);
    Flush();
    control_.TakeRequests();
    Advance(14);
    EXPECT_TRUE(control_.TakeRequests().empty());
    Advance(1);
    EXPECT_TRUE(Logged("취소확인이 없어 미체결과 잔고를 조회합니다: 1차 진입"));
    control_.Answer("5", "0", c.unfilled);
    control_.Answer("4", "0", {});
    const Events events = main_->Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (std::pair<std::int32_t, std::int64_t>{c.event, 0}));
    EXPECT_TRUE(link_->orders().orders(0).empty());
  }
}

// The brokerage's records never answer: the order is asked about a bounded number of times,
// then trading of the item stops with a message, and later orders are not held up.
TEST_F(LinkTest, AnOrderThatCannotBeSettledStopsTradingOfTheItem) {
  ReadyItem();
  engine_->Start();
  OpenSet(kSideBuy, 1);
  slot0().orders.pending_entry_set = 1;
  link_->PostRequest(kRequestOrder, 0, 1);
  Flush();
  for (int i = 0; i < 4; ++i) {
    Advance(15);
  }
  EXPECT_TRUE(Logged("주문 상태를 확인할 수 없어 매매를 중지합니다: 1차 진입"));
  EXPECT_EQ(engine_->control().run_mode, kRunStopped);
  EXPECT_EQ(
      display_.messages.back(),
      "[주문 확인 오류발생]\n증권사에서 주문 상태를 확인할 수 없어 매매를 중지합니다.\nHTS에서 "
      "주문과 잔고를 확인해 주세요.");
  EXPECT_TRUE(link_->orders().orders(0).empty());
  const std::size_t lines = display_.log.size();
  Advance(60);
  EXPECT_EQ(CountLogged(display_.log, "주문 상태를 확인할 수 없어 매매를 중지합니다: 1차 진입"),
            1u);
  EXPECT_GE(display_.log.size(), lines);
}

// An order price keeps its decimal point under a locale that writes a decimal comma.
TEST_F(LinkTest, OrderPricesIgnoreTheProcessLocale) {
  const std::filesystem::path locales = root_ / "locales";
  std::filesystem::create_directories(locales);
  const std::string build =
      "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0) {
    GTEST_SKIP() << "localedef could not build a decimal-comma locale";
  }
  ::setenv("LOCPATH", locales.c_str(), 1);
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string kept = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    ::unsetenv("LOCPATH");
    GTEST_SKIP() << "the decimal-comma locale could not be set";
  }
  ReadyItem();
  PositionSet& set = OpenSet(kSideBuy, 1);
  set.in_price = 18000.25;
  set.in_pricetype = 2;
  link_->PostRequest(kRequestOrder, 0, 1);
  Flush();
  const std::vector<std::string> calls = control_.TakeCalls();
  std::setlocale(LC_NUMERIC, kept.c_str());
  ::unsetenv("LOCPATH");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "PlaceOrder(KEY,0,14,12345678,2,NQH27,1,18000.250000,,2,,12345678)");
}

// Outside values that are dropped leave a run-log line each.
TEST_F(LinkTest, DroppedOutsideValuesAreLogged) {
  ReadyItem();
  struct Case {
    const char* line;
    std::function<void()> send;
  };
  const Case cases[] = {
      {"요청하지 않은 응답을 무시합니다 [8] x",
       [&] {
         link_->PostRequest(kRequestQuote, 0, 0);
         control_.Answer("8", "x", {{{"현재가", "1"}, {"영업일자", "20261216"}}});
       }},
      {"요청하지 않은 응답을 무시합니다 [11] 7", [&] { control_.Answer("11", "7", {}); }},
      {"처리할 화면이 없는 응답은 무시합니다: 6", [&] { control_.Answer("6", "0", {}); }},
      {"처리하지 않는 실시간 수신은 무시합니다: 해외옵션시세",
       [&] {
         control_.RealRecord("NQH27", "해외옵션시세", {{10, "1"}});
       }},
      {"매매종목이 아닌 시세는 무시합니다: ESH27",
       [&] {
         control_.RealRecord("ESH27", "해외선물시세",
                             {{22, "20261216"}, {20, "090001"}, {10, "1"}});
       }},
      {"주문통보 형식 오류로 무시합니다: 7 9203;", [&] { control_.Notice("7", "9203;", {}); }},
      {"주문통보 첫 항목 오류로 무시합니다: 0",
       [&] {
         control_.Notice("0", "9203;913;", {{9203, "0"}, {913, "11"}});
       }},
      {"매매종목이 아닌 주문통보는 무시합니다: ESH27",
       [&] {
         control_.Notice(
             "0", "9203;979;9001;907;913;",
             {{9203, "5"}, {979, kLinkAccount}, {9001, "ESH27"}, {907, "1"}, {913, "11"}});
       }},
      {"확인되지 않은 주문번호 5의 접수 통보는 반영하지 않습니다 [0]",
       [&] {
         control_.Notice(
             "0", "9203;979;9001;907;913;",
             {{9203, "5"}, {979, kLinkAccount}, {9001, "NQH27"}, {907, "1"}, {913, "11"}});
       }},
  };
  for (const Case& c : cases) {
    c.send();
    Flush();
    EXPECT_TRUE(Logged(c.line)) << c.line;
  }
  EXPECT_TRUE(main_->Take().empty());
}

// The first line of a start-up reaches the day's run-log file.
TEST_F(LinkTest, TheFirstStartupLineReachesTheRunLogFile) {
  ReadyItem();
  const std::filesystem::path file = RunLogFile::PathFor(home_, "20261216", kLinkAccount);
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good()) << file;
  std::stringstream text;
  text << in.rdbuf();
  std::string utf8;
  ASSERT_TRUE(Cp949ToUtf8(text.str(), utf8));
  const std::size_t first = utf8.find("초기화 시작");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, utf8.find("계좌정보 로딩완료"));
}

}  // namespace
}  // namespace trevik
