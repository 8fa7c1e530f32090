// The brokerage's answers, live records, order notices and messages as they reach the link:
// the fuzzer chooses the events, their texts, the rows of every answer (history pages, quotes,
// positions, working orders, the account) and every field the link reads back, against the
// real link and engine over a real trade store. Whatever arrives, nothing crashes, nothing
// reads outside its memory, and the book keeps counts that can exist.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/text_encoding.h"
#include "broker/broker_link.h"
#include "engine/book/trade_store.h"
#include "engine/item_master.h"
#include "engine/quiet_display.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "fuzz/fuzz_input.h"
#include "persistence/item_list.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"

namespace trevik {
namespace {

// 2026-12-16 09:00:00 in Seoul.
constexpr std::int64_t kMorning = 1797379200;
constexpr const char* kAccount = "12345678";
constexpr const char* kItem = "NQH27";

// The control: requests are remembered so that an answer can be given to one that is
// outstanding; every text the link reads back is the fuzzer's.
class FuzzedControl final : public BrokerControl {
 public:
  // An outstanding request, kept so that a later answer can name the same screen and request name.
  struct Request {
    std::string screen;
    std::string request_name;
  };

  explicit FuzzedControl(FuzzedDataProvider& input) : input_(input) {}

  void SetEventSink(BrokerControlEvents* sink) override { sink_ = sink; }
  std::int32_t LogIn(std::string_view, std::string_view, std::string_view, std::int32_t) override {
    return 0;
  }
  std::int32_t RegisterAccount(std::string_view, std::string_view, std::string_view) override {
    return 0;
  }
  std::int32_t SetInput(std::string_view, std::string_view, std::string_view) override { return 0; }
  std::int32_t RequestTr(std::string_view, std::string_view request_name, std::string_view,
                         std::string_view, std::string_view screen) override {
    // Requests are queued in order, and answers take them from the front.
    requests.push_back({std::string(screen), std::string(request_name)});
    return 0;
  }
  // Every answer reports the row count last set by the event loop, whatever record it asks about.
  std::int32_t GetRowCount(std::string_view, std::string_view, std::string_view) override {
    return rows_;
  }
  std::string GetOutput(std::string_view, std::string_view, std::string_view, std::int32_t,
                        std::string_view) override {
    return Text();
  }
  std::string GetRealField(std::string_view, std::string_view, std::int32_t) override {
    return Text();
  }
  std::string GetOrderField(std::string_view, std::int32_t) override { return Text(); }
  std::int32_t PlaceOrder(std::string_view, std::string_view, std::string_view, std::string_view,
                          std::int32_t, std::string_view, std::int32_t, std::string_view,
                          std::string_view, std::string_view, std::string_view,
                          std::string_view) override {
    // Orders succeed or fail at the fuzzer's choice, returning 0 or -1.
    return input_.ConsumeBool() ? 0 : -1;
  }
  std::int32_t ReleaseScreen(std::string_view, std::string_view) override { return 0; }

  BrokerControlEvents* sink() { return sink_; }
  void SetRows(std::int32_t rows) { rows_ = rows; }

  std::deque<Request> requests;

 private:
  // Mostly numbers, as the brokerage's fields are, sometimes anything at all.
  std::string Text() {
    // One branch gives an integer within ±100000, sometimes followed by .25, and the other gives
    // up to 24 arbitrary bytes.
    if (input_.ConsumeBool()) {
      return std::to_string(input_.ConsumeIntegralInRange<std::int64_t>(-100000, 100000)) +
             (input_.ConsumeBool() ? ".25" : "");
    }
    return input_.ConsumeRandomLengthString(24);
  }

