// One account's brokerage on the server and the remote control in the program, joined without
// a socket: the frames the server writes are handed to the control as they would arrive. The
// market is moved by hand, so every run is the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/simbroker/account_brokerage.h"
#include "base/text_encoding.h"
#include "broker/remote/remote_control.h"
#include "sim/civil_time.h"
#include "sim/sim_brokerage.h"
#include "wire/frame.h"

namespace trevik {
namespace {

// Converts UTF-8 test text to CP949, the encoding the inputs are sent in. A failed conversion
// fails the test, but the text is still returned.
std::string Cp949(std::string_view utf8) {
  std::string text;
  EXPECT_TRUE(Utf8ToCp949(utf8, text));
  return text;
}

// One event with everything a handler reads during it through the control's reading calls.
struct ReadEvent {
  std::string name;
  std::int32_t number = 0;
  std::vector<std::string> texts;
  std::map<std::string, std::string> read;  // "row/field" or field number -> value
  // The defaulted comparison covers every member, so two events match only if every value read
  // during them matches too.
  bool operator==(const ReadEvent&) const = default;
};

using RowNames = std::function<std::vector<std::vector<std::pair<std::string, std::string>>>(
    std::string_view, std::string_view, std::string_view)>;

// Records events of any control and reads, during each, what the link would read.
class ReadingSink final : public BrokerControlEvents {
 public:
  // Both sinks are given the same RowNames so they read the same cells, and each sink registers
  // itself with its control on construction.
  ReadingSink(BrokerControl& control, RowNames names)
      : control_(control), names_(std::move(names)) {
    control.SetEventSink(this);
  }

  void OnConnectStatus(std::string_view key, std::int32_t status) override {
    events.push_back({"connect", status, {std::string(key)}, {}});
  }
  void OnTrData(std::string_view t1, std::string_view screen, std::string_view name,
                std::string_view t4, std::string_view t5, std::string_view key,
                std::string_view t7) override {
    ReadEvent e{"data",
                control_.GetRowCount(t1, t4, name),
                {std::string(t1), std::string(screen), std::string(name), std::string(t4),
                 std::string(t5), std::string(key), std::string(t7)},
                {}};
    // For each row of the answer, names_ gives the field names to read, and each value is stored
    // under "row/field".
    const auto rows = names_(t1, t4, name);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (const auto& field : rows[r]) {
        e.read[std::to_string(r) + "/" + field.first] =
            control_.GetOutput(t1, t4, name, static_cast<std::int32_t>(r), field.first);
      }
    }
    // This reads at the row index equal to the row count, one past the last row, with the field
    // "x". The two controls must therefore also agree on what an out-of-range read returns.
    e.read["past the rows"] = control_.GetOutput(t1, t4, name, e.number, "x");
    events.push_back(std::move(e));
  }
  void OnRealData(std::string_view t1, std::string_view code, std::string_view feed,
                  std::string_view t4) override {
    ReadEvent e{
        "real", 0, {std::string(t1), std::string(code), std::string(feed), std::string(t4)}, {}};
    // The six fields are read from every real-time event, so both controls must give the same
    // value for each of them, whatever the feed carries.
    for (const std::int32_t field : {22, 20, 10, 51, 52, 99}) {
      e.read[std::to_string(field)] = control_.GetRealField(t1, feed, field);
    }
    events.push_back(std::move(e));
  }
  void OnOrderEvent(std::string_view t1, std::string_view kind, std::int32_t ignored,
                    std::string_view list) override {
    // The int argument is kept as the number here, so it too must match between the controls.
    ReadEvent e{"order", ignored, {std::string(t1), std::string(kind), std::string(list)}, {}};
    for (const std::int32_t field :
         {9203, 979, 9001, 900, 901, 907, 910, 911, 913, 13334, 8009, 853, 930, 1}) {
      e.read[std::to_string(field)] = control_.GetOrderField(t1, field);
    }
    events.push_back(std::move(e));
  }
  void OnTrMessage(std::string_view t1, std::string_view screen, std::string_view t3,
                   std::string_view t4, std::string_view message) override {
    events.push_back({"message",
                      0,
                      {std::string(t1), std::string(screen), std::string(t3), std::string(t4),
                       std::string(message)},
                      {}});
  }
  void OnServerMessage(std::string_view t1, std::string_view type,
                       std::string_view message) override {
    events.push_back({"server", 0, {std::string(t1), std::string(type), std::string(message)}, {}});
  }

