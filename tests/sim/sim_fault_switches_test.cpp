/*
 * Tests the fault switches of the simulated brokerage at three levels. The first is the text form:
 * single switches ("kind[=value][@YYYYMMDDHHMMSS]"), random campaigns ("random:SEED:COUNT") and
 * lists mixing both. The second is SimFaultBoard: when switches become active, and how single and
 * lasting ones are used up and counted. The third is each kind acting on a SimBrokerage, which
 * replays a fixed two-minute NQ tick file and records events through a RecordingSink. SwitchOn
 * schedules a parsed switch at the current time. Wait advances the clock and delivers what fell
 * due, and the tests then compare the order trail, positions, settledness and Quiet.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sim/civil_time.h"
#include "sim/sim_faults.h"
#include "sim_test_support.h"

namespace trevik {
namespace {

// ---- the text form ----

struct GoodSpec {
  const char* text;
  SimFaultKind kind;
  // This is the value expected after parsing; a kind given without "=N" takes its default. For
  // example, "late-answer" reads as 20, "delay-notices" as 10, "partial-fills" as 1 and
  // "lose-connection" as 30.
  std::int64_t value;
  const char* at;  // "" from the start
};

TEST(SimFaultText, EveryKindIsReadWithItsValueAndMoment) {
  const GoodSpec cases[] = {
      {"reject", SimFaultKind::kReject, 0, ""},
      {"reject-after-accept", SimFaultKind::kRejectAfterAccept, 0, ""},
      {"reject-by-message", SimFaultKind::kRejectByMessage, 0, ""},
      {"refuse-cancel", SimFaultKind::kRefuseCancel, 0, ""},
      {"drop-answer", SimFaultKind::kDropAnswer, 0, ""},
      {"late-answer", SimFaultKind::kLateAnswer, 20, ""},
      {"late-answer=45", SimFaultKind::kLateAnswer, 45, ""},
      {"delay-notices=7", SimFaultKind::kDelayNotices, 7, ""},
      {"delay-notices", SimFaultKind::kDelayNotices, 10, ""},
      {"repeat-fills", SimFaultKind::kRepeatFills, 0, ""},
      {"partial-fills=2", SimFaultKind::kPartialFills, 2, ""},
      {"partial-fills", SimFaultKind::kPartialFills, 1, ""},
      {"no-notice", SimFaultKind::kNoNotice, 0, ""},
      {"balance-before-fill", SimFaultKind::kBalanceBeforeFill, 0, ""},
      {"orderable-between", SimFaultKind::kOrderableBetween, 0, ""},
      {"lose-connection", SimFaultKind::kLoseConnection, 30, ""},
      {"lose-connection=5", SimFaultKind::kLoseConnection, 5, ""},
      {"reject@20201201093000", SimFaultKind::kReject, 0, "20201201093000"},
      {"late-answer=30@20201201100000", SimFaultKind::kLateAnswer, 30, "20201201100000"},
  };
  // The kinds seen are collected so that the check after the loop proves the table covers every
  // kind, not just some.
  std::set<SimFaultKind> seen;
  for (const GoodSpec& c : cases) {
    SCOPED_TRACE(c.text);
    SimFaultSwitch fault_switch;
    std::string error;
    ASSERT_TRUE(ParseSimFault(c.text, fault_switch, error)) << error;
    EXPECT_EQ(fault_switch.kind, c.kind);
    EXPECT_EQ(fault_switch.value, c.value);
    // A parsed switch is always lasting; SwitchOn and the random draw are where single switches
    // come from.
    EXPECT_TRUE(fault_switch.lasting);
    // -1 stands for "from the start"; a given moment must equal the civil seconds of its 14-digit
    // stamp.
    std::int64_t at = -1;
    if (c.at[0] != '\0') {
      ASSERT_TRUE(CivilSecondsOf(c.at, at));
    }
    EXPECT_EQ(fault_switch.at, at);
    const std::string name(SimFaultName(fault_switch.kind));
    // The kind's name must be the start of its text, before any "=" or "@", so names and parsing
    // stay in step.
    EXPECT_EQ(std::string(c.text).substr(0, name.size()), name);
    seen.insert(fault_switch.kind);
  }
  EXPECT_EQ(seen.size(), kSimFaultKinds);
}

struct RefusedText {
  const char* text;
  const char* message;
};

TEST(SimFaultText, UnknownKindsAndBadValuesAreRefusedWithOneLine) {
  const RefusedText cases[] = {
      {"", "unknown kind ''"},
      {"jump", "unknown kind 'jump'"},
      {"Reject", "unknown kind 'Reject'"},
      {"reject=1", "reject takes no value"},
      {"no-notice=", "no-notice takes no value"},
      {"late-answer=", "late-answer needs a whole number from 1 to 3600"},
      {"late-answer=0", "from 1 to 3600"},
      {"late-answer=3601", "from 1 to 3600"},
      {"delay-notices=-2", "delay-notices needs"},
      {"partial-fills=1.5", "partial-fills needs"},
      {"partial-fills=0", "from 1 to 1000"},
      {"lose-connection=x", "lose-connection needs"},
      {"reject@2020120109", "needs YYYYMMDDHHMMSS, got '2020120109'"},
      {"reject@20201341090000", "needs YYYYMMDDHHMMSS"},
      {"reject@", "needs YYYYMMDDHHMMSS"},
  };
  for (const RefusedText& c : cases) {
    SCOPED_TRACE(c.text);
    SimFaultSwitch fault_switch;
    std::string error;
    EXPECT_FALSE(ParseSimFault(c.text, fault_switch, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Every refusal must fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // A campaign needs exactly three parts with whole numbers. A count of 0 or 100001, a negative or
  // empty seed, an extra part, or another prefix each fails, and the error shows the expected
  // form.
  const char* bad_random[] = {"random",           "random:1",    "random:1:0",
                              "random:x:5",       "random:-1:5", "random:1:100001",
                              "random:1:5:extra", "chaos:1:5",   "random::5"};
  for (const char* text : bad_random) {
    SCOPED_TRACE(text);
    SimRandomFaults random;
    std::string error;
    EXPECT_FALSE(ParseRandomSimFaults(text, random, error));
    EXPECT_NE(error.find("random:SEED:COUNT"), std::string::npos) << error;
  }
}

TEST(SimFaultText, ACampaignIsReadAndAListTakesBothForms) {
  SimRandomFaults random;
  std::string error;
  ASSERT_TRUE(ParseRandomSimFaults("random:7:300", random, error)) << error;
  EXPECT_TRUE(random.present);
  EXPECT_EQ(random.seed, 7U);
  EXPECT_EQ(random.count, 300);

  std::vector<SimFaultSwitch> fault_switches;
  // Commas, spaces or both separate items, and empty items are skipped. The random item sets the
  // campaign rather than adding a switch, replacing the seed 7 and count 300 read earlier with 3
  // and 40.
  ASSERT_TRUE(ParseSimFaultList(" reject, late-answer=25@20201201090000  random:3:40,,no-notice ",
                                fault_switches, random, error))
      << error;
  ASSERT_EQ(fault_switches.size(), 3U);
  EXPECT_EQ(fault_switches[0].kind, SimFaultKind::kReject);
  EXPECT_EQ(fault_switches[1].kind, SimFaultKind::kLateAnswer);
  EXPECT_EQ(fault_switches[1].value, 25);
  EXPECT_EQ(fault_switches[2].kind, SimFaultKind::kNoNotice);
  EXPECT_EQ(random.seed, 3U);
  EXPECT_EQ(random.count, 40);
  // An empty list clears the switches and marks no campaign present.
  ASSERT_TRUE(ParseSimFaultList("", fault_switches, random, error));
  EXPECT_TRUE(fault_switches.empty());
  EXPECT_FALSE(random.present);
  EXPECT_FALSE(ParseSimFaultList("reject, jump", fault_switches, random, error));
  EXPECT_NE(error.find("unknown kind 'jump'"), std::string::npos);
}

TEST(SimFaultText, ACampaignIsTheSameForTheSameSeedAndSpreadOverTheSpan) {
  const SimRandomFaults random{true, 7, 300};
  // Each call draws 300 single switches with moments in 1000 up to but not including 44200, in
  // rising order. The same seed gives the same draw, and seed 8 gives a different one.
  const std::vector<SimFaultSwitch> first = DrawSimFaults(random, 1000, 44200);
  const std::vector<SimFaultSwitch> again = DrawSimFaults(random, 1000, 44200);
  const std::vector<SimFaultSwitch> other =
      DrawSimFaults(SimRandomFaults{true, 8, 300}, 1000, 44200);
  ASSERT_EQ(first.size(), 300U);
  std::set<SimFaultKind> kinds;
  bool differs = false;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].at, again[i].at);
    EXPECT_EQ(first[i].kind, again[i].kind);
    EXPECT_EQ(first[i].value, again[i].value);
    differs = differs || first[i].at != other[i].at || first[i].kind != other[i].kind;
    EXPECT_FALSE(first[i].lasting);
    EXPECT_GE(first[i].at, 1000);
    EXPECT_LT(first[i].at, 44200);
    if (i > 0) {
      EXPECT_LE(first[i - 1].at, first[i].at);
    }
    kinds.insert(first[i].kind);
  }
  EXPECT_TRUE(differs);
  EXPECT_EQ(kinds.size(), kSimFaultKinds);
  // Both halves of the span get faults.
  const auto early = std::count_if(first.begin(), first.end(),
                                   [](const SimFaultSwitch& s) { return s.at < 22600; });
  EXPECT_GT(early, 100);
  EXPECT_LT(early, 200);
  // A default campaign draws nothing, even over a non-empty span.
  EXPECT_TRUE(DrawSimFaults(SimRandomFaults{}, 0, 100).empty());
}

TEST(SimFaultBoardTest, ALastingSwitchStrikesEveryTimeAndASingleOneOnce) {
  SimFaultBoard board;
  // Each switch is written as kind, value, moment and lasting: a lasting reject from 100, and two
  // single late answers from 50 and 60.
  board.Schedule({SimFaultSwitch{SimFaultKind::kReject, 0, 100, true},
                  SimFaultSwitch{SimFaultKind::kLateAnswer, 17, 50, false},
                  SimFaultSwitch{SimFaultKind::kLateAnswer, 23, 60, false}});
  // Nothing is active before its moment, so at 49 both Takes fail.
  board.Arrive(49);
  EXPECT_FALSE(board.Take(SimFaultKind::kLateAnswer));
  EXPECT_FALSE(board.Take(SimFaultKind::kReject));
  // At 99 both single late answers are due. They are taken once each, in scheduled order, giving
  // 17 and then 23; the reject still waits for 100.
  board.Arrive(99);
  std::int64_t value = 0;
  ASSERT_TRUE(board.Take(SimFaultKind::kLateAnswer, value));
  EXPECT_EQ(value, 17);
  ASSERT_TRUE(board.Take(SimFaultKind::kLateAnswer, value));
  EXPECT_EQ(value, 23);
  EXPECT_FALSE(board.Take(SimFaultKind::kLateAnswer, value));
  EXPECT_FALSE(board.Take(SimFaultKind::kReject));
  // From 100 the lasting reject strikes on every Take. The counters record each strike: 3 rejects
  // plus 2 late answers make 5, and none wait.
  board.Arrive(100);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(board.Take(SimFaultKind::kReject));
  }
  EXPECT_EQ(board.injected(SimFaultKind::kReject), 3U);
  EXPECT_EQ(board.injected(SimFaultKind::kLateAnswer), 2U);
  EXPECT_EQ(board.injected(), 5U);
  EXPECT_EQ(board.waiting(), 0U);
}

// ---- each kind at the brokerage ----

// NQ trades one second apart from 08:00:00 at 12000.00; the first is taken before each case.
class SimFaultKinds : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    std::filesystem::create_directories(home_);
    const std::filesystem::path file = home_ / "ticks.csv";
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fprintf(out, "time,price\n");
    // The prices alternate, so every later trade is one quarter-step up or down from the one
    // before.
    for (int second = 0; second < 120; ++second) {
      std::fprintf(out, "2020120108%02d%02d,%s\n", second / 60, second % 60,
                   second % 2 == 0 ? "12000.00" : "12000.25");
    }
    std::fclose(out);
    options_.tick_file = file;
    options_.item_codes = {"NQZ20"};
    sim_ = OpenSim();
    ASSERT_TRUE(sim_);
    sink_ = std::make_unique<RecordingSink>(*sim_);
    Connect(*sim_, *sink_);
    ASSERT_TRUE(sim_->NextTick());
  }

  // Switches the fault on as the program's option does, from now on.
  void SwitchOn(const char* text, bool lasting = true) {
    SimFaultSwitch fault_switch;
    std::string error;
    ASSERT_TRUE(ParseSimFault(text, fault_switch, error)) << error;
    // With lasting false the switch strikes once and is used up. Its moment stays as parsed, so
    // without "@" it acts from now on.
    fault_switch.lasting = lasting;
    sim_->ScheduleFaults({fault_switch});
  }

  // Moves the market on by `seconds` and delivers what is due.
  void Wait(std::int64_t seconds) {
    // Trades up to the new time are played, and only then are the events due by it raised.
    sim_->AdvanceTo(sim_->Now() + seconds);
    sim_->DeliverEvents();
  }

  std::vector<std::string> Notices() const { return sink_->OrderTrail(); }

  // A null screen or text part skips that check. The screen is compared with texts[1], and the
  // text part is searched for in texts[2].
  bool Has(const char* name, const char* screen, const char* text_part) const {
    for (const SeenEvent& e : sink_->events) {
      if (e.name == name && (screen == nullptr || e.texts[1] == screen) &&
          (text_part == nullptr || e.texts[2].find(text_part) != std::string::npos)) {
        return true;
      }
    }
    return false;
  }

  // Connect events are counted by status. The tests use -1 for the drop, -101 for a log-in that
  // cannot reach the server, and 0 for a successful log-in.
  std::size_t ConnectEvents(std::int32_t status) const {
    std::size_t n = 0;
    for (const SeenEvent& e : sink_->events) {
      n += e.name == "connect" && e.number == status ? 1U : 0U;
    }
    return n;
  }

  void Orderable() {
    // The inputs are keyed by their CP949-encoded field names, which is why each name goes through
    // ToCp949.
    sim_->SetInput(kSimConnectionKey, ToCp949("계좌번호"), kSimDemoAccount);
    sim_->SetInput(kSimConnectionKey, ToCp949("비밀번호"), kSimDemoPassword);
    sim_->SetInput(kSimConnectionKey, ToCp949("종목코드"), "NQZ20");
    sim_->SetInput(kSimConnectionKey, ToCp949("매수매도구분"), "2");
    // This is the request whose answer the orderable-between and answer faults act on, sent on
    // screen "7".
    sim_->RequestTr(kSimConnectionKey, "0", "ph710201", "", "7");
  }

  void Positions() {
    sim_->SetInput(kSimConnectionKey, ToCp949("계좌번호"), kSimDemoAccount);
    sim_->SetInput(kSimConnectionKey, ToCp949("비밀번호"), kSimDemoPassword);
    // The answer to this request is what settles an order whose notices never came.
    sim_->RequestTr(kSimConnectionKey, "0", "ph020401a", "", "4");
  }

  std::unique_ptr<SimBrokerage> sim_;
  std::unique_ptr<RecordingSink> sink_;
};

using Trail = std::vector<std::string>;

TEST_F(SimFaultKinds, RejectionsStrikeTheNextOrderOnlyWhenSingleAndEveryOrderWhenLasting) {
  SwitchOn("reject", false);
  Order(*sim_, kSimBuy, "NQZ20", 1);
  Order(*sim_, kSimBuy, "NQZ20", 1);
  sim_->DeliverEvents();
  // The single reject strikes only the first order, which gets "0:90". The second is accepted and
  // fills, ending with "1:1" for a position of 1.
  EXPECT_EQ(Notices(), (Trail{"0:90", "0:11", "0:11", "1:1"}));
  EXPECT_EQ(sim_->FaultsInjected(SimFaultKind::kReject), 1U);

  sink_->events.clear();
  SwitchOn("reject-after-accept");
  Order(*sim_, kSimBuy, "NQZ20", 1);
  Order(*sim_, kSimSell, "NQZ20", 1);
  sim_->DeliverEvents();
  // The lasting switch strikes both orders, so each trail is "0:11" then "0:90". The position
  // keeps the 1 from before, and the three strikes add to 3.
  EXPECT_EQ(Notices(), (Trail{"0:11", "0:90", "0:11", "0:90"}));
  EXPECT_EQ(sim_->FaultsInjected(SimFaultKind::kRejectAfterAccept), 2U);
  EXPECT_EQ(sim_->SignedPosition("NQZ20"), 1);
  EXPECT_EQ(sim_->FaultsInjected(), 3U);
}

TEST_F(SimFaultKinds, ARejectionByMessageComesOnTheOrderScreenWithoutANotice) {
  SwitchOn("reject-by-message", false);
  const std::uint64_t before = sim_->OrdersTaken();
  Order(*sim_, kSimBuy, "NQZ20", 1);
  EXPECT_EQ(sim_->OrdersTaken(), before + 1);
  // OrdersTaken counts the order even though it is refused. It is not settled until the refusal
  // message has actually been delivered.
  EXPECT_FALSE(sim_->OrderSettled(before + 1));  // the message is not delivered yet
  sim_->DeliverEvents();
  EXPECT_TRUE(Notices().empty());
  EXPECT_TRUE(Has("message", "14", "[00700]"));
  EXPECT_TRUE(sim_->OrderSettled(before + 1));
  EXPECT_EQ(sim_->SignedPosition("NQZ20"), 0);
  EXPECT_TRUE(sim_->Quiet());
}

TEST_F(SimFaultKinds, ARefusedCancelLeavesTheOrderWorking) {
  // A limit buy at 11990 rests below the 12000 market and becomes order "1", which the cancels
  // below name.
  Order(*sim_, kSimBuy, "NQZ20", 1, "11990.000000", "2");
  sim_->DeliverEvents();
  sink_->events.clear();
  SwitchOn("refuse-cancel", false);
  Cancel(*sim_, 4, "NQZ20", "1");
  sim_->DeliverEvents();
  EXPECT_TRUE(Has("message", "17", "[00701]"));
  EXPECT_TRUE(Notices().empty());
  ASSERT_EQ(sim_->WorkingOrders().size(), 1U);
  // Quiet stays false while the refused cancel leaves an order working.
  EXPECT_FALSE(sim_->Quiet());
  // Used up: the next cancel is confirmed.
  Cancel(*sim_, 4, "NQZ20", "1");
  sim_->DeliverEvents();
  EXPECT_EQ(Notices(), (Trail{"0:31"}));
  EXPECT_TRUE(sim_->WorkingOrders().empty());
  EXPECT_TRUE(sim_->Quiet());
}

TEST_F(SimFaultKinds, ADroppedAnswerNeverComesAndALateOneComesBesideTheReaskedOne) {
  // The dropped answer never comes, even after a minute, and the single switch is used up, so
  // asking again is answered at once.
  SwitchOn("drop-answer", false);
  Orderable();
  Wait(60);
  EXPECT_EQ(sink_->Count("data"), 0U);
  Orderable();
  sim_->DeliverEvents();
  EXPECT_EQ(sink_->Count("data"), 1U);

  sink_->events.clear();
  // The answer is held 20 seconds. A request made while it waits is answered at once, and the late
  // one still arrives at 15 + 5 seconds, giving two answers.
  SwitchOn("late-answer=20", false);
  Orderable();
  sim_->DeliverEvents();
  EXPECT_EQ(sink_->Count("data"), 0U);
  Wait(15);
  EXPECT_EQ(sink_->Count("data"), 0U);
  EXPECT_FALSE(sim_->Quiet());
  Orderable();  // asked again, answered at once
  sim_->DeliverEvents();
  EXPECT_EQ(sink_->Count("data"), 1U);
  Wait(5);
  ASSERT_EQ(sink_->Count("data"), 2U);
  for (const SeenEvent& e : sink_->events) {
    EXPECT_EQ(e.number, 1) << "each answer has its row";
  }
  EXPECT_TRUE(sim_->Quiet());
}

TEST_F(SimFaultKinds, DelayedNoticesComeLaterInTheirOrder) {
  // The fill changes the position at once, but its notices wait 5 seconds. Quiet is false until
  // they are raised, and they are still missing after 4 seconds.
  SwitchOn("delay-notices=5", false);
  Order(*sim_, kSimBuy, "NQZ20", 1);
  sim_->DeliverEvents();
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(sim_->SignedPosition("NQZ20"), 1);
  EXPECT_FALSE(sim_->Quiet());
  Wait(4);
  EXPECT_TRUE(Notices().empty());
  Wait(1);
  EXPECT_EQ(Notices(), (Trail{"0:11", "0:11", "1:1"}));
  // Only that order's notices were late.
  sink_->events.clear();
  Order(*sim_, kSimSell, "NQZ20", 1);
  sim_->DeliverEvents();
  // The sell's notices come at once and its last entry shows the position back to 0, so the delay
  // struck only once.
  EXPECT_EQ(Notices(), (Trail{"0:11", "0:11", "1:0"}));
}

TEST_F(SimFaultKinds, FillsAreRepeatedSplitOrReordered) {
  struct Case {
    const char* fault;
    std::int32_t quantity;
    // Against the plain trail "0:11", "0:11", "1:1", the cases show a repeated fill, fills of 1+1
    // or 2+1 each followed by the running total, and the "1:" entry placed before the fill.
    Trail trail;  // after the order and two more trades
  };
  const Case cases[] = {
      {"repeat-fills", 1, {"0:11", "0:11", "1:1", "0:11", "1:1"}},
      {"partial-fills=1", 2, {"0:11", "0:11", "1:1", "0:11", "1:2"}},
      {"partial-fills=2", 3, {"0:11", "0:11", "1:2", "0:11", "1:3"}},
      {"balance-before-fill", 1, {"0:11", "1:1", "0:11"}},
  };
  std::int32_t held = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    sink_->events.clear();
    SwitchOn(c.fault, false);
    // Each case closes the last one's position first, without faults.
    if (held > 0) {
      Order(*sim_, kSimSell, "NQZ20", held);
      sim_->DeliverEvents();
      sink_->events.clear();
      // The close order may have met the single switch, so the switch is scheduled again for the
      // case's own order.
      SwitchOn(c.fault, false);
    }
    const std::uint64_t before = sim_->FaultsInjected();
    Order(*sim_, kSimBuy, "NQZ20", c.quantity);
    Wait(2);
    EXPECT_EQ(Notices(), c.trail);
    EXPECT_EQ(sim_->SignedPosition("NQZ20"), c.quantity);
    EXPECT_GE(sim_->FaultsInjected(), before + 1);
    held = c.quantity;
  }
}

TEST_F(SimFaultKinds, AnOrderWithoutNoticesIsExecutedAndSettledOnlyByAnAnswer) {
  // The order is executed, so the position is 1, but no notice is ever raised. With nothing
  // queued, Quiet is already true before any answer has settled it.
  SwitchOn("no-notice", false);
  const std::uint64_t id = sim_->OrdersTaken() + 1;
  Order(*sim_, kSimBuy, "NQZ20", 1);
  Wait(30);
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(sim_->SignedPosition("NQZ20"), 1);
  EXPECT_FALSE(sim_->OrderSettled(id));
  EXPECT_TRUE(sim_->Quiet());  // nothing more will come of it
  // The Positions request makes the brokerage busy, and its delivered answer is what settles the
  // order.
  Positions();
  EXPECT_FALSE(sim_->OrderSettled(id));  // asked, not yet answered
  EXPECT_FALSE(sim_->Quiet());
  sim_->DeliverEvents();
  EXPECT_TRUE(sim_->OrderSettled(id));
  EXPECT_TRUE(sim_->Quiet());
}

TEST_F(SimFaultKinds, TheOrderableAnswerComesBetweenAFillAndItsBalance) {
  // The fill's two "0:11" entries come, but its balance waits. Once an orderable answer is
  // delivered, the order is fill, fill, data, balance.
  SwitchOn("orderable-between", false);
  Order(*sim_, kSimBuy, "NQZ20", 1);
  sim_->DeliverEvents();
  EXPECT_EQ(Notices(), (Trail{"0:11", "0:11"}));
  Orderable();
  sim_->DeliverEvents();
  std::vector<std::string> seen;
  for (const SeenEvent& e : sink_->events) {
    seen.push_back(e.name == "order" ? (e.number == 0 ? "fill" : "balance") : e.name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"fill", "fill", "data", "balance"}));

  // Without an orderable request the balance comes anyway, ten seconds later.
  sink_->events.clear();
  SwitchOn("orderable-between", false);
  Order(*sim_, kSimSell, "NQZ20", 1);
  // With no orderable request the balance is held 10 seconds: not there after 9, raised after the
  // 10th.
  Wait(9);
  EXPECT_EQ(Notices(), (Trail{"0:11", "0:11"}));
  Wait(1);
  EXPECT_EQ(Notices(), (Trail{"0:11", "0:11", "1:0"}));
}

// The connection drops after the order: its notices are never raised, a log-in during the
// outage cannot reach the server, and one after it connects (the brokerage never logs in again
// by itself). The answers of the new session tell the program of the order's end.
TEST_F(SimFaultKinds, ALostConnectionSwallowsTheOrdersNoticesUntilALogInAfterTheOutage) {
  // The drop comes right after the order: one -1 connect event, no notices, no real-time events,
  // yet the position is 1 and the brokerage is not quiet.
  SwitchOn("lose-connection=5", false);
  const std::uint64_t id = sim_->OrdersTaken() + 1;
  Order(*sim_, kSimBuy, "NQZ20", 1);
  sim_->DeliverEvents();
  EXPECT_EQ(ConnectEvents(-1), 1U);
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(sim_->SignedPosition("NQZ20"), 1);
  EXPECT_FALSE(sim_->Quiet());
  EXPECT_EQ(sink_->Count("real"), 0U);
  Wait(4);
  // A log-in 4 seconds into a 5-second outage ends in -101. After the outage nothing logs in by
  // itself, so only the second LogIn brings status 0.
  sim_->LogIn("user", "pw", "cert", 1);
  Orderable();  // nothing is answered while the connection is down
  Wait(0);
  EXPECT_EQ(ConnectEvents(-101), 1U);
  Wait(1);
  EXPECT_EQ(ConnectEvents(0), 0U) << "no log-in by itself";
  EXPECT_EQ(sink_->Count("data"), 0U);
  sim_->LogIn("user", "pw", "cert", 1);
  Wait(0);
  EXPECT_EQ(ConnectEvents(0), 1U);
  // The program registers the account again, as it does on status 0.
  sim_->RegisterAccount(kSimConnectionKey, kSimDemoAccount, kSimDemoPassword);
  Positions();
  Wait(1);
  EXPECT_EQ(sink_->Count("data"), 1U);
  EXPECT_TRUE(Notices().empty()) << "the lost connection's notices never come";
  EXPECT_TRUE(sim_->OrderSettled(id));
  EXPECT_TRUE(sim_->Quiet());
  EXPECT_EQ(sim_->FaultsInjected(SimFaultKind::kLoseConnection), 1U);
}

TEST_F(SimFaultKinds, AFaultFromAMomentWaitsForIt) {
  // The lasting reject begins 10 seconds after the first trade at 08:00:00. The order placed
  // before that fills normally, and both orders after Wait(10) get "0:90".
  SwitchOn("reject@20201201080010");
  Order(*sim_, kSimBuy, "NQZ20", 1);
  sim_->DeliverEvents();
  EXPECT_EQ(Notices(), (Trail{"0:11", "0:11", "1:1"}));
  sink_->events.clear();
  Wait(10);
  Order(*sim_, kSimBuy, "NQZ20", 1);
  Order(*sim_, kSimBuy, "NQZ20", 1);
  sim_->DeliverEvents();
  EXPECT_EQ(Notices(), (Trail{"0:90", "0:90"}));
  EXPECT_EQ(sim_->FaultsInjected(), 2U);
}

}  // namespace
}  // namespace trevik
