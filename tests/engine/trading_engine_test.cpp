#include "engine/trading_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/text_encoding.h"
#include "engine/book/trade_store.h"
#include "engine/clock_text.h"
#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/trading_states.h"
#include "engine_fixture.h"
#include "engine_setup.h"
#include "file_text.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "recording_events.h"
#include "sim/item_master_writer.h"
#include "time_zone_guard.h"

namespace trevik {
namespace {

// 2026-12-16 09:00:00 in Seoul.
constexpr std::int64_t kMorning = 1797379200;

// Serves as both the login account and the store account. The run log file name also contains it.
constexpr const char* kAccount = "12345678";

// The real trade store, counting how often the engine saved its open sets.
class CountingStore final : public StorePort {
 public:
  explicit CountingStore(CTradeDataBase& database) : store_(database) {}
  bool OpenAccount(std::string_view account) override { return store_.OpenAccount(account); }
  bool LoadSettings(StrategySettings& settings) override { return store_.LoadSettings(settings); }
  bool SelectedItemCode(std::int32_t chosen_index, std::string& code) override {
    return store_.SelectedItemCode(chosen_index, code);
  }
  bool SaveAccount(const LoginValues& login, std::string_view item_code,
                   std::string_view admin_password) override {
    return store_.SaveAccount(login, item_code, admin_password);
  }
  std::int32_t LoadSets(ItemSlot& slot) override { return store_.LoadSets(slot); }
  // Counts each call before forwarding it. Shutdown and item-change tests expect exactly one save,
  // which shows the open sets are written once however many paths reach the shutdown.
  void SaveOpenSets(const ItemSlot& slot) override {
    ++saves;
    store_.SaveOpenSets(slot);
  }
  bool SaveSet(std::int32_t set_number, std::int32_t trade_id, const PositionSet& set) override {
    return store_.SaveSet(set_number, trade_id, set);
  }
  bool LogClosedSet(std::string_view account, std::string_view item_code, std::int32_t trade_id,
                    std::int32_t sequence, std::int32_t set_number,
                    const PositionSet& set) override {
    return store_.LogClosedSet(account, item_code, trade_id, sequence, set_number, set);
  }
  bool ResetSets() override { return store_.ResetSets(); }
  std::int32_t LastTradeId() override { return store_.LastTradeId(); }
  std::int32_t CountClosedSets(std::string_view account, std::string_view from,
                               std::string_view to) override {
    return store_.CountClosedSets(account, from, to);
  }
  // Public so that tests can read it directly. Only SaveOpenSets increases it.
  int saves = 0;

 private:
  TradeStore store_;
};

class TradingEngineTest : public ::testing::Test {
 protected:
  // zone_ is declared before loop_, so the time zone is in force before the loop's clock is
  // created. Clock texts such as the run-log times are then formatted in that zone.
  TradingEngineTest() : zone_("Asia/Seoul"), loop_(kMorning) {}

  void SetUp() override {
    root_ = FreshTestFolder("engine");
    home_ = root_ / "home";
    // The test home holds the item master with the two items. Removing that file or choosing
    // another code makes the start-up stop at the item step.
    ASSERT_TRUE(CreateTestHome(home_, {kNasdaqItem, kSp500Item}));
    database_ = std::make_unique<CTradeDataBase>(home_, root_ / "secret.key");
    database_->CreateCommonTables();
    store_ = std::make_unique<CountingStore>(*database_);
    // Builds the engine on the loop for kAccount and registers its receiver. Messages sent with
    // Send therefore reach engine_->HandleEvent.
    EngineOnLoop parts =
        StartEngineOnLoop(display_, requests_, loop_, *store_, home_, kAccount, 1, &events_);
    engine_ = std::move(parts.engine);
    receiver_ = std::move(parts.receiver);
  }

  void TearDown() override {
    // The engine is destroyed before the folder is removed. Destruction finishes any pending
    // shutdown, which still writes to the store and the run log inside root_.
    engine_.reset();
    std::filesystem::remove_all(root_);
  }

  // Writes what the store holds before the start-up: settings, item list and stored sets.
  void SeedStore() {
    // Settings, the item list and sets belong to the opened account, so it is opened first. Each
    // fixture value (seed_settings_, seed_items_, seed_index_, seed_open_quantity_) must be set
    // before this runs.
    ASSERT_EQ(database_->OpenAccount(kAccount), 1);
    ASSERT_TRUE(SaveIndicatorSettings(*database_, seed_settings_));
    ASSERT_TRUE(SaveStrategySettings(*database_, seed_settings_));
    ItemList list;
    for (std::size_t i = 0; i < seed_items_.size(); ++i) {
      // Each code is used as both the item's name and its code.
      SetItemEntry(list.entries[i], seed_items_[i], seed_items_[i]);
    }
    list.current_index = seed_index_;
    ASSERT_EQ(database_->SaveItems(list), 1);
    ASSERT_EQ(database_->SetCurrentItem(seed_index_), 1);
    ASSERT_EQ(database_->ResetSets(), 1);
    if (seed_open_quantity_ > 0) {
      PositionSet set;
      set.in_type = kSideBuy;
      set.in_volume = seed_open_quantity_;
      set.in_cheqty = seed_open_quantity_;
      std::strcpy(set.in_time, "20261215230000");
      // Stored as set 1 with trade id 1. Its entry time becomes the slot's entry_time_text when a
      // held position is initialised.
      ASSERT_EQ(database_->SaveSet(1, 1, set), 1);
    }
  }

  // Makes the account database unreadable.
  void DamageAccountDatabase() {
    const std::filesystem::path file = database_->AccountDatabasePath();
    // Overwrites the file with 4096 bytes of 'x', so it no longer opens as a database. Call it
    // after SeedStore, or seeding would fail or restore a valid file.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string junk(4096, 'x');
    std::fwrite(junk.data(), 1, junk.size(), out);
    std::fclose(out);
  }

  AccountRecord RecentAccount() {
    AccountRecord record;
    database_->GetRecentAccount(1, record);
    return record;
  }

  // A slot of -1 addresses no item slot. Per-item answers such as the quote are sent with slot 0.
  void Send(std::int32_t code, std::int64_t slot = -1) {
    loop_.Send(Message{kMainWindow, kMsgTrDone, code, slot});
  }

  // Runs the start-up up to the ready load phase as the brokerage would answer it.
  void RunStartup(std::int32_t side = kSideNone, std::int32_t quantity = 0) {
    // Tests that need to damage or edit the store seed it themselves and set seeded_, so the seed
    // is not written again over their change.
    if (!seeded_) {
      SeedStore();
      seeded_ = true;
    }
    Send(kEventStartup);
    // The answer is set before its event is sent, because the engine reads it while handling
    // kEventAccount. The day result then follows as 100,000 − 20,000 × 249 / 300 = 83,400.
    engine_->account_answer() = AccountAnswer{50'000'000.0, 0, 0, 100'000.0, 0, -20'000.0, 0, 0, 0};
    Send(kEventAccount);
    // The positions answer as the brokerage link records it (-1: another item is held).
    BrokerageAnswers& answers = engine_->slot(0).answers;
    // A negative quantity stands only for the other-item flag. A listed position needs a quantity
    // above zero or a side; kSideBuy with 0 gives a position listed without quantity.
    answers.other_item_held = quantity < 0;
    answers.position_listed = quantity > 0 || side != kSideNone;
    answers.position_side = side;
    answers.position_quantity = quantity;
    // Three is enough to meet the entry quantity. Setting it to 0 later gives the quantity-short
    // state.
    engine_->slot(0).position.orderable_quantity = 3;
    Send(kEventPositions);
    Send(kEventUnfilled);
    // The quote answer is left out, so a test can change the engine after the ready phase and
    // before item initialisation.
    Send(kEventOrderable);
  }