  std::vector<ReadEvent> events;

 private:
  BrokerControl& control_;
  RowNames names_;
};

// Frames of an outbox, read as the program reads them off the socket.
std::vector<wire::Frame> FramesOf(std::string& outbox) {
  wire::FrameReader reader;
  // The whole outbox is appended and then cleared, so each call takes exactly what was written
  // since the previous one.
  reader.Append(outbox);
  outbox.clear();
  std::vector<wire::Frame> frames;
  wire::Frame frame;
  while (reader.Next(frame) == wire::FrameReader::Result::kFrame) {
    frames.push_back(frame);
  }
  // No bytes may be left over, so a frame cut short in the outbox fails the test.
  EXPECT_EQ(reader.buffered(), 0u);
  return frames;
}

class AccountBrokerageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_account_brokerage_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Every simulator opened here gets the same start clock and history length, so two opened in
  // different folders run the same market.
  std::unique_ptr<SimBrokerage> OpenSim(const std::string& folder) {
    SimOptions options;
    options.home = root_ / folder;
    options.history_days = 2;
    options.start_clock = "20201201081500";
    std::string error;
    std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options, error);
    EXPECT_NE(sim, nullptr) << error;
    return sim;
  }

  static wire::Call MakeCall(wire::CallKind kind, std::vector<std::string> args) {
    wire::Call call;
    std::string error;
    // Writing the frame and reading it back yields the call as the server would decode it from the
    // wire. A frame that cannot be read fails the test.
    EXPECT_TRUE(wire::ReadCall(wire::CallFrame(kind, std::move(args)), call, error)) << error;
    return call;
  }

  std::filesystem::path root_;
};

