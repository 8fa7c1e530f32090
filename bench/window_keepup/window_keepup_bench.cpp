// The real main window in a busy market: the simulated brokerage replays 500 trades a second
// of the traded item for ten simulated minutes while the engine trades, and the window shows
// it with its real panels. The market is moved on every 200 ms of simulated time, as the
// program's pace timer does, so one move raises 100 trades in one event.
//
// Reported (counters):
//   longest_event_ms  the longest time one event held the Qt event loop (goal: at most 50 ms)
//   longest_event_cpu_ms  the most processor time one event took (the same, on a machine
//                     that is not shared)
//   events_over_50ms  how many events held it longer than 50 ms
//   rss_start_mb      resident memory once the history is loaded and trading has started
//   rss_end_mb        resident memory after the ten minutes (goal: flat)
//   ticks             trades of the traded item replayed while measured
//
// Arguments: wall milliseconds per 200 ms of simulated time (200: real time; 50: four times
// as fast, which keeps every event the same size), and what is on screen (0: the trades tab,
// 1: the chart tab, 2: the chart tab and the chart's own window). Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
//
// To find what holds the loop: TREVIK_KEEPUP_PROFILE=1 prints, per kind of event, the longest
// wall and processor time; TREVIK_KEEPUP_WATCHDOG_MS=N prints where an event is when it passes
// N ms of processor time.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "engine/trading_engine.h"
#include "support/live_window.h"
#include "ui/chart/live_chart.h"
#include "ui/common/prompter.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/sounds.h"

namespace trevik {
namespace {

constexpr int kTicksPerSecond = 500;
constexpr int kMeasuredSeconds = 600;
// Seconds of trades before the measured ten minutes: the log-in and the chart history.
constexpr int kLeadSeconds = 180;
constexpr std::int64_t kStepMs = 200;
constexpr double kBlockGoalMs = 50.0;

// The processor time this thread has used. On a busy machine an event can hold the loop far
// longer than the work it does; both are reported.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// With TREVIK_KEEPUP_WATCHDOG_MS=N, an event that uses more than N ms of processor time writes
// where it is at that moment (a stack of addresses, for addr2line) to the standard error: what
// inside the event the time goes to.
class CpuWatchdog {
 public:
  bool Start(int milliseconds) {
    // The first backtrace loads the unwinder; a signal handler must not be the one to do it.
    void* warm_up[4];
    backtrace(warm_up, 4);
    struct sigaction action {};
    action.sa_handler = [](int) {
      void* frames[64];
      const int count = backtrace(frames, 64);
      static const char kHeading[] = "---- an event passed the watchdog's processor time:\n";
      [[maybe_unused]] const ssize_t written = write(2, kHeading, sizeof kHeading - 1);
      backtrace_symbols_fd(frames, count, 2);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGPROF, &action, nullptr) != 0) {
      return false;
    }
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer_) != 0) {
      return false;
    }
    limit_.it_value.tv_sec = milliseconds / 1000;
    limit_.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    running_ = true;
    return true;
  }
  void Arm() {
    if (running_) {
      timer_settime(timer_, 0, &limit_, nullptr);
    }
  }
  void Disarm() {
    if (running_) {
      const itimerspec off{};
      timer_settime(timer_, 0, &off, nullptr);
    }
  }

 private:
  timer_t timer_{};
  itimerspec limit_{};
  bool running_ = false;
};

