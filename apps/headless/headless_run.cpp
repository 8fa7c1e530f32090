#include "apps/headless/headless_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alerts/alert_center.h"
#include "apps/headless/console_display.h"
#include "apps/headless/operator_actions.h"
#include "apps/headless/remote_run.h"
#include "apps/headless/run_summary.h"
#include "apps/session/book_audit.h"
#include "apps/session/simulated_session.h"
#include "base/home_folder.h"
#include "base/installation_settings.h"
#include "persistence/item_list.h"
#include "persistence/settings_catalogue.h"
#include "persistence/trade_database.h"
#include "sim/civil_time.h"
#include "sim/products.h"
#include "sim/sim_settings.h"
#include "sim/tick_file.h"

namespace trevik {
namespace {

volatile std::sig_atomic_t g_stop_requested = 0;

void Refuse(const std::string& text) {
  std::fprintf(stderr, "trevik-headless: %s\n", text.c_str());
}

// Everything the run needs that is read and checked before anything is written.
struct RunPlan {
  std::filesystem::path home;
  LoginValues login{};
  std::string item_code;
  int item_index = 0;  // in the item list
  std::vector<OperatorAction> actions;
  std::int64_t until = 0;  // civil seconds; 0: none
  TickFileSummary ticks;   // of the tick file, checked whole (trades 0: no file)
};

void CopyText(std::string_view text, char (&field)[19]) {
  const std::size_t n = std::min(text.size(), sizeof(field) - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The store of a home folder that already has one; null when there is none yet (so that
// reading never creates anything).
std::unique_ptr<CTradeDataBase> ExistingStore(const std::filesystem::path& home) {
  std::error_code code;
  if (!std::filesystem::exists(home / "DataBase", code)) {
    return nullptr;
  }
  auto database = std::make_unique<CTradeDataBase>(home);
  // An empty file is a store whose creation was cut short (the program was killed as it
  // began): nothing was stored in it yet.
  if (!std::filesystem::exists(database->CommonDatabasePath(), code) ||
      std::filesystem::file_size(database->CommonDatabasePath(), code) == 0) {
    return nullptr;
  }
  return database;
}

// The stored item list, or the built-in one when nothing is stored yet.
bool ReadItemList(CTradeDataBase* database, ItemList& list, int& current, std::string& error) {
  list = ItemList{};
  FillDefaultItems(list);
  current = 0;
  if (database == nullptr) {
    return true;
  }
  ItemList stored;
  const int loaded = database->LoadItems(stored);
  if (loaded < 0) {
    error = "the item list in " + database->CommonDatabasePath().string() + " cannot be read";
    return false;
  }
  if (stored.entries[0].code[0] != '\0') {
    list = stored;
    current = std::clamp(stored.current_index, 0, kShownItemCount - 1);
  }
  return true;
}

// The login of the chosen account: the stored one when it is the most recent, else the
// simulated brokerage's demo values for that account number.
void PlanLogin(const HeadlessOptions& options, CTradeDataBase* database, RunPlan& plan) {
  AccountRecord record;
  bool stored = false;
  int server_type = 1;
  if (database != nullptr && database->GetRecentServerType(server_type) == 1 &&
      database->GetRecentAccount(server_type, record) == 1 && !record.account_number.empty()) {
    stored = options.account.empty() || record.account_number == options.account;
  }
  LoginValues& login = plan.login;
  login = LoginValues{};
  if (stored) {
    CopyText(record.id.empty() ? std::string_view("demo") : std::string_view(record.id),
             login.user_id);
    CopyText(record.password, login.password);
    CopyText(record.cert_password, login.certificate_password);
    CopyText(record.account_number, login.account_number);
    CopyText(record.account_password.empty() ? std::string_view(kSimDemoPassword)
                                             : std::string_view(record.account_password),
             login.account_password);
    login.server_type = record.server_type;
  } else {
    CopyText("demo", login.user_id);
    CopyText(options.account.empty() ? std::string_view(kSimDemoAccount)
                                     : std::string_view(options.account),
             login.account_number);
    CopyText(kSimDemoPassword, login.account_password);
    login.server_type = 1;
  }
}

// Reads and checks everything; false (after one line on standard error) when the run cannot
// be made. Nothing is written here.
bool PlanRun(const HeadlessOptions& options, RunPlan& plan) {
  const std::string root = ResolveHomeFolder(options.home, ReadHomeEnvironment());
  if (root.empty()) {
    Refuse("no home folder (use --home DIR or TREVIK_HOME)");
    return false;
  }
  plan.home = root;
  std::error_code code;
  if (std::filesystem::exists(plan.home, code) &&
      (!std::filesystem::is_directory(plan.home, code) ||
       ::access(plan.home.c_str(), R_OK | W_OK | X_OK) != 0)) {
    Refuse("the home folder " + root + " cannot be read and written");
    return false;
  }
  std::string error;
  if (!options.actions.empty() && !ReadOperatorActions(options.actions, plan.actions, error)) {
    Refuse(error);
    return false;
  }
  if (!options.until.empty() && !CivilSecondsOf(options.until, plan.until)) {
    Refuse("--until is not a time: " + options.until);
    return false;
  }
  SimOptions sim_check;
  if (!ReadSimConf(plan.home, sim_check, error)) {
    Refuse(error);
    return false;
  }

  const std::unique_ptr<CTradeDataBase> database = ExistingStore(plan.home);
  ItemList list;
  int current = 0;
  if (!ReadItemList(database.get(), list, current, error)) {
    Refuse(error);
    return false;
  }
  plan.item_index = current;
  if (!options.item.empty()) {
    plan.item_index = -1;
    for (int i = 0; i < kShownItemCount; ++i) {
      if (options.item == list.entries[i].code) {
        plan.item_index = i;
        break;
      }
    }
    if (plan.item_index < 0) {
      Refuse("the item " + options.item + " is not in the item list");
      return false;
    }
  }
  plan.item_code = list.entries[plan.item_index].code;
  const SimProduct* product = FindSimProduct(plan.item_code);
  if (product == nullptr) {
    Refuse("the simulated brokerage does not trade the item " + plan.item_code);
    return false;
  }
  if (!options.ticks.empty()) {
    if (!ScanTickFile(options.ticks, product->tick_size, plan.ticks, error)) {
      Refuse("tick file " + options.ticks + ": " + error);
      return false;
    }
  }
  PlanLogin(options, database.get(), plan);
  return true;
}

// Writes the chosen item and the --set values into the store, where the engine loads them.
bool StoreChoices(const HeadlessOptions& options, const RunPlan& plan, CTradeDataBase& database,
                  std::string& error) {
  ItemList list;
  if (LoadItemList(database, list) < 0 || database.SetCurrentItem(plan.item_index) != 1) {
    error = "the item list cannot be written";
    return false;
  }
  if (options.settings.empty()) {
    return true;
  }
  if (database.OpenAccount(plan.login.account_number) != 1) {
    error =
        "the settings of account " + std::string(plan.login.account_number) + " cannot be opened";
    return false;
  }
  for (const auto& [name, value] : options.settings) {
    std::int32_t stored = 0;
    const SettingKey* key = FindSettingKey(name);
    if (key == nullptr || database.GetSetting(name, key->default_value, stored) != 1 ||
        database.UpdateSetting(name, value) != 1) {
      error = "the setting " + name + " cannot be written";
      return false;
    }
  }
  return true;
}

SimOptions SimOptionsFor(const HeadlessOptions& options, const RunPlan& plan) {
  SimOptions sim;
  sim.home = plan.home;
  sim.seed = options.seed;
  for (std::string_view code : DefaultSimItemCodes()) {
    sim.item_codes.emplace_back(code);
  }
  if (std::find(sim.item_codes.begin(), sim.item_codes.end(), plan.item_code) ==
      sim.item_codes.end()) {
    sim.item_codes.push_back(plan.item_code);
  }
  sim.tick_file = options.ticks;
  sim.tick_file_checked = plan.ticks;  // the brokerage need not read the whole file again
  sim.replay_item = plan.item_code;
  sim.live_from = options.live_from;
  sim.account = plan.login.account_number;
  sim.account_password = plan.login.account_password;
  sim.settings = options.sim_settings;
  return sim;
}

// How long the program's end waits for the alerts still queued (the last one included).
constexpr std::chrono::milliseconds kAlertEndLimit{3000};

// The alert settings of the home folder's trevik.conf and the environment, with the webhook of
// the command line over them. Notes go to standard error, never an address's secret part.
AlertCenter::Setup AlertSetupFor(const HeadlessOptions& options,
                                 const std::filesystem::path& home) {
  const InstallationSettings installation = InstallationSettings::Read(home);
  std::string notice = installation.notice();
  AlertCenter::Setup setup;
  setup.settings = ReadAlertSettings(installation, notice);
  if (!options.alert_webhook.empty()) {
    setup.settings.webhook_url = options.alert_webhook;
  }
  if (!notice.empty()) {
    Refuse(notice);
  }
  setup.program = "trevik-headless";
  setup.notes = [](std::string_view line) {
    std::fprintf(stderr, "trevik-headless: %.*s\n", static_cast<int>(line.size()), line.data());
  };
  return setup;
}

// Ends the alerts on every way out of the run: the last alert is tried within the limit.
class AlertsEnd {
 public:
  explicit AlertsEnd(AlertCenter& alerts) : alerts_(alerts) {}
  ~AlertsEnd() { alerts_.Finish(kAlertEndLimit); }
  AlertsEnd(const AlertsEnd&) = delete;
  AlertsEnd& operator=(const AlertsEnd&) = delete;

 private:
  AlertCenter& alerts_;
};

// The faults of the run: the switches asked for and a campaign drawn over the run's span,
// clear of its first minute (the start-up) and of its last ten (their notices settle).
std::vector<SimFaultSwitch> FaultsOfRun(const HeadlessOptions& options, const RunPlan& plan,
                                        std::int64_t start) {
  std::vector<SimFaultSwitch> faults = options.faults;
  std::int64_t stop = start + kDefaultGeneratedSeconds;
  if (plan.until != 0) {
    stop = plan.until;
  } else if (options.duration_seconds != 0) {
    stop = start + options.duration_seconds;
  } else if (plan.ticks.trades != 0) {
    stop = plan.ticks.last_time;
  }
  std::int64_t begin = start + 60;
  std::int64_t end = stop - 600;
  if (end - begin < 60) {
    begin = start;
    end = stop;
  }
  const std::vector<SimFaultSwitch> drawn = DrawSimFaults(options.random_faults, begin, end);
  faults.insert(faults.end(), drawn.begin(), drawn.end());
  return faults;
}

// Why the loop stopped.
enum class RunEnd { kRunning, kSignal, kFinished, kUntil, kDuration, kTicksUsed };

class HeadlessRun {
 public:
  HeadlessRun(const HeadlessOptions& options, RunPlan plan, SimulatedSession& session,
              ConsoleDisplay& display, BookAudit& audit)
      : options_(options),
        plan_(std::move(plan)),
        session_(session),
        display_(display),
        audit_(audit) {}

  RunEnd Run() {
    SkipActionsBeforeTheStart();
    session_.LogIn(plan_.login);
    const auto wall_start = std::chrono::steady_clock::now();
    std::int64_t seconds = 0;
    for (;;) {
      const RunEnd end = EndNow(seconds);
      if (end != RunEnd::kRunning) {
        return end;
      }
      session_.StepSecond();
      audit_.AfterSecond();
      ++seconds;
      RunDueActions();
      PressStartWhenReady();
      RestartAfterReserveWait();
      if (options_.realtime) {
        std::this_thread::sleep_until(wall_start + std::chrono::seconds(seconds));
      }
    }
  }

 private:
  RunEnd EndNow(std::int64_t seconds) const {
    if (g_stop_requested != 0) {
      return RunEnd::kSignal;
    }
    if (session_.Finished() || display_.exit_when_flat()) {
      return RunEnd::kFinished;
    }
    if (plan_.until != 0 && session_.sim().Now() >= plan_.until) {
      return RunEnd::kUntil;
    }
    const std::int64_t limit =
        options_.duration_seconds != 0
            ? options_.duration_seconds
            : (options_.ticks.empty() && plan_.until == 0 ? kDefaultGeneratedSeconds : 0);
    if (limit != 0 && seconds >= limit) {
      return RunEnd::kDuration;
    }
    if (!options_.ticks.empty() && session_.sim().AtEnd()) {
      return RunEnd::kTicksUsed;
    }
    return RunEnd::kRunning;
  }

  // A run that goes on from a saved market (a restart) does not repeat what the operator did
  // before it: actions older than the run's first second are left out, and said so.
  void SkipActionsBeforeTheStart() {
    const std::int64_t first_second = session_.sim().Now() + 1;
    while (next_action_ < plan_.actions.size() && plan_.actions[next_action_].due < first_second) {
      const OperatorAction& action = plan_.actions[next_action_];
      std::fprintf(stderr,
                   "trevik-headless: line %d (%s at %s) lies before the run's start %s: skipped\n",
                   action.line, std::string(OperatorActionName(action.kind)).c_str(),
                   CivilText(action.due).c_str(), CivilText(first_second).c_str());
      ++next_action_;
    }
  }

  // Each action runs at the first simulated second at or after its time.
  void RunDueActions() {
    const std::int64_t now = session_.sim().Now();
    while (next_action_ < plan_.actions.size() && plan_.actions[next_action_].due <= now) {
      const OperatorActionKind kind = plan_.actions[next_action_].kind;
      ++next_action_;
      const RunControl& control = session_.engine().control();
      if (control.shut_down || control.shutting_down) {
        continue;  // a stopped engine takes no more commands
      }
      session_.Operate([kind](TradingEngine& engine) { PerformOperatorAction(engine, kind); });
    }
  }

  void PressStartWhenReady() {
    if (options_.start_trading && !started_ &&
        session_.engine().control().load_phase == kLoadPhaseReady) {
      started_ = true;
      session_.Operate([](TradingEngine& engine) { engine.Start(); });
    }
  }

  // The window's timer 2930: the profit-reserve wait ends after its time.
  void RestartAfterReserveWait() {
    if (const std::int32_t ms = display_.TakeReserveRestart(); ms > 0) {
      reserve_restart_at_ = session_.loop().now() + (ms + 999) / 1000;
    }
    if (reserve_restart_at_ != 0 && session_.loop().now() >= reserve_restart_at_) {
      reserve_restart_at_ = 0;
      session_.Operate([](TradingEngine& engine) { engine.EndReserveWait(); });
    }
  }

  const HeadlessOptions& options_;
  RunPlan plan_;
  SimulatedSession& session_;
  ConsoleDisplay& display_;
  BookAudit& audit_;
  std::size_t next_action_ = 0;
  bool started_ = false;
  std::int64_t reserve_restart_at_ = 0;
};

}  // namespace

void RequestHeadlessStop() {
  g_stop_requested = 1;
}

bool HeadlessStopRequested() {
  return g_stop_requested != 0;
}

int RunHeadless(const HeadlessOptions& options) {
  RunPlan plan;
  if (!PlanRun(options, plan)) {
    return kExitRefused;
  }
  std::string error;
  if (!CreateHomeFolders(HomeFoldersOf(plan.home.string()), error)) {
    Refuse(error);
    return kExitRefused;
  }
  const auto wall_start = std::chrono::steady_clock::now();
  AlertCenter alerts(AlertSetupFor(options, plan.home));
  if (alerts.active()) {
    std::fprintf(stderr, "trevik-headless: %s\n", alerts.Describe().c_str());
  }
  ConsoleDisplay display;
  AlertingDisplay alerting_display(display, alerts);
  if (!options.broker.empty()) {
    ServerRunPlan server_plan{plan.home,
                              plan.login,
                              plan.item_code,
                              plan.actions,
                              plan.until,
                              [&options, &plan](CTradeDataBase& database, std::string& why) {
                                return StoreChoices(options, plan, database, why);
                              }};
    return RunHeadlessOverServer(options, server_plan, alerts, display, alerting_display);
  }
  SimulatedSessionSetup setup;
  setup.sim = SimOptionsFor(options, plan);
  setup.display = &alerting_display;
  setup.events = &alerts;
  setup.full_indicator_recompute = options.full_indicator_recompute;
  BookAudit audit(stdout);
  setup.order_observer = &audit;
  std::unique_ptr<SimulatedSession> session = SimulatedSession::Open(setup, error);
  // Ended before the session goes, which the alerts' clock reads.
  const AlertsEnd alerts_end(alerts);
  if (session == nullptr) {
    Refuse("the simulated brokerage cannot start: " + error);
    return kExitError;
  }
  const SimulatedSession* clock_source = session.get();
  alerts.SetClock([clock_source] { return std::string(clock_source->engine().clock_text()); });
  if (!StoreChoices(options, plan, session->database(), error)) {
    Refuse(error);
    return kExitError;
  }
  if (options.adopt_brokerage_position) {
    session->engine().AdoptBrokeragePositionOnMismatch();
  }
  audit.Attach(*session);
  session->sim().ScheduleFaults(FaultsOfRun(options, plan, session->sim().Now()));
  const std::string item_code = plan.item_code;
  RunTotals totals;
  totals.start_clock = session->sim().ClockText();
  totals.account = plan.login.account_number;
  HeadlessRun run(options, std::move(plan), *session, display, audit);
  run.Run();
  audit.Finish();
  const bool failed = session->EndedOnError();
  session->Shutdown();

  totals.end_clock = session->sim().ClockText();
  totals.ticks = session->sim().TradesSent();
  totals.item_code = item_code;
  totals.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const RunSummary summary =
      SummarizeRun(totals, session->engine(), session->sim(), session->database(), audit.figures());
  PrintSummary(summary, stdout);
  if (!options.summary_json.empty() && !WriteSummaryJson(summary, options.summary_json, error)) {
    Refuse(error);
    return kExitError;
  }
  return failed ? kExitError : kExitNormal;
}

}  // namespace trevik