TEST_F(AccountBrokerageTest, TheRemoteControlReadsWhatTheInProcessBrokerageReads) {
  std::unique_ptr<SimBrokerage> direct = OpenSim("direct");
  std::unique_ptr<SimBrokerage> served_sim = OpenSim("served");
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(served_sim, nullptr);
  // Row names come from the in-process simulator only, so both sinks read the same cells.
  SimBrokerage* names_from = direct.get();
  const RowNames names = [names_from](std::string_view t1, std::string_view t4,
                                      std::string_view t3) {
    return names_from->AnswerRows(t1, t4, t3);
  };
  ReadingSink seen_direct(*direct, names);
  // Once attached, the served brokerage writes its frames into outbox, and deliver hands them to
  // the remote control.
  AccountBrokerage served(kSimDemoAccount, kSimDemoPassword, std::move(served_sim));
  std::string outbox;
  served.Attach(&outbox);
  RemoteBrokerControl remote(RemoteControlSetup{});
  ReadingSink seen_remote(remote, names);

  // Each call goes to both; then both raise what is due.
  const auto both = [&](wire::CallKind kind, std::vector<std::string> args) {
    // The direct simulator is called with the arguments decoded from the frame rather than the raw
    // vector, so both sides see the same values. Numeric arguments are read with Number.
    const wire::Call call = MakeCall(kind, args);
    const std::vector<std::string>& a = call.args;
    switch (kind) {
      case wire::CallKind::kLogIn:
        direct->LogIn(a[0], a[1], a[2], call.Number(3));
        break;
      case wire::CallKind::kRegisterAccount:
        direct->RegisterAccount(a[0], a[1], a[2]);
        break;
      case wire::CallKind::kSetInput:
        direct->SetInput(a[0], a[1], a[2]);
        break;
      case wire::CallKind::kRequestTr:
        direct->RequestTr(a[0], a[1], a[2], a[3], a[4]);
        break;
      case wire::CallKind::kPlaceOrder:
        direct->PlaceOrder(a[0], a[1], a[2], a[3], call.Number(4), a[5], call.Number(6), a[7], a[8],
                           a[9], a[10], a[11]);
        break;
      case wire::CallKind::kReleaseScreen:
        direct->ReleaseScreen(a[0], a[1]);
        break;
    }
    // The same decoded call then goes to the served brokerage.
    served.Perform(call);
  };
  const auto deliver = [&] {
    // The served brokerage must deliver before its outbox is read, and the remote control raises
    // events only after it has taken the frames.
    direct->DeliverEvents();
    served.Deliver();
    for (wire::Frame& frame : FramesOf(outbox)) {
      remote.TakeFrame(std::move(frame));
    }
    remote.DeliverEvents();
  };
  const auto advance = [&](std::int64_t seconds) {
    for (std::int64_t s = 0; s < seconds; ++s) {
      // Both clocks move one second at a time with a delivery after each step, so the events due
      // in each second arrive in the same order on both sides.
      direct->AdvanceTo(direct->Now() + 1);
      served.sim().AdvanceTo(served.sim().Now() + 1);
      deliver();
    }
  };
  const std::string key = kSimConnectionKey;
  const auto request = [&](std::string_view tr, std::string_view screen,
                           const std::vector<std::pair<std::string, std::string>>& inputs) {
    for (const auto& [field, value] : inputs) {
      both(wire::CallKind::kSetInput, {key, Cp949(field), Cp949(value)});
    }
    both(wire::CallKind::kRequestTr,
         {key, "RQ_" + std::string(screen), std::string(tr), "", std::string(screen)});
    deliver();
  };
  const std::vector<std::pair<std::string, std::string>> account = {{"계좌번호", kSimDemoAccount},
                                                                    {"비밀번호", kSimDemoPassword}};

  both(wire::CallKind::kLogIn, {"demo", "pw", "", "1"});
  deliver();
  both(wire::CallKind::kRegisterAccount, {key, kSimDemoAccount, kSimDemoPassword});
  deliver();
  request("pibo7012", "8", {{"종목코드", "NQZ20"}});
  request("pibg7302", "9", {{"종목코드", "NQZ20"}, {"시간단위", "1"}, {"조회건수", "50"}});
  advance(30);
  // The arguments follow the order SimTest::Order uses: side "2", code NQZ20, quantity 2, price
  // "0" and type "1".
  both(wire::CallKind::kPlaceOrder, {key, "RQ_ORDER", "14", kSimDemoAccount, "2", "NQZ20", "2", "0",
                                     "", "1", "", kSimDemoAccount});
  advance(30);
  request("ph020401a", "4",
          {account[0], account[1], {"종목코드", ""}, {"관심그룹명", ""}, {"고객번호", ""}});
  request("ph131501a", "3", {account[0], account[1]});
  request("ph710201", "7", {account[0], account[1], {"종목코드", "NQZ20"}});
  advance(10);

  ASSERT_FALSE(seen_direct.events.empty());
  std::map<std::string, int> kinds;
  for (const ReadEvent& e : seen_direct.events) {
    ++kinds[e.name];
  }
  // These counts make sure the session produced enough of each kind for the comparison below to
  // mean something.
  EXPECT_GT(kinds["data"], 4);
  EXPECT_GT(kinds["real"], 10);
  EXPECT_GT(kinds["order"], 1);
  // The counts are checked first, so the loop below never indexes past the remote events.
  ASSERT_EQ(seen_remote.events.size(), seen_direct.events.size());
  for (std::size_t i = 0; i < seen_direct.events.size(); ++i) {
    EXPECT_EQ(seen_remote.events[i], seen_direct.events[i])
        << "event " << i << " (" << seen_direct.events[i].name << ")";
  }
}