  // The quote answer: item initialisation.
  void InitialiseItem(const char* business_date = "20261216") {
    // The business date must be written before the quote answer. An empty text makes the engine
    // take the date from the clock.
    std::strcpy(engine_->slot(0).identity.business_date, business_date);
    Send(kEventQuote, 0);
  }

  void ReadyAndStarted() {
    RunStartup();
    InitialiseItem();
    engine_->Start();
    // One second gives the engine one timer step, which it runs in the trading state after Start.
    loop_.RunSeconds(1);
  }

  // The one message box of a stopped start-up was also told to the event port.
  void ExpectStartupStoppedToldWithTheMessage() const {
    ASSERT_EQ(display_.messages.size(), 1u);
    // The event line is "startup stopped " followed by exactly the text of the single message box.
    EXPECT_EQ(events_.lines, (std::vector<std::string>{"startup stopped " + display_.messages[0]}));
  }

  TimeZoneGuard zone_;
  SimulatedLoop loop_;
  std::filesystem::path root_;
  std::filesystem::path home_;
  RecordingDisplay display_;
  RecordingEvents events_;

  RecordingRequests requests_;
  std::unique_ptr<CTradeDataBase> database_;
  std::unique_ptr<CountingStore> store_;
  StrategySettings seed_settings_;
  std::vector<std::string> seed_items_ = {"NQH27", "ESH27"};
  int seed_index_ = 0;
  std::int32_t seed_open_quantity_ = 0;
  bool seeded_ = false;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<EngineEventReceiver> receiver_;
};

TEST_F(TradingEngineTest, StartupHappyPathLogsAndRequestsInOrder) {
  RunStartup();
  // One log line per completed step, in the order of the answers. Order-history and quote lines
  // appear only after item initialisation.
  EXPECT_EQ(display_.log,
            (std::vector<std::string>{"초기화 시작", "계좌정보 로딩완료", "종목정보 셋팅완료",
                                      "미결제 잔고내역 조회완료", "미체결 주문내역 조회완료",
                                      "신규 주문가능 수량 조회완료", "주문 미체결내역 조회완료"}));
  // One request per step, the next posted only after the previous answer. The closing quote
  // request is answered later through InitialiseItem.
  EXPECT_EQ(
      requests_.TakeAll(),
      (std::vector<PostedRequest>{
          Request(kRequestAccount), Request(kRequestPositions), Request(kRequestUnfilled, 0, 0),
          Request(kRequestOrderable, 0, kSideBuy), Request(kRequestQuote, 0, 0)}));
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
  EXPECT_TRUE(display_.messages.empty());
  const ItemSlot& slot = engine_->slot(0);
  EXPECT_STREQ(slot.identity.item_code, "NQH27");
  EXPECT_TRUE(slot.identity.master_found);
  EXPECT_DOUBLE_EQ(slot.instrument.tick_size, 0.25);
  EXPECT_EQ(slot.instrument.price_decimals, 2);
  EXPECT_EQ(engine_->items_in_use(), 1);
  EXPECT_EQ(database_->AccountNumber(), kAccount);
  EXPECT_EQ(RecentAccount().account_number, kAccount);
  EXPECT_EQ(RecentAccount().trade_item, "NQH27");
  EXPECT_EQ(RecentAccount().id, "tester");
  EXPECT_TRUE(engine_->settings().loaded);
  // The clock text is kMorning as rendered in the guard's time zone, because the loop has not
  // advanced.
  EXPECT_STREQ(engine_->clock_text(), "20261216090000");
  // Day figures from the account answer (mock server: fees at the fee ratio 249/300).
  EXPECT_DOUBLE_EQ(engine_->day().day_result, 100'000.0 - 20'000.0 * 249.0 / 300.0);
  EXPECT_GT(display_.Count("RefreshAccountPanel"), 0);
  EXPECT_EQ(display_.Count("RefreshSettingsDisplay"), 1);
  EXPECT_EQ(display_.Count("ResetDisplays"), 1);
  EXPECT_EQ(display_.Count("ShowAccountNumber"), 1);
  // The account rows are shown again once the day figures come from the answer.
  ASSERT_GE(display_.calls.size(), 3u);
  // The last display calls show that the account panel, status row and settings display are
  // redrawn after the day figures are computed from the account answer.
  EXPECT_EQ(std::vector<std::string>(display_.calls.end() - 3, display_.calls.end()),
            (std::vector<std::string>{"RefreshAccountPanel(0)", "RefreshStatusRow(0)",
                                      "RefreshSettingsDisplay(0)"}));
}

TEST_F(TradingEngineTest, EveryAccountAnswerRefreshesTheAccountRows) {
  RunStartup();
  InitialiseItem();
  const int before = display_.Count("RefreshAccountPanel(0)");
  engine_->account_answer().deposit_balance = 51'000'000.0;
  Send(kEventAccount);
  EXPECT_DOUBLE_EQ(engine_->day().deposit_balance, 51'000'000.0);
  // The display must redraw exactly once per account answer, not only when a valuation follows.
  EXPECT_EQ(display_.Count("RefreshAccountPanel(0)"), before + 1);
}

TEST_F(TradingEngineTest, StartupOpensTheDaysRunLogFileInCp949) {
  RunStartup();
  ASSERT_TRUE(engine_->run_log_open());
  // The file is named from the business date and the account number. It starts with a 78-dash
  // separator, and every line ends in CRLF and starts with the clock time.
  const std::string file = ReadWholeFile(home_ / "Log" / "20261216_12345678.log");
  std::string expected = std::string(78, '-') + "\r\n";
  for (const char* line :
       {"초기화 시작", "계좌정보 로딩완료", "종목정보 셋팅완료", "미결제 잔고내역 조회완료",
        "미체결 주문내역 조회완료", "신규 주문가능 수량 조회완료", "주문 미체결내역 조회완료"}) {
    std::string cp949;
    // Each expected line is converted the same way the log writes it, so the comparison is
    // byte-for-byte on the CP949 text.
    ASSERT_TRUE(Utf8ToCp949(std::string("09:00:00 ") + line, cp949));
    expected += cp949 + "\r\n";
  }
  EXPECT_EQ(file, expected);
  // Shutdown closes the run log. The file is read before that, because its content does not depend
  // on the close.
  engine_->Shutdown();
  EXPECT_FALSE(engine_->run_log_open());
}

TEST_F(TradingEngineTest, AnAccountNumberThatIsNoFileNameOpensNoFile) {
  SeedStore();
  seeded_ = true;
  // Unchecked, "<home>/Log/20261216_/../../x.log" would resolve to "<home>/x.log".
  std::filesystem::create_directories(home_ / "Log" / "20261216_");
  LoginValues login = engine_->login();
  std::strcpy(login.account_number, "/../../x");
  engine_->SetLogin(login);
  RunStartup();
  EXPECT_FALSE(engine_->run_log_open());
  EXPECT_FALSE(std::filesystem::exists(home_ / "x.log"));
  // The same account text is also refused by the store, so the settings step raises the single
  // message and the start-up stays in the loading phase.
  EXPECT_EQ(display_.messages.size(), 1u);  // the account's settings cannot be read
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
}

TEST_F(TradingEngineTest, ItemNotInTheMasterFileStopsAtStepThree) {
  seed_items_ = {"YMH27"};
  RunStartup();
  EXPECT_EQ(display_.messages,
            (std::vector<std::string>{
                "[종목조회 오류발생]\n매매종목코드를 확인하신 후 재실행 해주시기 바랍니다."}));
  // The start-up stops before the positions request, so only the account request was posted and
  // the log holds just the first two lines.
  EXPECT_EQ(requests_.TakeAll(), (std::vector<PostedRequest>{Request(kRequestAccount)}));
  EXPECT_EQ(display_.log, (std::vector<std::string>{"초기화 시작", "계좌정보 로딩완료"}));
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
  ExpectStartupStoppedToldWithTheMessage();
}

TEST_F(TradingEngineTest, ItemCodeLongerThanEightCharactersIsNotFound) {
  // Nine characters, beginning with a code that does exist. A prefix match would wrongly find
  // NQH27, so the message shows the full code is compared.
  seed_items_ = {"NQH27LONG"};
  RunStartup();
  ASSERT_EQ(display_.messages.size(), 1u);
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
}

TEST_F(TradingEngineTest, ItemIndexOutsideTheListFallsBackToTheFirstEntry) {
  // The engine falls back to the first entry rather than stopping, and the start-up still reaches
  // the ready phase.
  seed_index_ = 7;  // beyond the five shown entries
  RunStartup();
  EXPECT_STREQ(engine_->slot(0).identity.item_code, "NQH27");
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
}

TEST_F(TradingEngineTest, MissingItemMasterFileStopsLikeAnUnknownItem) {
  std::filesystem::remove(DefaultItemMasterPath(home_));
  RunStartup();
  ASSERT_EQ(display_.messages.size(), 1u);
  // rfind with position 0 is a prefix test: the message begins with the same heading as an unknown
  // item.
  EXPECT_EQ(display_.messages[0].rfind("[종목조회 오류발생]", 0), 0u);
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
}

TEST_F(TradingEngineTest, SettingsThatCannotBeLoadedStopTheStartup) {
  SeedStore();
  seeded_ = true;
  DamageAccountDatabase();
  RunStartup();
  EXPECT_EQ(
      display_.messages,
      (std::vector<std::string>{
          "[설정조회 오류발생]\n매매설정을 읽을 수 없습니다.\n프로그램을 다시 실행해 주세요."}));
  EXPECT_EQ(requests_.TakeAll(), (std::vector<PostedRequest>{Request(kRequestAccount)}));
  EXPECT_FALSE(engine_->settings().loaded);
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
  // master_found stays false, which shows the item lookup after the settings never ran.
  EXPECT_FALSE(engine_->slot(0).identity.master_found);
  ExpectStartupStoppedToldWithTheMessage();
}

TEST_F(TradingEngineTest, PositionInAnotherItemStopsAtStepFour) {
  RunStartup(kSideNone, -1);
  EXPECT_EQ(display_.messages,
            (std::vector<std::string>{
                "[잔고조회 오류발생]\n현재 매매종목 이외에 다른 종목의 잔고가 있습니다.\n해당 "
                "종목의 잔고를 청산하신 후 프로그램을 다시 실행해 주세요."}));
  // The positions request was answered, but the unfilled and orderable requests are never posted
  // after the stop.
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{Request(kRequestAccount), Request(kRequestPositions)}));
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
  EXPECT_EQ(display_.log.back(), "종목정보 셋팅완료");
  ExpectStartupStoppedToldWithTheMessage();
}

