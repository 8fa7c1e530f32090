/*
 * Drives user entries through the main window, which is wired to the real engine through
 * EngineCommandForwarder. Each entry is a press of the buy or sell button or of F1/F2, after which
 * the test checks the prompter's notices, the run log, the count of posted requests and the slot's
 * book. Each table case resets slot 0 with FlatReadySlot, applies its own set_up, re-enables the
 * trading buttons, snapshots the state and presses. A refused entry must show exactly its one
 * notice and post nothing. An accepted entry must log its entry condition and add one pending set
 * of the pressed side.
 */
#include <QListWidget>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/trading_states.h"
#include "ui/app/sim_live_link.h"
#include "ui/common/owner_drawn_button.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

// The text of a line without its clock prefix.
std::string Text(const std::string& line) {
  // Assumes a nine-character clock prefix; a line of nine characters or fewer is returned whole.
  return line.size() > 9 ? line.substr(9) : line;
}

// The main window over the real engine's operator commands (the program's forwarder), so an
// entry pressed in the window meets the engine's own checks and refusal messages.
class UserEntryTest : public WindowFixture {
 protected:
  // Replaces the fixture's window, which was built over RecordingCommands, with one over the
  // forwarder. The display is detached while the old window is replaced and attached to the new
  // one afterwards.
  UserEntryTest() {
    forwarder_.Attach(engine_.get());
    display_.Attach(nullptr);
    window_ = std::make_unique<CTolvenDlg>(
        MainWindowParts{*engine_, database_, forwarder_, prompter_, sounds_, loop_.clock(),
                        home_.path(), instances_, nullptr, QString(), nullptr, std::string()});
    display_.Attach(window_.get());
    window_->show();
    window_->activateWindow();
    // Fails the fixture if the window never becomes active before the cases press keys.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // Slot 0 of an initialised item, flat, with room for entries of one contract.
  void FlatReadySlot() {
    // Resets the whole slot and all settings so nothing a previous case set carries over.
    engine_->slot(0) = ItemSlot{};
    engine_->settings() = StrategySettings{};
    ItemSlot& slot = engine_->slot(0);
    slot.ready = true;
    std::strcpy(slot.identity.item_code, "NQH27");
    slot.instrument.tick_size = 0.25;
    slot.instrument.tick_value = 5.0;
    slot.instrument.price_decimals = 2;
    slot.quote.price = 100.0;
    // Five orderable contracts: enough for a one-contract entry, and one short of the six the
    // doubled add-on case needs.
    slot.position.orderable_quantity = 5;
    StrategySettings& settings = engine_->settings();
    settings.trade_way = 0;
    settings.in_count = 1;
    settings.in_2th_type = 0;
    settings.in_2th_count = 1;
    // Three sets may be open at once, which the "every allowed set is open" case fills.
    settings.in_accum_count = 3;
  }

 public:
  // `count` open sets of side `side`, every one of `quantity` contracts and filled.
  void Holding(std::int32_t side, int count, std::int32_t quantity) {
    ItemSlot& slot = engine_->slot(0);
    for (int i = 0; i < count; ++i) {
      // Fills sets 0 to count-1 and leaves the others as they are.
      PositionSet& set = slot.book.open_sets[i];
      set.in_type = side;
      set.in_volume = quantity;
      // A fill quantity equal to the volume marks the set as filled; the waiting-fill case sets it
      // back to 0.
      set.in_cheqty = quantity;
    }
    slot.book.open_count = count;
    slot.position.side = side;
    // The position mirrors the sets: for example, one set of 3 gives a quantity of 3.
    slot.position.quantity = count * quantity;
  }

 protected:
  EngineCommandForwarder forwarder_;
};

struct EntryCase {
  const char* name;
  // Runs after FlatReadySlot and may call Holding on the test, which is why Holding is public.
  std::function<void(UserEntryTest&, TradingEngine&)> set_up;
  bool buy;
  bool by_key;         // F1/F2 instead of the button
  const char* notice;  // the refusal's message box; nullptr when the entry goes ahead
};

TEST_F(UserEntryTest, RefusalsAreMessageBoxesWithNothingSentAndNoFurtherLogLine) {
  const EntryCase cases[] = {
      {"sell-only setting refuses a buy",
       [](UserEntryTest&, TradingEngine& e) { e.settings().trade_way = 1; }, true, false,
       "셋팅 포지션과 반대방향으로 진입 할수 없습니다."},
      {"buy-only setting refuses a sell by key",
       [](UserEntryTest&, TradingEngine& e) { e.settings().trade_way = 2; }, false, true,
       "셋팅 포지션과 반대방향으로 진입 할수 없습니다."},
      {"a held sell refuses a buy",
       [](UserEntryTest& t, TradingEngine&) { t.Holding(kSideSell, 1, 1); }, true, false,
       "셋팅 포지션과 반대방향으로 진입 할수 없습니다."},
      {"the newest set still waits for its fill",
       [](UserEntryTest& t, TradingEngine& e) {
         t.Holding(kSideBuy, 1, 1);
         e.slot(0).book.open_sets[0].in_cheqty = 0;
         e.slot(0).orders.pending_entry_set = 1;
       },
       true, false, "현재 미체결된 진입주문이 체결완료된 후 추가진입 할수 있습니다."},
      {"an exit order is out",
       [](UserEntryTest& t, TradingEngine& e) {
         t.Holding(kSideBuy, 1, 1);
         e.slot(0).orders.pending_exit_set = 1;
       },
       true, true, "현재 청산주문이 진행중이므로 진입 할수 없습니다."},
      {"no orderable quantity",
       [](UserEntryTest&, TradingEngine& e) { e.slot(0).position.orderable_quantity = 0; }, false,
       false, "주문가능 수량을 초과하여 추가진입 할수 없습니다."},
      // 2 x the newest set's 3 contracts: 6 are needed, 5 can be ordered.
      {"an add-on of twice the newest set needs six",
       [](UserEntryTest& t, TradingEngine& e) {
         t.Holding(kSideBuy, 1, 3);
         e.settings().in_2th_type = 2;
         e.settings().in_2th_count = 2;
       },
       true, false, "주문가능 수량을 초과하여 추가진입 할수 없습니다."},
      {"every allowed set is open, quantity left",
       [](UserEntryTest& t, TradingEngine& e) {
         t.Holding(kSideBuy, 3, 1);
         e.slot(0).position.orderable_quantity = 10;
       },
       true, true, "누적진입 횟수를 초과하여 추가진입 할수 없습니다."},
      {"a flat slot takes a buy", [](UserEntryTest&, TradingEngine&) {}, true, false, nullptr},
      {"a flat slot takes a sell by key", [](UserEntryTest&, TradingEngine&) {}, false, true,
       nullptr},
      {"the same add-on with six orderable goes ahead",
       [](UserEntryTest& t, TradingEngine& e) {
         // The same holding as the refused add-on, but with six orderable contracts, exactly the 2
         // x 3 the add-on needs.
         t.Holding(kSideBuy, 1, 3);
         e.settings().in_2th_type = 2;
         e.settings().in_2th_count = 2;
         e.slot(0).position.orderable_quantity = 6;
       },
       true, false, nullptr},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    FlatReadySlot();
    c.set_up(*this, *engine_);
    window_->EnableTradingButtons(true);
    // The snapshots are taken after set_up, so only the press's own effects are compared; notices
    // are cleared for the same reason.
    const int open_before = engine_->slot(0).book.open_count;
    const std::int32_t pending_before = engine_->slot(0).orders.pending_entry_set;
    const std::vector<std::string> log_before = RunLog();
    const int posted_before = requests_.posted;
    prompter_.notices.clear();

    if (c.by_key) {
      QTest::keyClick(window_.get(), c.buy ? Qt::Key_F1 : Qt::Key_F2);
    } else {
      // 1059 is pressed for a buy and 1058 for a sell, matching the run-log lines expected below.
      Control<OwnerDrawnButton>(c.buy ? 1059 : 1058)->click();
    }

    // The lines written since: the button's own first, then the engine's, newest on top.
    const std::vector<std::string> log = RunLog();
    ASSERT_GE(log.size(), log_before.size());
    std::vector<std::string> added;
    // RunLog is newest first, so the first log.size() - log_before.size() entries are the new
    // ones; walking them backwards gives them oldest first. For example, two new lines at indices
    // 1 and 0 are added as 1 and then 0.
    for (std::size_t i = log.size() - log_before.size(); i-- > 0;) {
      added.push_back(Text(log[i]));
    }
    std::vector<std::string> expected_lines;
    if (!c.by_key) {
      // Only a button press writes its own waiting line; a key press adds none.
      expected_lines.push_back(c.buy ? "매수진입 대기 작동" : "매도진입 대기 작동");
    }
    if (c.notice != nullptr) {
      EXPECT_EQ(prompter_.notices, std::vector<std::string>{c.notice});
      EXPECT_EQ(added, expected_lines);
      EXPECT_EQ(requests_.posted, posted_before) << "a refused entry sent something";
      EXPECT_EQ(engine_->slot(0).book.open_count, open_before);
      EXPECT_EQ(engine_->slot(0).orders.pending_entry_set, pending_before);
    } else {
      // If a notice did appear, the failure message shows the first one.
      EXPECT_TRUE(prompter_.notices.empty()) << prompter_.notices.front();
      expected_lines.push_back(c.buy ? "매수 진입조건 - 사용자 대기진입"
                                     : "매도 진입조건 - 사용자 대기진입");
      ASSERT_GE(added.size(), expected_lines.size());
      // The engine may write further lines after the entry condition, so only the leading lines
      // are compared.
      added.resize(expected_lines.size());
      EXPECT_EQ(added, expected_lines);
      // The entry went out as a new pending set of the pressed side.
      EXPECT_GT(requests_.posted, posted_before);
      EXPECT_EQ(engine_->slot(0).book.open_count, open_before + 1);
      // The pending set is counted from 1. From a flat slot the new set sits at index 0 and the
      // pending entry set becomes 1.
      EXPECT_EQ(engine_->slot(0).orders.pending_entry_set, open_before + 1);
      EXPECT_EQ(engine_->slot(0).book.open_sets[open_before].in_type, c.buy ? kSideBuy : kSideSell);
    }
  }
}

// A shut-down engine takes no entry at all: neither the buttons nor the keys reach it.
TEST_F(UserEntryTest, AfterTheEngineShutDownNothingReachesIt) {
  FlatReadySlot();
  engine_->Shutdown();
  // The buttons are enabled after shutdown, so the presses do reach the window; the test checks
  // that nothing gets through to the engine.
  window_->EnableTradingButtons(true);
  const int posted_before = requests_.posted;
  Control<OwnerDrawnButton>(1059)->click();
  QTest::keyClick(window_.get(), Qt::Key_F2);
  // Not even a refusal notice is shown.
  EXPECT_TRUE(prompter_.notices.empty());
  EXPECT_EQ(requests_.posted, posted_before);
  EXPECT_EQ(engine_->slot(0).book.open_count, 0);
}

}  // namespace
}  // namespace trevik::window_test