// Times every event the event loop hands out (not the events sent while one is handled), and,
// for finding what holds the loop, the longest time of each kind of event at every depth:
// receiver class and name and event type, so a paint sent inside a window's update request is
// told apart from the update request itself.
class TimedApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    const int depth = depth_;
    const int type = static_cast<int>(event->type());
    // Read before the event is handled: a deferred delete ends the receiver.
    const std::string what = measuring_ ? EventName(receiver, type) : std::string();
    ++depth_;
    if (depth == 0 && measuring_) {
      watchdog_.Arm();
    }
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = ThreadCpuMs();
    const bool handled = QApplication::notify(receiver, event);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu_ms = ThreadCpuMs() - cpu_start;
    --depth_;
    if (depth == 0) {
      watchdog_.Disarm();
    }
    if (measuring_) {
      KindStats& kind = kinds_[std::to_string(depth) + " " + what];
      ++kind.count;
      kind.longest_ms = std::max(kind.longest_ms, ms);
      kind.longest_cpu_ms = std::max(kind.longest_cpu_ms, cpu_ms);
      kind.total_cpu_ms += cpu_ms;
      if (depth == 0) {
        longest_cpu_ms_ = std::max(longest_cpu_ms_, cpu_ms);
        if (ms > kBlockGoalMs) {
          ++over_goal_;
          ++kind.over_goal;
        }
        if (ms > longest_ms_) {
          longest_ms_ = ms;
          longest_what_ = what;
        }
      }
    }
    return handled;
  }

  CpuWatchdog& watchdog() { return watchdog_; }

  void StartMeasuring() {
    longest_ms_ = 0.0;
    longest_cpu_ms_ = 0.0;
    over_goal_ = 0;
    longest_what_.clear();
    kinds_.clear();
    measuring_ = true;
  }
  void StopMeasuring() { measuring_ = false; }
  double longest_ms() const { return longest_ms_; }
  double longest_cpu_ms() const { return longest_cpu_ms_; }
  int over_goal() const { return over_goal_; }
  const std::string& longest_what() const { return longest_what_; }

  // The kinds of event with the most processor time in one event, most first.
  void PrintCostliest(std::FILE* out, std::size_t count) const {
    std::vector<std::pair<std::string, KindStats>> sorted(kinds_.begin(), kinds_.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      return a.second.longest_cpu_ms > b.second.longest_cpu_ms;
    });
    std::fprintf(out, "%-70s %8s %9s %9s %10s %5s\n", "depth receiver event", "count", "max_ms",
                 "max_cpu", "total_cpu", ">50");
    for (std::size_t i = 0; i < sorted.size() && i < count; ++i) {
      const KindStats& kind = sorted[i].second;
      std::fprintf(out, "%-70s %8lld %9.1f %9.1f %10.0f %5d\n", sorted[i].first.c_str(),
                   static_cast<long long>(kind.count), kind.longest_ms, kind.longest_cpu_ms,
                   kind.total_cpu_ms, kind.over_goal);
    }
  }

 private:
  struct KindStats {
    std::int64_t count = 0;
    double longest_ms = 0.0;
    double longest_cpu_ms = 0.0;
    double total_cpu_ms = 0.0;
    int over_goal = 0;
  };

  static std::string EventName(QObject* receiver, int type) {
    std::string name = receiver->metaObject()->className();
    const QString object = receiver->objectName();
    if (!object.isEmpty()) {
      name += "(" + object.toStdString() + ")";
    }
    return name + " event " + std::to_string(type);
  }

  CpuWatchdog watchdog_;
  int depth_ = 0;
  bool measuring_ = false;
  double longest_ms_ = 0.0;
  double longest_cpu_ms_ = 0.0;
  int over_goal_ = 0;
  std::string longest_what_;
  std::map<std::string, KindStats> kinds_;
};

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
  }
  return 0.0;
}

// A random walk on the 0.25 grid, kTicksPerSecond trades in each second from 09:00:00.
void WriteTickFile(const std::filesystem::path& file, int seconds) {
  std::ofstream out(file);
  std::uint64_t state = 20201201;
  std::int64_t quarters = 12000 * 4;
  for (int second = 0; second < seconds; ++second) {
    const int at = 9 * 3600 + second;
    char time[16];
    std::snprintf(time, sizeof time, "20201201%02d%02d%02d", at / 3600, at / 60 % 60, at % 60);
    for (int i = 0; i < kTicksPerSecond; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      const int draw = static_cast<int>((state >> 33) % 5);  // -2 .. +2 quarters
      quarters += draw - 2;
      char line[48];
      std::snprintf(line, sizeof line, "%s,%lld.%02lld\n", time,
                    static_cast<long long>(quarters / 4),
                    static_cast<long long>(quarters % 4 * 25));
      out << line;
    }
  }
}

class QuietPrompter final : public Prompter {
 public:
  QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons) override {
    std::fprintf(stderr, "question: %s\n", text.toStdString().c_str());
    return QMessageBox::No;
  }
  void Inform(const QString& text) override {
    std::fprintf(stderr, "notice: %s\n", text.toStdString().c_str());
  }
};

class NoSounds final : public SoundSink {
 public:
  void Play(int) override {}
};