TEST_F(TradingEngineTest, StoredQuantityAgainstTheBrokeragesEndsTheProgram) {
  seed_open_quantity_ = 2;
  // Two stored units against one at the brokerage. Unlike the other stops, this one also asks the
  // loop to quit.
  RunStartup(kSideBuy, 1);
  EXPECT_EQ(display_.messages,
            (std::vector<std::string>{
                "[잔고조회 오류발생]\n프로그램과 HTS와의 잔고가 맞지 않습니다.\nHTS에서 잔고 "
                "정리 후 프로그램을 재실행 해주시기 바랍니다."}));
  EXPECT_TRUE(loop_.quit_requested());
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
  const std::vector<PostedRequest> posted = requests_.TakeAll();
  ASSERT_FALSE(posted.empty());
  // The last request is the orderable one. The check fails after that answer, so neither the quote
  // nor any order request follows.
  EXPECT_EQ(posted.back(), Request(kRequestOrderable, 0, kSideBuy));  // no quote, no order
  ExpectStartupStoppedToldWithTheMessage();
}

TEST_F(TradingEngineTest, StoredQuantityEqualToTheBrokeragesGoesOn) {
  seed_open_quantity_ = 2;
  RunStartup(kSideBuy, 2);
  EXPECT_TRUE(display_.messages.empty());
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
  EXPECT_FALSE(loop_.quit_requested());
}

TEST_F(TradingEngineTest, EventsBeforeTheReadyPhaseChangeNothing) {
  Send(kEventStartup);
  requests_.TakeAll();
  const std::vector<std::string> log_before = display_.log;
  // A whole-slot copy lets the memcmp below catch any byte the ignored events might change.
  const ItemSlot before = engine_->slot(0);
  for (const std::int32_t code : {kEventTimer, kEventRealQuote, kEventQuote, kEventMinuteHistory,
                                  kEventOrderFilled, kEventOrderError, 42}) {
    Send(code, 0);
  }
  EXPECT_TRUE(requests_.posted.empty());
  EXPECT_EQ(display_.log, log_before);
  // The slot is compared as raw bytes, so any field written by an ignored event fails the test,
  // padding included.
  EXPECT_EQ(std::memcmp(&before, &engine_->slot(0), sizeof(ItemSlot)), 0);
  EXPECT_FALSE(loop_.timer_running());
}

TEST_F(TradingEngineTest, ItemMasterFileDefaultsToTheSimulatedTerminalFolder) {
  // Replacing engine_ destroys the fixture's engine, which has not started yet. The empty master
  // path in EngineSetup makes the engine fall back to its default location inside the home folder.
  engine_ = std::make_unique<TradingEngine>(
      EngineSetup{&display_, &requests_, &loop_.clock(), store_.get(), home_, {}});
  receiver_ = std::make_unique<EngineEventReceiver>(*engine_);
  // The new engine needs its own receiver registered on the loop; otherwise Send would still
  // target the destroyed engine's receiver.
  loop_.SetReceiver(kMainWindow, receiver_.get());
  LoginValues login{};
  std::strcpy(login.account_number, kAccount);
  engine_->SetLogin(login);
  RunStartup();
  EXPECT_TRUE(engine_->slot(0).identity.master_found);
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseReady);
}

