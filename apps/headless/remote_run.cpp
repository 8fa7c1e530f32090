/*
 * Runs the headless program against a separate brokerage server instead of the in-process
 * simulation. RunHeadlessOverServer reads the --broker address and token, opens a RemoteSession,
 * stores the run's choices, drives ServerRun until an end condition, then prints and optionally
 * writes the summary. ServerRun polls the server in short waits and, between them, performs due
 * operator actions, presses Start once the engine is ready, and ends the profit-reserve wait. All
 * times are read from the session loop's clock as civil seconds, the same form as --until and the
 * action file.
 */
#include "apps/headless/remote_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "alerts/alert_center.h"
#include "apps/headless/console_display.h"
#include "apps/headless/headless_run.h"
#include "apps/headless/run_summary.h"
#include "apps/session/remote_session.h"
#include "base/whole_file.h"
#include "engine/clock_text.h"
#include "sim/civil_time.h"
#include "sim/products.h"

namespace trevik {
namespace {

// How long one wait for the server lasts: the operator's actions and the end are checked at
// least this often.
constexpr int kPumpMs = 50;
// The longest wait for queued alerts at the end. Every path after the session opens, or fails to
// open, calls Finish with it.
constexpr std::chrono::milliseconds kAlertEndLimit{3000};

void Refuse(const std::string& text) {
  std::fprintf(stderr, "trevik-headless: %s\n", text.c_str());
}

// The program's clock as civil seconds (the form of --until and the actions' times).
std::int64_t CivilNow(const SimulatedLoop& loop) {
  char clock[kClockTextSize];
  FormatClockText(LocalTimeOf(loop.now()), clock);
  std::int64_t civil = 0;
  // The return value is ignored, so a clock text that does not parse yields 0.
  CivilSecondsOf(std::string_view(clock, 14), civil);
  return civil;
}

std::string ClockNow(const SimulatedLoop& loop) {
  char clock[kClockTextSize];
  FormatClockText(LocalTimeOf(loop.now()), clock);
  return std::string(clock, 14);
}

// The token of --broker-token: the file's first line.
bool ReadToken(const std::string& file, std::string& token, std::string& error) {
  std::string text;
  if (!ReadWholeFile(file, text)) {
    error = "--broker-token: the file " + file + " cannot be read";
    return false;
  }
  // Only the text before the first CR or LF counts. A file whose first line is empty is refused
  // even when later lines hold text.
  token = text.substr(0, text.find_first_of("\r\n"));
  if (token.empty()) {
    error = "--broker-token: the file " + file + " holds no token";
    return false;
  }
  return true;
}

class ServerRun {
 public:
  ServerRun(const HeadlessOptions& options, const ServerRunPlan& plan, RemoteSession& session,
            ConsoleDisplay& console)
      : options_(options), plan_(plan), session_(session), console_(console) {}

  void Run() {
    // Actions due at or before this second are dropped without a note, so a restart does not
    // repeat earlier actions.
    const std::int64_t start = CivilNow(session_.loop());
    while (next_action_ < plan_.actions.size() && plan_.actions[next_action_].due <= start) {
      ++next_action_;  // before the run's start: not repeated
    }
    session_.LogIn(plan_.login);
    // Each pass waits up to kPumpMs for the server, so actions and end conditions are checked at
    // that granularity rather than per simulated second.
    while (!EndNow(start)) {
      session_.Pump(kPumpMs);
      RunDueActions();
      if (options_.start_trading && !started_ &&
          session_.engine().control().load_phase == kLoadPhaseReady) {
        started_ = true;
        session_.Operate([](TradingEngine& engine) { engine.Start(); });
      }
      if (const std::int32_t ms = console_.TakeReserveRestart(); ms > 0) {
        // The wait is rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
        reserve_restart_at_ = session_.loop().now() + (ms + 999) / 1000;
      }
      // A value of 0 means no restart is pending.
      if (reserve_restart_at_ != 0 && session_.loop().now() >= reserve_restart_at_) {
        reserve_restart_at_ = 0;
        session_.Operate([](TradingEngine& engine) { engine.EndReserveWait(); });
      }
    }
  }

 private:
  bool EndNow(std::int64_t start) const {
    const std::int64_t now = CivilNow(session_.loop());
    // The default hour applies only when neither --duration nor --until is given. With no options
    // at all, the run ends once now - start reaches 3600. A tick file plays no part here.
    const std::int64_t limit =
        options_.duration_seconds != 0
            ? options_.duration_seconds
            : (plan_.until == 0 ? std::int64_t{kDefaultGeneratedSeconds} : 0);
    return HeadlessStopRequested() || session_.Finished() || console_.exit_when_flat() ||
           (plan_.until != 0 && now >= plan_.until) || (limit != 0 && now - start >= limit);
  }