// The live window over a market whose time the benchmark moves.
class KeepUpRun {
 public:
  explicit KeepUpRun(const std::filesystem::path& home)
      : ticks_(home / "ticks.csv"), live_(home, prompter_, sounds_) {}

  bool Open(std::string& error) {
    WriteTickFile(ticks_, kLeadSeconds + kMeasuredSeconds + 5);
    return live_.Open(ticks_, error) && live_.LogInDemoAccount(error);
  }

  // Moves simulated time on until the history is loaded, then starts trading.
  bool Load(std::string& error) {
    TradingEngine& engine = live_.engine();
    for (int i = 0; i < kLeadSeconds * 5; ++i) {
      live_.MoveMarket(kStepMs);
      // The request thread answers in wall time: let it before the market moves on.
      HandleEventsFor(10);
      if (engine.control().load_phase == kLoadPhaseReady &&
          engine.slot(0).chart.trend_chart_state == TrendChartState::kReady) {
        auto* start = live_.window().findChild<QPushButton*>(QStringLiteral("1177"));
        if (start == nullptr || !start->isEnabled()) {
          continue;
        }
        start->click();
        return true;
      }
    }
    error = "the history did not load within the lead time";
    return false;
  }

  // Shows a tab of the main window (0 trades, 3 chart).
  void ShowTab(int index) { live_.window().tabs()->setCurrentIndex(index); }
  void OpenChartWindow() { live_.window().live_chart()->OpenWindow(); }

  // Drives `seconds` of simulated time, one step every `wall_ms_per_step` wall milliseconds.
  void Drive(int seconds, int wall_ms_per_step) {
    QEventLoop run;
    QTimer pace;
    pace.setObjectName(QStringLiteral("keepup_step"));
    pace.setTimerType(Qt::PreciseTimer);
    const int steps = seconds * static_cast<int>(1000 / kStepMs);
    int done = 0;
    QObject::connect(&pace, &QTimer::timeout, &run, [&] {
      live_.MoveMarket(kStepMs);
      if (++done >= steps) {
        run.quit();
      }
    });
    pace.start(wall_ms_per_step);
    run.exec();
  }

 private:
  static void HandleEventsFor(int wall_ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < wall_ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(1);
    }
  }

  std::filesystem::path ticks_;
  QuietPrompter prompter_;
  NoSounds sounds_;
  test_support::LiveWindow live_;
};

void WindowKeepsUp(benchmark::State& state) {
  auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
  char pattern[] = "/tmp/trevik-keepup-XXXXXX";
  const char* folder = mkdtemp(pattern);
  if (folder == nullptr) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  const std::filesystem::path home(folder);
  {
    KeepUpRun run(home);
    std::string error;
    if (!run.Open(error) || !run.Load(error)) {
      state.SkipWithError(error.c_str());
    } else {
      run.ShowTab(state.range(1) >= 1 ? 3 : 0);
      if (state.range(1) == 2) {
        run.OpenChartWindow();
      }
      run.Drive(2, static_cast<int>(state.range(0)));
      const double rss_start = ResidentMegabytes();
      for (auto _ : state) {
        app->StartMeasuring();
        run.Drive(kMeasuredSeconds, static_cast<int>(state.range(0)));
        app->StopMeasuring();
      }
      state.counters["longest_event_ms"] = app->longest_ms();
      state.counters["longest_event_cpu_ms"] = app->longest_cpu_ms();
      state.counters["events_over_50ms"] = app->over_goal();
      state.counters["rss_start_mb"] = rss_start;
      state.counters["rss_end_mb"] = ResidentMegabytes();
      state.counters["ticks"] = static_cast<double>(kTicksPerSecond) * kMeasuredSeconds;
      std::fprintf(stderr, "longest event: %s\n", app->longest_what().c_str());
      if (std::getenv("TREVIK_KEEPUP_PROFILE") != nullptr) {
        app->PrintCostliest(stderr, 25);
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

// Real time takes ten minutes a run; four times as fast keeps each event the same size.
BENCHMARK(WindowKeepsUp)
    ->ArgNames({"wall_ms_per_step", "chart_shown"})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({50, 2})
    ->Args({200, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace trevik

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  trevik::TimedApplication application(argc, argv);
  if (const char* watchdog = std::getenv("TREVIK_KEEPUP_WATCHDOG_MS")) {
    if (!application.watchdog().Start(std::atoi(watchdog))) {
      std::perror("watchdog");
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