TEST_F(TradingEngineTest, CycleIgnoresEverythingUntilLoggedIn) {
  // No SetLogin call, so the engine has no account even though the load phase is forced to ready
  // below. The quote and timer events must post nothing and leave the slot unready.
  TradingEngine engine(EngineSetup{&display_, &requests_, &loop_.clock(), store_.get(), home_,
                                   DefaultItemMasterPath(home_)});
  engine.control().load_phase = kLoadPhaseReady;
  engine.HandleEvent(kEventQuote, 0);
  engine.HandleEvent(kEventTimer, -1);
  EXPECT_TRUE(requests_.posted.empty());
  EXPECT_FALSE(engine.slot(0).ready);
}

TEST_F(TradingEngineTest, ItemInitialisationRequestsHistoryAndStartsTheTimer) {
  RunStartup();
  requests_.TakeAll();
  display_.log.clear();
  InitialiseItem();
  EXPECT_EQ(display_.log,
            (std::vector<std::string>{"종목 호가정보 조회완료", "과거 차트 조회시작"}));
  // The minute history is requested because the seeded settings pick a minute chart. With
  // in_tick_type_t 0 the tick history is requested instead, as PositionPhaseTest shows.
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{Request(kRequestMinuteHistory, 0, 0)}));
  EXPECT_TRUE(loop_.timer_running());
  const ItemSlot& slot = engine_->slot(0);
  EXPECT_TRUE(slot.ready);
  EXPECT_EQ(slot.orders.position_phase, kPhaseFlat);
  EXPECT_TRUE(slot.chart.is_minute_chart);
  EXPECT_EQ(slot.chart.in_tick_t, engine_->settings().in_tick_t);
  EXPECT_EQ(slot.chart.in_tick, engine_->settings().in_tick);
  // The default window runs from 08:11 on the business date to 05:25 on the next business date,
  // which the engine also records.
  EXPECT_STREQ(engine_->window().start, "202612160811");
  EXPECT_STREQ(engine_->window().end, "202612170525");
  EXPECT_STREQ(engine_->window().next_business_date, "20261217");
}

struct PhaseCase {
  std::int32_t side;
  std::int32_t quantity;
  std::int32_t phase;
};

class PositionPhaseTest : public TradingEngineTest,
                          public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(PositionPhaseTest, TickChartHistoryAndPositionPhase) {
  const PhaseCase c = GetParam();
  seed_open_quantity_ = c.quantity;
  // Zero selects the tick chart, so initialisation requests tick history.
  seed_settings_.in_tick_type_t = 0;
  // The stored quantity matches the brokerage quantity, so the start-up passes the balance check
  // in each case.
  RunStartup(c.side, c.quantity);
  requests_.TakeAll();
  InitialiseItem();
  EXPECT_EQ(engine_->slot(0).orders.position_phase, c.phase);
  EXPECT_EQ(requests_.TakeAll(), (std::vector<PostedRequest>{Request(kRequestTickHistory, 0, 0)}));
  EXPECT_FALSE(engine_->slot(0).chart.is_minute_chart);
  if (c.phase == kPhaseHeld) {
    // The held phase rebuilds the book from the stored set. Its entry time and its single open set
    // come from SeedStore.
    EXPECT_STREQ(engine_->slot(0).orders.entry_time_text, "20261215230000");
    EXPECT_EQ(engine_->slot(0).book.open_count, 1);
  } else {
    EXPECT_STREQ(engine_->slot(0).orders.entry_time_text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Phases, PositionPhaseTest,
                         ::testing::Values(PhaseCase{kSideNone, 0, kPhaseFlat},
                                           PhaseCase{kSideBuy, 0, kPhaseHeldNoQuantity},
                                           PhaseCase{kSideBuy, 2, kPhaseHeld}));

TEST_F(TradingEngineTest, EmptyBusinessDateTakesTheClocksDate) {
  RunStartup();
  InitialiseItem("");
  // With no business date the engine uses the clock's date, which gives the same window as the
  // explicit date.
  EXPECT_STREQ(engine_->window().start, "202612160811");
  EXPECT_STREQ(engine_->window().end, "202612170525");
}

TEST_F(TradingEngineTest, WaitingForStartIsLoggedOnceThenTradingStarts) {
  RunStartup();
  InitialiseItem();
  display_.log.clear();
  loop_.RunSeconds(3);
  // Three timer steps in waiting-for-start log the state only once. clock_shown counts one clock
  // update per step.
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매시작 대기중"}));
  EXPECT_EQ(display_.state, kStateWaitingForStart);
  EXPECT_EQ(display_.clock_shown, 3);
  EXPECT_STREQ(engine_->clock_text(), "20261216090003");
  engine_->Start();
  loop_.RunSeconds(2);
  // After Start, the next step announces the start and the step after logs that trading began. The
  // trading state itself is never marked as announced.
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매시작 대기중", "매매가 시작되었습니다.",
                                                    "매매수행 시작"}));
  EXPECT_EQ(engine_->control().trading_state, kStateTrading);
  EXPECT_FALSE(engine_->control().state_announced);
}

TEST_F(TradingEngineTest, PauseAnnouncesNothingAndStopWaitsAgain) {
  ReadyAndStarted();
  display_.log.clear();
  engine_->Pause();
  loop_.RunSeconds(3);
  // The pause line is logged when Pause is called and is not repeated on later steps. Stop shows
  // the stopped state at once, and the next step turns it into waiting-for-start.
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매가 일시정지 되었습니다."}));
  EXPECT_EQ(display_.state, kStatePaused);
  engine_->Stop();
  EXPECT_EQ(display_.state, kStateStopped);
  loop_.RunSeconds(1);
  EXPECT_EQ(display_.state, kStateWaitingForStart);
  EXPECT_EQ(display_.log.back(), "매매시작 대기중");
}

TEST_F(TradingEngineTest, ANewStateIsLoggedAgainOnlyAfterReturningToTrading) {
  // Before the window start: state 6 is announced.
  loop_.SetTime(kMorning - 3600);  // 08:00
  ReadyAndStarted();
  EXPECT_EQ(display_.state, kStateOutsideWindow);
  EXPECT_EQ(display_.log.back(), "설정된 매매가능 시간대 종료");
  display_.log.clear();
  // The orderable quantity drops below the entry quantity: still shown 6, not logged.
  engine_->slot(0).position.orderable_quantity = 0;
  // Moving the clock back to kMorning puts it inside the 08:11 window, so the only thing keeping
  // the slot out of trading is the quantity.
  loop_.SetTime(kMorning);
  loop_.RunSeconds(2);
  EXPECT_EQ(engine_->control().trading_state, kStateQuantityShort);
  EXPECT_EQ(display_.state, kStateOutsideWindow);
  EXPECT_TRUE(display_.log.empty());
  // Back to trading, then short again: both are logged.
  engine_->slot(0).position.orderable_quantity = 3;
  loop_.RunSeconds(1);
  engine_->slot(0).position.orderable_quantity = 0;
  loop_.RunSeconds(1);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매수행 시작", "매매가능 수량 초과"}));
  EXPECT_EQ(display_.state, kStateQuantityShort);
}