  void RunDueActions() {
    const std::int64_t now = CivilNow(session_.loop());
    while (next_action_ < plan_.actions.size() && plan_.actions[next_action_].due <= now) {
      const OperatorActionKind kind = plan_.actions[next_action_].kind;
      ++next_action_;
      const RunControl& control = session_.engine().control();
      // Actions that fall due while the engine is stopping are consumed but not performed.
      if (!control.shut_down && !control.shutting_down) {
        session_.Operate([kind](TradingEngine& engine) { PerformOperatorAction(engine, kind); });
      }
    }
  }

  const HeadlessOptions& options_;
  // Held by reference, so the plan must outlive the run. It lives in the caller of
  // RunHeadlessOverServer.
  const ServerRunPlan& plan_;
  RemoteSession& session_;
  ConsoleDisplay& console_;
  std::size_t next_action_ = 0;
  bool started_ = false;
  std::int64_t reserve_restart_at_ = 0;
};

}  // namespace

int RunHeadlessOverServer(const HeadlessOptions& options, const ServerRunPlan& plan,
                          AlertCenter& alerts, ConsoleDisplay& console, DisplayPort& display) {
  RemoteSessionSetup setup;
  std::string error;
  if (!wire::ParseServerAddress(options.broker, setup.remote.address, error)) {
    Refuse("--broker: " + error);
    return kExitRefused;
  }
  if (!options.broker_token_file.empty() &&
      !ReadToken(options.broker_token_file, setup.remote.token, error)) {
    Refuse(error);
    return kExitRefused;
  }
  setup.remote.account = plan.login.account_number;
  setup.home = plan.home;
  for (const std::string_view code : DefaultSimItemCodes()) {
    setup.item_codes.emplace_back(code);
  }
  // The chosen item is added only when the simulated products know it and it is not already among
  // the default codes.
  if (FindSimProduct(plan.item_code) != nullptr &&
      std::find(setup.item_codes.begin(), setup.item_codes.end(), plan.item_code) ==
          setup.item_codes.end()) {
    setup.item_codes.push_back(plan.item_code);
  }
  setup.display = &display;
  setup.events = &alerts;
  setup.full_indicator_recompute = options.full_indicator_recompute;
  // Taken before the connection opens, so connection time counts in the summary's wall seconds.
  const auto wall_start = std::chrono::steady_clock::now();
  std::unique_ptr<RemoteSession> session = RemoteSession::Open(setup, error);
  if (session == nullptr) {
    Refuse(error);
    alerts.Finish(kAlertEndLimit);
    return kExitError;
  }
  std::printf("trevik-headless: 증권사 서버 %s에 접속합니다 (시장 시각 %s)\n",
              setup.remote.address.Text().c_str(), ClockNow(session->loop()).c_str());
  const RemoteSession* clock_source = session.get();
  // The alerts read the engine's clock through this pointer, which is why each later way out calls
  // Finish while the session still exists.
  alerts.SetClock([clock_source] { return std::string(clock_source->engine().clock_text()); });
  // Writes the chosen item and the --set values into the session's store before login, where the
  // engine loads them.
  if (!plan.store_choices(session->database(), error)) {
    Refuse(error);
    alerts.Finish(kAlertEndLimit);
    return kExitError;
  }
  if (options.adopt_brokerage_position) {
    session->engine().AdoptBrokeragePositionOnMismatch();
  }
  RunTotals totals;
  totals.start_clock = ClockNow(session->loop());
  totals.account = plan.login.account_number;
  totals.item_code = plan.item_code;
  ServerRun run(options, plan, *session, console);
  run.Run();
  // Read before Shutdown so that shutting down cannot change the outcome recorded for the run.
  const bool failed = session->EndedOnError();
  session->Shutdown();
  totals.end_clock = ClockNow(session->loop());
  totals.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const RunSummary summary =
      SummarizeRun(totals, session->engine(), session->database(), AuditFigures{});
  PrintSummary(summary, stdout);
  alerts.Finish(kAlertEndLimit);
  // A failed JSON write turns even a normal run into kExitError.
  if (!options.summary_json.empty() && !WriteSummaryJson(summary, options.summary_json, error)) {
    Refuse(error);
    return kExitError;
  }
  return failed ? kExitError : kExitNormal;
}

}  // namespace trevik