  FuzzedDataProvider& input_;
  BrokerControlEvents* sink_ = nullptr;
  std::int32_t rows_ = 0;
};

// Builds one item master record of spaces, with its first 64 bytes zeroed and the code written at
// the start. The code must fit within those 64 bytes.
std::string ItemMasterRecord(const std::string& code) {
  std::string record(kItemMasterRecordSize, ' ');
  std::fill(record.begin(), record.begin() + 64, '\0');
  std::memcpy(record.data(), code.data(), code.size());
  record[108] = '3';
  std::memcpy(record.data() + 117, "0.25", 4);
  record[129] = '1';
  record[255] = '\n';
  return record;
}

// Feed names are sent as CP949 bytes converted from the UTF-8 source text.
std::string Cp949(std::string_view utf8) {
  std::string text;
  Utf8ToCp949(utf8, text);
  return text;
}

// These are shared by all inputs, made once in LLVMFuzzerInitialize and released at exit.
std::filesystem::path g_root;
std::unique_ptr<CTradeDataBase> g_database;

// A home with an account, its settings and one item, flat.
bool MakeHome(const std::filesystem::path& home, CTradeDataBase& database) {
  // Makes the log folder and the item master's folder, then writes a master that holds only the
  // test item.
  std::filesystem::create_directories(home / "Log");
  std::filesystem::create_directories(DefaultItemMasterPath(home).parent_path());
  std::ofstream(DefaultItemMasterPath(home), std::ios::binary) << ItemMasterRecord(kItem);
  // The store's calls report success as 1, and any other value fails the setup.
  if (database.CreateCommonTables() != 1 || database.OpenAccount(kAccount) != 1) {
    return false;
  }
  StrategySettings settings;
  ItemList list;
  SetItemEntry(list.entries[0], kItem, kItem);
  list.current_index = 0;
  // Saves default settings and a list whose first entry is the test item, selects that item and
  // clears every set, stopping at the first failure.
  return SaveIndicatorSettings(database, settings) && SaveStrategySettings(database, settings) &&
         database.SaveItems(list) == 1 && database.SetCurrentItem(0) == 1 &&
         database.ResetSets() == 1;
}

// kMaxValue lets ConsumeEnum pick any event from kAnswer to kSeconds.
enum class Event {
  kAnswer,
  kNotice,
  kRealRecord,
  kRequestMessage,
  kServerMessage,
  kConnectStatus,
  kSeconds,
  kMaxValue = kSeconds,
};

// Builds a fresh link and engine on the shared store for one input and logs in. It then feeds
// fuzzed events, running pending work and checking the book after each one.
void Run(FuzzedDataProvider& input) {
  // The store is made once; every input starts flat.
  const std::filesystem::path home = g_root / "home";
  CTradeDataBase& database = *g_database;
  // The store outlives each input, so sets left by the previous input are cleared first, and a
  // failure here stops the fuzzer.
  fuzz::Require(database.ResetSets() == 1, "the store starts flat");
  TradeStore store(database);
  SimulatedLoop loop(kMorning);
  QuietDisplay display;
  FuzzedControl control(input);
  BrokerLink link(BrokerLinkSetup{&control, &display, &loop.clock(), &loop, TrThreadForm::kQueued});
  TradingEngine engine(
      EngineSetup{&display, &link, &loop.clock(), &store, home, DefaultItemMasterPath(home)});
  // The link hands its results to the engine, and the loop delivers posted work to the main window
  // and link targets.
  link.Attach(engine);
  EngineEventReceiver main_window(engine);
  loop.SetReceiver(kMainWindow, &main_window);
  loop.SetReceiver(kLinkTarget, &link);

  LoginValues login{};
  std::strcpy(login.user_id, "tester");
  std::strcpy(login.account_number, kAccount);
  std::strcpy(login.account_password, "0000");
  login.server_type = 1;
  // Login and a first connect status of 0 run to completion before any fuzzed event, so every
  // input starts from the state these leave.
  link.LogIn(login);
  loop.RunPending();
  control.sink()->OnConnectStatus("KEY", 0);
  loop.RunPending();

  int event_count = 0;
  // The pre-increment allows at most 199 events. The loop also ends when the bytes run out or a
  // quit is requested.
  while (input.remaining_bytes() > 0 && ++event_count < 200 && !loop.quit_requested()) {
    switch (input.ConsumeEnum<Event>()) {
      case Event::kAnswer: {
        std::string screen;
        std::string request_name = "0";
        // One branch answers the oldest outstanding request. The other answers a random screen
        // with request name 0, which may match nothing outstanding.
        if (!control.requests.empty() && input.ConsumeBool()) {
          screen = control.requests.front().screen;
          request_name = control.requests.front().request_name;
          control.requests.pop_front();
        } else {
          screen = input.ConsumeRandomLengthString(4);
        }
        // Row counts run from -1 to 420, so a negative count reaches the link too.
        control.SetRows(input.ConsumeIntegralInRange<std::int32_t>(-1, 420));
        const std::string continuation = input.ConsumeBool() ? "" : "next";
        control.sink()->OnTrData("tr", screen, request_name, "t4", "", continuation, "");
        break;
      }
      case Event::kNotice: {
        const std::string kind = input.ConsumeBool() ? "0" : "1";
        // Either a fixed semicolon-separated list of field ids or random text, so both well-formed
        // and malformed notices reach the link.
        const std::string fields = input.ConsumeBool()
                                       ? "9203;979;9001;900;901;907;910;911;913;13334;930;"
                                       : input.ConsumeRandomLengthString(64);
        control.sink()->OnOrderEvent("oe", kind, 0, fields);
        break;
      }
      case Event::kRealRecord: {
        // Static, so the two feed names are converted only once per process.
        static const std::string kFeeds[] = {Cp949("해외선물시세"), Cp949("해외선물호가")};
        const std::string feed = input.ConsumeBool() ? kFeeds[input.ConsumeIntegralInRange(0, 1)]
                                                     : input.ConsumeRandomLengthString(16);
        // Either the test item's code or random text, so records for unknown items arrive as well.
        const std::string code = input.ConsumeBool() ? kItem : input.ConsumeRandomLengthString(8);
        control.sink()->OnRealData("rd", code, feed, "");
        break;
      }
      case Event::kRequestMessage: {
        const std::string screen = input.ConsumeRandomLengthString(4);
        control.sink()->OnTrMessage("tm", screen, "", "", input.ConsumeRandomLengthString(40));
        break;
      }
      case Event::kServerMessage:
        control.sink()->OnServerMessage("sm", input.ConsumeRandomLengthString(4),
                                        input.ConsumeRandomLengthString(40));
        break;
      case Event::kConnectStatus:
        control.sink()->OnConnectStatus("KEY", input.ConsumeIntegralInRange(-110, 5));
        break;
      case Event::kSeconds:
        // Advances the simulated clock by 1 to 120 seconds and lets the link check its waits
        // against the new time.
        loop.SetTime(loop.now() + input.ConsumeIntegralInRange(1, 120));
        link.CheckWaits();
        break;
    }
    // Posted work runs before the check, so the book is read after the event's effects.
    loop.RunPending();
    const ItemSlot& slot = engine.slot(0);
    // open_count must stay between 0 and kMaxOpenSets, whatever arrived.
    fuzz::Require(slot.book.open_count >= 0 && slot.book.open_count <= kMaxOpenSets,
                  "the book holds a count of sets that can exist");
  }
}

}  // namespace
}  // namespace trevik

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Local time is set to Seoul for the whole process, the zone in which kMorning is given.
  setenv("TZ", "Asia/Seoul", 1);
  tzset();
  // The process id in the folder name keeps parallel fuzzing processes apart, and any leftover
  // folder with the same name is removed first.
  trevik::g_root =
      std::filesystem::temp_directory_path() / ("trevik_fuzz_link_" + std::to_string(::getpid()));
  std::filesystem::remove_all(trevik::g_root);
  trevik::g_database = std::make_unique<trevik::CTradeDataBase>(trevik::g_root / "home",
                                                                trevik::g_root / "secret.key");
  // Without a home every input would fail, so a setup failure aborts.
  if (!trevik::MakeHome(trevik::g_root / "home", *trevik::g_database)) {
    std::abort();
  }
  // At exit the store is closed before its folder is removed, and removal errors are ignored.
  std::atexit([] {
    trevik::g_database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(trevik::g_root, ignored);
  });
  return 0;
}

// Each input runs from scratch, with only the store carried over between inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  trevik::Run(input);
  return 0;
}