TEST_F(TradingEngineTest, FlatAfterTheWindowEndShutsDownOnce) {
  ReadyAndStarted();
  // One second before the default window end. The flat slot sees the end on the next step.
  loop_.SetTime(kMorning + 20 * 3600 + 25 * 60 - 1);  // 05:24:59 next day
  display_.log.clear();
  loop_.RunSeconds(1);  // 05:25:00
  EXPECT_EQ(engine_->control().trading_state, kStateTradingTimeOver);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매종료 시간 경과"}));
  EXPECT_EQ(display_.messages, (std::vector<std::string>{"설정된 매매시간이 종료되었습니다."}));
  EXPECT_TRUE(engine_->control().shut_down);
  EXPECT_FALSE(loop_.timer_running());
  EXPECT_EQ(requests_.closed, 1);
  EXPECT_EQ(store_->saves, 1);
  const std::vector<PostedRequest> posted = requests_.TakeAll();
  ASSERT_GE(posted.size(), 2u);
  // The real-time feeds for quotes and orders are stopped last, in that order, after the other
  // requests of the run.
  EXPECT_EQ(posted[posted.size() - 2], StopReal(kRequestQuote));
  EXPECT_EQ(posted.back(), StopReal(kRequestOrder));
  // Nothing more happens afterwards, and a second shutdown does nothing.
  engine_->Shutdown();
  Send(kEventTimer);
  Send(kEventRealQuote, 0);
  EXPECT_EQ(requests_.closed, 1);
  EXPECT_EQ(store_->saves, 1);
  EXPECT_TRUE(requests_.posted.empty());
  EXPECT_EQ(display_.messages.size(), 1u);
}

TEST_F(TradingEngineTest, HoldingAfterTheWindowEndKeepsManagingThePosition) {
  seed_open_quantity_ = 1;
  RunStartup(kSideBuy, 1);
  InitialiseItem();
  engine_->Start();
  loop_.SetTime(kMorning + 20 * 3600 + 25 * 60);  // 05:25:00 next day
  display_.log.clear();
  loop_.RunSeconds(1);
  // A held position is not shut down at the window end. The slot stays outside the window and the
  // timer keeps running, so the exits can still be managed.
  EXPECT_EQ(engine_->control().trading_state, kStateOutsideWindow);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"설정된 매매가능 시간대 종료"}));
  EXPECT_FALSE(engine_->control().shut_down);
  EXPECT_TRUE(loop_.timer_running());
}

TEST_F(TradingEngineTest, NearEndIndicatorFollowsTheClock) {
  ReadyAndStarted();
  struct Case {
    std::int64_t seconds_before_end;
    std::int32_t near_end;
  };
  // Each case is checked at the end minus the given seconds. Above 1200 and at exactly 1200
  // seconds the flag is 0, at 1199 and 600 it is 1, and at 599 it is 2, so each level begins
  // strictly below its threshold.
  const Case cases[] = {{1201, 0}, {1200, 0}, {1199, 1}, {600, 1}, {599, 2}};
  const std::int64_t end = kMorning + 20 * 3600 + 25 * 60;
  for (const Case& c : cases) {
    // The clock is set one second earlier and then advanced, so the timer step runs exactly at the
    // case's moment.
    loop_.SetTime(end - c.seconds_before_end - 1);
    loop_.RunSeconds(1);
    EXPECT_EQ(engine_->slot(0).near_end, c.near_end) << c.seconds_before_end;
  }
}

TEST_F(TradingEngineTest, DayLossBanIsClearedWhenTradingFlat) {
  ReadyAndStarted();
  display_.log.clear();
  engine_->control().day_loss_ban = true;
  loop_.RunSeconds(1);
  // A flat slot in the trading state lifts the ban on its next step and logs that once.
  EXPECT_FALSE(engine_->control().day_loss_ban);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"일손실 초과로 인한 신규진입 금지해제"}));
}

TEST_F(TradingEngineTest, DayLossAndDayGoalStatesFromTheAccountAnswer) {
  seed_settings_.day_loss_limit_use = 1;
  seed_settings_.day_loss_limit = 500'000;
  ReadyAndStarted();
  // A realized loss of 600,000 with no fees is beyond the 500,000 limit, so the next step switches
  // to the day-loss state.
  engine_->account_answer().realized_profit = -600'000.0;
  engine_->account_answer().fees = 0.0;
  Send(kEventAccount);
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateDayLoss);
  EXPECT_EQ(display_.log.back(), "일 손실한도 초과");
  // The event line carries the same text as the log line.
  EXPECT_EQ(events_.lines, (std::vector<std::string>{"limit 8 일 손실한도 초과"}));
}

// The account rows show the day figures of every account answer, also while flat, when no
// valuation follows to refresh them.
TEST_F(TradingEngineTest, AnAccountAnswerRefreshesTheAccountPanel) {
  ReadyAndStarted();
  const int before = display_.Count("RefreshAccountPanel(0)");
  engine_->account_answer().realized_profit = 120'000.0;
  Send(kEventAccount);
  // Exactly one redraw per account answer, even with no open position to value.
  EXPECT_EQ(display_.Count("RefreshAccountPanel(0)"), before + 1);
  EXPECT_DOUBLE_EQ(engine_->day().realized_profit, 120'000.0);
}

TEST_F(TradingEngineTest, DayGoalReachedDisablesButtonsAndPostsTheDialog) {
  seed_settings_.day_profit_goal_use = 1;
  seed_settings_.day_profit_goal = 1'000'000;
  seed_settings_.day_trade_due_count_use = 0;
  // The goal is checked on the first flat step, where 2,000,000 is not yet reached, so the latch
  // stays open for a later hit.
  ReadyAndStarted();  // first flat check: goal not met, the latch stays open
  EXPECT_FALSE(engine_->control().goal_latched);
  engine_->account_answer().realized_profit = 2'000'000.0;
  Send(kEventAccount);
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateDayGoal);
  EXPECT_EQ(display_.log.back(), "일 목표수익 달성");
  // Reaching the goal re-enables the trading buttons and posts the dialog once. Three more steps
  // post nothing more.
  EXPECT_EQ(display_.Count("EnableTradingButtons(0)"), 1);
  EXPECT_EQ(display_.Count("PostDayGoalReached"), 1);
  loop_.RunSeconds(3);
  EXPECT_EQ(display_.Count("PostDayGoalReached"), 1);
  // Told once, as the dialog is.
  EXPECT_EQ(events_.lines, (std::vector<std::string>{"limit 7 일 목표수익 달성"}));
}

TEST_F(TradingEngineTest, DayGoalAlreadyMetAtTheFirstCheckNeverFires) {
  seed_settings_.day_profit_goal_use = 1;
  seed_settings_.day_profit_goal = 1'000'000;
  seed_settings_.day_trade_due_count_use = 0;
  RunStartup();
  // The goal is already met by the first flat check, which closes the latch without firing. The
  // slot keeps trading for five seconds.
  engine_->account_answer().realized_profit = 2'000'000.0;
  Send(kEventAccount);
  InitialiseItem();
  engine_->Start();
  loop_.RunSeconds(5);
  EXPECT_EQ(engine_->control().trading_state, kStateTrading);
  EXPECT_TRUE(engine_->control().goal_latched);
}