TEST_F(AccountBrokerageTest, NoticesOfAnAbsentProgramArriveWhenItRegistersAgain) {
  std::unique_ptr<SimBrokerage> sim = OpenSim("served");
  ASSERT_NE(sim, nullptr);
  AccountBrokerage served(kSimDemoAccount, kSimDemoPassword, std::move(sim));
  std::string outbox;
  served.Attach(&outbox);
  const std::string key = kSimConnectionKey;
  served.Perform(MakeCall(wire::CallKind::kLogIn, {"demo", "pw", "", "1"}));
  served.Perform(
      MakeCall(wire::CallKind::kRegisterAccount, {key, kSimDemoAccount, kSimDemoPassword}));
  served.Deliver();
  // The program orders, then vanishes before anything fills; it had even released its account.
  served.sim().AdvanceTo(served.sim().Now() + 60);
  served.Perform(
      MakeCall(wire::CallKind::kPlaceOrder, {key, "RQ_ORDER", "14", kSimDemoAccount, "2", "NQZ20",
                                             "1", "0", "", "1", "", kSimDemoAccount}));
  // Releasing the screen and then detaching leave the served brokerage with no program to write
  // to.
  served.Perform(MakeCall(wire::CallKind::kReleaseScreen, {key, "14"}));
  served.Detach();
  // Frames written before Detach are dropped, so the check below sees only what came after it.
  outbox.clear();
  for (int s = 0; s < 120; ++s) {
    served.sim().AdvanceTo(served.sim().Now() + 1);
    served.Deliver();
  }
  // Nothing is written while detached; the notices are held instead.
  EXPECT_TRUE(outbox.empty());
  ASSERT_GT(served.held(), 0u) << "the fill's notices wait for the program";
  // A signed position of 1 shows the order of quantity 1 filled while no program was attached.
  EXPECT_EQ(served.sim().SignedPosition("NQZ20"), 1);

  // Back: the log-in's status, then the held notices as soon as the account is registered.
  std::string back;
  served.Attach(&back);
  served.Perform(MakeCall(wire::CallKind::kLogIn, {"demo", "pw", "", "1"}));
  served.Deliver();
  std::vector<wire::Frame> frames = FramesOf(back);
  // The log-in alone yields one connect frame with status 0 and releases none of the held notices.
  ASSERT_EQ(frames.size(), 1u);
  wire::ControlEvent event;
  std::string error;
  ASSERT_TRUE(wire::ReadEvent(frames[0], event, error)) << error;
  EXPECT_EQ(event.kind, wire::EventKind::kConnect);
  EXPECT_EQ(event.number, 0);
  const std::size_t held = served.held();
  // A wrong password leaves the held notices in place, and the frames it writes are discarded just
  // below.
  served.Perform(MakeCall(wire::CallKind::kRegisterAccount, {key, kSimDemoAccount, "wrong"}));
  EXPECT_EQ(served.held(), held) << "a refused registration gets nothing";
  FramesOf(back);
  served.Perform(
      MakeCall(wire::CallKind::kRegisterAccount, {key, kSimDemoAccount, kSimDemoPassword}));
  EXPECT_EQ(served.held(), 0u);
  frames = FramesOf(back);
  // The correct registration releases every held notice, one frame each, and each must be an order
  // event.
  ASSERT_EQ(frames.size(), held);
  bool filled = false;
  bool balance = false;
  for (const wire::Frame& frame : frames) {
    ASSERT_TRUE(wire::ReadEvent(frame, event, error)) << error;
    ASSERT_EQ(event.kind, wire::EventKind::kOrder);
    for (const auto& [number, value] : event.fields) {
      // Some notice must carry field 911 equal to "1", and some notice must carry field 930 equal
      // to "1".
      filled = filled || (number == 911 && value == "1");
      balance = balance || (number == 930 && value == "1");
    }
  }
  EXPECT_TRUE(filled);
  EXPECT_TRUE(balance);
}

}  // namespace
}  // namespace trevik