TEST_F(TradingEngineTest, ManualStopEndStateShowsItsMessageOnce) {
  ReadyAndStarted();
  // Set only in memory, so it affects this run without going through the store.
  engine_->settings().manual_out_close_use = 1;  // a switch the store does not keep
  engine_->slot(0).orders.last_exit_reason = kExitReasonManualStop;
  // The box keeps events flowing: a timer event handled while it is open must not open a
  // second box.
  display_.on_message = [this] { loop_.RunSeconds(2); };
  loop_.RunSeconds(1);
  EXPECT_EQ(display_.messages,
            (std::vector<std::string>{"임의손절 후 종료되었습니다.\n계속 매매를 원하시면 "
                                      "프로그램을 다시 실행해 주세요."}));
  EXPECT_EQ(display_.Count("EnableTradingButtons(0)"), 1);
}

TEST_F(TradingEngineTest, ShutdownAskedInsideAHandlerRunsAfterIt) {
  ReadyAndStarted();
  // The time-over message box is open when another timer event arrives and the operator
  // also ends the program: the engine shuts down once, after the outer event.
  int nested_events = 0;
  display_.on_message = [&] {
    // Inside the box the shutdown has not run yet. The nested Shutdown call and timer event are
    // deferred until the outer event finishes.
    EXPECT_FALSE(engine_->control().shut_down);
    engine_->Shutdown();
    Send(kEventTimer);
    ++nested_events;
  };
  loop_.SetTime(kMorning + 20 * 3600 + 25 * 60);
  loop_.RunSeconds(1);
  // The nested callback runs once, and afterwards the requests are closed and the sets saved
  // exactly once.
  EXPECT_EQ(nested_events, 1);
  EXPECT_TRUE(engine_->control().shut_down);
  EXPECT_EQ(requests_.closed, 1);
  EXPECT_EQ(store_->saves, 1);
  EXPECT_EQ(display_.messages.size(), 1u);
}

TEST_F(TradingEngineTest, OrderableQuantityIsAskedOnceUntilAnswered) {
  ReadyAndStarted();
  requests_.TakeAll();
  // A filled open set makes the engine ask for the orderable quantity of the buy side.
  engine_->slot(0).book.open_count = 1;
  engine_->slot(0).book.open_sets[0].in_cheqty = 1;
  loop_.RunSeconds(3);
  // Three steps post only one request, because orderable_requested stays set until the answer
  // arrives.
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{Request(kRequestOrderable, 0, kSideBuy)}));
  EXPECT_TRUE(engine_->slot(0).orders.orderable_requested);
  Send(kEventOrderable);
  EXPECT_FALSE(engine_->slot(0).orders.orderable_requested);
  loop_.RunSeconds(1);
  // Once answered, the next step asks again, so the request repeats once per answer rather than
  // once per step.
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{Request(kRequestOrderable, 0, kSideBuy)}));
}

TEST_F(TradingEngineTest, TickWithoutTickValueAsksForPositionsOnce) {
  seed_open_quantity_ = 1;
  RunStartup(kSideBuy, 1);
  InitialiseItem();
  requests_.TakeAll();
  // Two ticks with no tick value post only one positions request, because positions_requested
  // blocks a second one.
  Send(kEventRealQuote, 0);
  Send(kEventRealQuote, 0);
  EXPECT_EQ(requests_.TakeAll(), (std::vector<PostedRequest>{Request(kRequestPositions)}));
  Send(kEventPositions);
  EXPECT_FALSE(engine_->slot(0).orders.positions_requested);
  engine_->slot(0).instrument.tick_value = 5.0;
  // With a tick value set, the tick is valued without asking again, and quotes and panels are
  // still refreshed for every tick.
  Send(kEventRealQuote, 0);
  EXPECT_TRUE(requests_.posted.empty());
  EXPECT_GE(display_.Count("RefreshQuote"), 3);
  EXPECT_GE(display_.Count("RefreshEntryExitPanel"), 3);
}

TEST_F(TradingEngineTest, ChangeOfItemRerunsTheStartup) {
  ReadyAndStarted();
  requests_.TakeAll();
  display_.log.clear();
  // Changing the item saves the open sets, stops the quote feed and the timer, returns to loading,
  // and restarts with the account request.
  engine_->ChangeItem(1);
  EXPECT_EQ(requests_.TakeAll(),
            (std::vector<PostedRequest>{StopReal(kRequestQuote), Request(kRequestAccount)}));
  EXPECT_EQ(display_.log, (std::vector<std::string>{"기존종목 데이터 리셋완료", "초기화 시작"}));
  EXPECT_FALSE(loop_.timer_running());
  EXPECT_EQ(engine_->control().load_phase, kLoadPhaseLoading);
  EXPECT_FALSE(engine_->slot(0).ready);
  EXPECT_EQ(store_->saves, 1);
  Send(kEventAccount);
  // The account answer alone carries the start-up through the item step, which picks entry 1 and
  // records it as the recent item.
  EXPECT_STREQ(engine_->slot(0).identity.item_code, "ESH27");
  EXPECT_EQ(RecentAccount().trade_item, "ESH27");
}

TEST_F(TradingEngineTest, BaseChartSettingsChangeAsksForARestart) {
  ReadyAndStarted();
  engine_->CheckBaseChartSettings();
  EXPECT_TRUE(display_.messages.empty());
  engine_->settings().in_tick += 1;
  // Only a change from the settings the chart was built with asks for a restart. The chart keeps
  // its old value of in_tick.
  engine_->CheckBaseChartSettings();
  EXPECT_EQ(
      display_.messages,
      (std::vector<std::string>{"기준차트가 변경 되었습니다.\n프로그램을 다시 실행해 주세요"}));
  EXPECT_EQ(engine_->slot(0).chart.in_tick, engine_->settings().in_tick - 1);
}

}  // namespace
}  // namespace trevik

namespace trevik {
namespace {

TEST_F(TradingEngineTest, ProfitReserveCloseWaitsAndTheRestartTimerStartsTrading) {
  seed_settings_.profit_reserve_rest = 600;
  ReadyAndStarted();
  display_.log.clear();
  // A profit-reserve close starts the restart timer with the rest time in milliseconds: 600
  // seconds × 1000 = 600000.
  engine_->OnPositionFlat(kExitReasonProfitReserve);
  EXPECT_EQ(display_.Count("StartReserveRestartTimer(600000)"), 1);
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateReserveWait);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"수익보전 후 대기"}));
  engine_->account_answer().realized_profit = 50'000.0;
  // Realized profit falls from the start-up's 100,000 to 50,000, so the after-cost result drops
  // below its earlier peak.
  Send(kEventAccount);
  EXPECT_GT(engine_->day().day_result_after_cost_peak, engine_->day().day_result_after_cost);
  // Ending the wait resets the peak to the current after-cost result, and the next step returns to
  // trading.
  engine_->EndReserveWait();
  EXPECT_DOUBLE_EQ(engine_->day().day_result_after_cost_peak, engine_->day().day_result_after_cost);
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateTrading);
  EXPECT_EQ(display_.log.back(), "매매수행 시작");
}

TEST_F(TradingEngineTest, DayLossCloseBansEntriesUntilTradingFlat) {
  ReadyAndStarted();
  // A day-loss close sets the entry ban but starts no restart timer.
  engine_->OnPositionFlat(kExitReasonDayLoss);
  EXPECT_TRUE(engine_->control().day_loss_ban);
  EXPECT_EQ(display_.Count("StartReserveRestartTimer"), 0);
}

TEST_F(TradingEngineTest, CloseWhenFlatShutsDownAndEndsTheProgram) {
  ReadyAndStarted();
  // Without close-when-flat, a flat position does not end the program.
  engine_->OnPositionFlat(0);
  EXPECT_FALSE(engine_->control().shut_down);
  engine_->SetCloseWhenFlat(true);
  engine_->OnPositionFlat(0);
  // With the switch on, the next flat position shuts down and posts the exit notice once.
  EXPECT_TRUE(engine_->control().shut_down);
  EXPECT_EQ(display_.Count("PostExitWhenFlat"), 1);
}

// 05:25:00 on the day after kMorning: the default window end.
constexpr std::int64_t kWindowEnd = kMorning + 20 * 3600 + 25 * 60;

TEST_F(TradingEngineTest, PositionClosedAfterTheWindowEndShutsDown) {
  seed_open_quantity_ = 1;
  RunStartup(kSideBuy, 1);
  InitialiseItem();
  engine_->Start();
  loop_.SetTime(kWindowEnd);
  loop_.RunSeconds(1);
  // The held slot is outside the window at the end and has announced that state.
  ASSERT_EQ(display_.state, kStateOutsideWindow);
  ASSERT_TRUE(engine_->control().state_announced);
  // The exits close the position: the brokerage and the book hold nothing.
  engine_->slot(0).position.side = kSideNone;
  engine_->slot(0).position.quantity = 0;
  engine_->slot(0).orders.position_phase = kPhaseFlat;
  engine_->slot(0).book.open_count = 0;
  display_.log.clear();
  loop_.RunSeconds(1);
  // Even with another state already announced, a slot that becomes flat after the end still
  // reaches time-over and shuts down.
  EXPECT_EQ(engine_->control().trading_state, kStateTradingTimeOver);
  EXPECT_EQ(display_.state, kStateTradingTimeOver);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매종료 시간 경과"}));
  EXPECT_EQ(display_.messages, (std::vector<std::string>{"설정된 매매시간이 종료되었습니다."}));
  EXPECT_TRUE(engine_->control().shut_down);
  EXPECT_FALSE(loop_.timer_running());
}

TEST_F(TradingEngineTest, FlatSlotShowingAnotherStateShutsDownAtTheWindowEnd) {
  ReadyAndStarted();
  // With no orderable quantity the slot shows quantity-short when the window end arrives. The end
  // still takes priority and shuts down.
  engine_->slot(0).position.orderable_quantity = 0;
  loop_.RunSeconds(1);
  ASSERT_EQ(display_.state, kStateQuantityShort);
  loop_.SetTime(kWindowEnd - 1);
  display_.log.clear();
  loop_.RunSeconds(1);
  EXPECT_EQ(display_.state, kStateTradingTimeOver);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매종료 시간 경과"}));
  EXPECT_TRUE(engine_->control().shut_down);
  EXPECT_EQ(requests_.closed, 1);
}

struct PendingEntryCase {
  const char* name;
  std::int32_t pending_entry_set;
  std::int32_t position_phase;
};

class PendingEntryAtTheWindowEndTest : public TradingEngineTest,
                                       public ::testing::WithParamInterface<PendingEntryCase> {};

TEST_P(PendingEntryAtTheWindowEndTest, KeepsFollowingTheOrder) {
  const PendingEntryCase c = GetParam();
  ReadyAndStarted();
  // A pending entry set alone, or together with an entry phase, keeps the engine running at the
  // window end so it can follow the order.
  engine_->slot(0).orders.pending_entry_set = c.pending_entry_set;
  engine_->slot(0).orders.position_phase = c.position_phase;
  loop_.SetTime(kWindowEnd - 1);
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateOutsideWindow);
  EXPECT_FALSE(engine_->control().shutting_down);
  EXPECT_TRUE(loop_.timer_running());
  EXPECT_EQ(requests_.closed, 0);
  // The order ends without a fill: the flat slot now ends the day.
  engine_->slot(0).orders.pending_entry_set = 0;
  engine_->slot(0).orders.position_phase = kPhaseFlat;
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateTradingTimeOver);
  EXPECT_TRUE(engine_->control().shut_down);
}

INSTANTIATE_TEST_SUITE_P(Pending, PendingEntryAtTheWindowEndTest,
                         // An entry is pending while its set is: the phase alone is no order.
                         ::testing::Values(PendingEntryCase{"PendingEntrySet", 1, kPhaseFlat},
                                           PendingEntryCase{"EntryOrdered", 1, kPhaseEntryOrdered},
                                           PendingEntryCase{"EntryAccepted", 1,
                                                            kPhaseHeldNoQuantity}),
                         [](const ::testing::TestParamInfo<PendingEntryCase>& param_info) {
                           // The parameter's name becomes the test name suffix, so each case is
                           // reported by name.
                           return param_info.param.name;
                         });

TEST_F(TradingEngineTest, TimeOverShutsDownBeforeItsMessageBoxIsShown) {
  ReadyAndStarted();
  requests_.TakeAll();
  bool checked = false;
  display_.on_message = [&] {
    checked = true;
    // By the time the box shows, the engine is shutting down: the timer has stopped, both
    // real-time feeds are stopped and the sets are saved. Closing the requests waits until the
    // handler returns.
    EXPECT_TRUE(engine_->control().shutting_down);
    EXPECT_FALSE(loop_.timer_running());
    EXPECT_EQ(requests_.posted,
              (std::vector<PostedRequest>{StopReal(kRequestQuote), StopReal(kRequestOrder)}));
    EXPECT_EQ(store_->saves, 1);
    // The book's lists are gone before the box, so a tick delivered while it is open finds nothing
    // to refresh.
    EXPECT_FALSE(engine_->slot(0).book.lists_created);
    // The box keeps events flowing: a tick arriving now is ignored.
    const int quotes = display_.Count("RefreshQuote");
    Send(kEventRealQuote, 0);
    EXPECT_EQ(display_.Count("RefreshQuote"), quotes);
    // The waiting part comes after the handler.
    EXPECT_EQ(requests_.closed, 0);
    EXPECT_FALSE(engine_->control().shut_down);
  };
  loop_.SetTime(kWindowEnd - 1);
  loop_.RunSeconds(1);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(engine_->control().shut_down);
  // After the handler, the requests are closed, the shutdown is complete and the run log is
  // closed, each once.
  EXPECT_EQ(requests_.closed, 1);
  EXPECT_EQ(store_->saves, 1);
  EXPECT_FALSE(engine_->run_log_open());
}

TEST_F(TradingEngineTest, DestroyingTheEngineFinishesItsShutdown) {
  ReadyAndStarted();
  // Destroying a running engine performs the same shutdown: one close, one save, and the timer
  // stopped.
  engine_.reset();
  EXPECT_EQ(requests_.closed, 1);
  EXPECT_EQ(store_->saves, 1);
  EXPECT_FALSE(loop_.timer_running());
}

TEST_F(TradingEngineTest, StopFromAnAnnouncedStateWaitsForStartAtTheNextStep) {
  loop_.SetTime(kMorning - 3600);  // 08:00, before the window
  ReadyAndStarted();
  ASSERT_EQ(display_.state, kStateOutsideWindow);
  ASSERT_TRUE(engine_->control().state_announced);
  // Stop clears the announced outside-window state, so the next step logs waiting-for-start again.
  engine_->Stop();
  EXPECT_EQ(display_.state, kStateStopped);
  display_.log.clear();
  loop_.RunSeconds(1);
  EXPECT_EQ(display_.state, kStateWaitingForStart);
  EXPECT_EQ(display_.log, (std::vector<std::string>{"매매시작 대기중"}));
}

TEST_F(TradingEngineTest, AWindowThatCannotBeComputedKeepsTheSlotOutOfTrading) {
  RunStartup();
  // The hour is edited only in memory, after the settings were loaded, so the stored settings stay
  // valid.
  std::strcpy(engine_->settings().timer1_start_time, "-100");  // a stored negative hour
  display_.log.clear();
  InitialiseItem();
  // The window error is logged between the quote line and the history line, and initialisation
  // goes on, requesting history.
  EXPECT_EQ(display_.log,
            (std::vector<std::string>{"종목 호가정보 조회완료", "매매시간 설정 오류로 매매 불가",
                                      "과거 차트 조회시작"}));
  EXPECT_EQ(display_.messages,
            (std::vector<std::string>{
                "[매매시간 설정 오류]\n매매시간 설정을 확인하신 후 재실행 해주시기 바랍니다."}));
  engine_->Start();
  loop_.RunSeconds(3);
  // Start cannot move the slot into trading without a window. The single message shows it is not
  // repeated on each step.
  EXPECT_EQ(engine_->control().trading_state, kStateOutsideWindow);
  EXPECT_EQ(display_.state, kStateOutsideWindow);
  EXPECT_EQ(display_.messages.size(), 1u);
  // A change of item reads the stored (valid) settings again and computes the window again.
  engine_->ChangeItem(0);
  Send(kEventAccount);
  // The orderable quantity is set again before the positions answer so that the entry quantity
  // fits once more.
  engine_->slot(0).position.orderable_quantity = 3;
  Send(kEventPositions);
  Send(kEventUnfilled);
  Send(kEventOrderable);
  InitialiseItem();
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateTrading);
}

TEST_F(TradingEngineTest, RecomputingTheTradingWindowPlacesItFromTheCurrentSettings) {
  // Before the quote answer the item has no business date: its initialisation places the
  // window from the settings in force then.
  RunStartup();
  std::strcpy(engine_->settings().timer1_start_time, "0930");
  // Before the quote answer there is no business date, so nothing is placed and the window stays
  // empty. The next call places the window from the settings current at that point.
  EXPECT_FALSE(engine_->RecomputeTradingWindow());
  EXPECT_STREQ(engine_->window().start, "");
  std::strcpy(engine_->settings().timer1_start_time, "0811");
  InitialiseItem();
  engine_->Start();
  // The start is set back to 08:11 before initialisation, so trading begins at the default window.
  loop_.RunSeconds(1);  // 09:00:01, inside 08:11 .. 05:25 of the next day
  ASSERT_EQ(engine_->control().trading_state, kStateTrading);

  struct Case {
    const char* start;
    const char* end;
    bool placed;
    const char* window_start;  // expected window; unchanged when not placed
    const char* window_end;
    std::int32_t near_end;
    std::int32_t state;  // at the next timer step
    const char* log;
  };
  // Each case is checked one timer step after the previous one. For 08:00–09:15 the clock reads
  // 09:00:02, leaving 898 seconds, which is under 1200 but not under 600, so near_end is 1.
  const Case cases[] = {
      {"0930", "1800", true, "202612160930", "202612161800", 0, kStateOutsideWindow,
       "매매시간 변경적용 202612160930 ~ 202612161800"},
      {"0800", "0915", true, "202612160800", "202612160915", 1, kStateTrading,
       "매매시간 변경적용 202612160800 ~ 202612160915"},
      // Crossing midnight: the end lies on the next day.
      {"2200", "0600", true, "202612162200", "202612170600", 0, kStateOutsideWindow,
       "매매시간 변경적용 202612162200 ~ 202612170600"},
      {"-100", "0525", false, "", "", 0, kStateOutsideWindow, "매매시간 설정 오류로 매매 불가"},
      {"0811", "0525", true, "202612160811", "202612170525", 0, kStateTrading,
       "매매시간 변경적용 202612160811 ~ 202612170525"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end);
    std::strcpy(engine_->settings().timer1_start_time, c.start);
    std::strcpy(engine_->settings().timer1_end_time, c.end);
    display_.log.clear();
    // A failed placement keeps the previous window, sets window_invalid and logs the error. A
    // successful one logs the new start and end.
    EXPECT_EQ(engine_->RecomputeTradingWindow(), c.placed);
    EXPECT_STREQ(engine_->window().start, c.window_start);
    EXPECT_STREQ(engine_->window().end, c.window_end);
    EXPECT_EQ(engine_->control().window_invalid, !c.placed);
    EXPECT_EQ(engine_->slot(0).near_end, c.near_end);
    EXPECT_EQ(display_.log, (std::vector<std::string>{c.log}));
    loop_.RunSeconds(1);
    EXPECT_EQ(engine_->control().trading_state, c.state);
    EXPECT_FALSE(engine_->control().shut_down);
  }
  // No message box: the operator is answered by the settings panel.
  EXPECT_TRUE(display_.messages.empty());

  // A window whose end has already passed ends the day at the next step, as at the end time.
  std::strcpy(engine_->settings().timer1_start_time, "0700");
  std::strcpy(engine_->settings().timer1_end_time, "0800");
  // An end of 08:00 is already past, so the next step acts as if the end time had been reached and
  // shuts down.
  EXPECT_TRUE(engine_->RecomputeTradingWindow());
  loop_.RunSeconds(1);
  EXPECT_EQ(engine_->control().trading_state, kStateTradingTimeOver);
  EXPECT_TRUE(engine_->control().shut_down);
  // A shut-down engine places nothing again.
  std::strcpy(engine_->settings().timer1_end_time, "1800");
  display_.log.clear();
  // Once shut down, the engine refuses a new window: it keeps the last end and logs nothing.
  EXPECT_FALSE(engine_->RecomputeTradingWindow());
  EXPECT_STREQ(engine_->window().end, "202612160800");
  EXPECT_TRUE(display_.log.empty());
}

}  // namespace
}  // namespace trevik
