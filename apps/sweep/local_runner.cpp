/*
 * Runs sweep runs as child processes, at most `jobs` at once, in the order given. A loop starts
 * runs up to the limit, then waits for any child to end and records its exit code through
 * WriteRunResult. Each record updates the progress, which ProgressShow draws on the screen and
 * appends to the log. SIGINT and SIGTERM only set a flag; the loop then sends SIGTERM to the
 * running children, starts nothing more, and records each child that ends as exit 130.
 */
#include "apps/sweep/local_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <string>

#include "apps/sweep/run_execution.h"
#include "apps/sweep/sweep_progress.h"

namespace trevik {

namespace {

// Set by the signal handler and read by the loop; sig_atomic_t keeps the handler's write well
// defined.
volatile std::sig_atomic_t stop_requested = 0;

void OnStop(int /*signal*/) {
  stop_requested = 1;
}

constexpr int kInterruptedExit = 130;
constexpr std::size_t kBarWidth = 30;

class ProgressShow {
 public:
  // Progress is redrawn in place only when the screen is a terminal; the log is opened for
  // appending.
  ProgressShow(std::FILE* screen, const std::filesystem::path& log)
      : screen_(screen), terminal_(::isatty(::fileno(screen)) == 1), log_(log, std::ios::app) {}

  void Show(const SweepProgress& progress) {
    const std::string line = ProgressLine(progress);
    log_ << line << '\n';
    log_.flush();
    if (terminal_) {
      // The \r returns to the line start, and \033[K clears what a longer earlier bar left behind.
      std::fprintf(screen_, "\r%s\033[K", ProgressBar(progress, kBarWidth).c_str());
    } else {
      std::fprintf(screen_, "%s\n", line.c_str());
    }
    std::fflush(screen_);
  }

  void Note(const std::string& text) {
    log_ << text << '\n';
    log_.flush();
    // On a terminal the bar is cleared first so the note stands on its own line; the next Show
    // redraws the bar.
    std::fprintf(screen_, "%s%s\n", terminal_ ? "\r\033[K" : "", text.c_str());
  }

  void End() {
    if (terminal_) {
      std::fprintf(screen_, "\n");
    }
  }

 private:
  std::FILE* screen_;
  bool terminal_;
  std::ofstream log_;
};

}  // namespace

LocalRunSummary RunLocally(const SweepPlan& plan, const std::vector<std::size_t>& runs,
                           unsigned jobs, std::FILE* screen, const std::filesystem::path& log) {
  stop_requested = 0;
  // sa_flags stays zero, so without SA_RESTART a signal interrupts waitpid with EINTR and the loop
  // rechecks the flag.
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  struct sigaction old_int {};
  struct sigaction old_term {};
  ::sigaction(SIGINT, &action, &old_int);
  ::sigaction(SIGTERM, &action, &old_term);

  LocalRunSummary summary;
  ProgressShow show(screen, log);
  const auto started = std::chrono::steady_clock::now();
  SweepProgress progress{0, runs.size(), 0, 0.0};
  std::map<pid_t, std::size_t> running;  // pid -> index into plan.runs
  std::size_t next = 0;
  show.Show(progress);
  const auto record = [&](std::size_t run_index, int exit_code) {
    std::string error;
    if (!WriteRunResult(plan.runs[run_index], exit_code, error)) {
      show.Note("trevik-sweep: " + error);
    }
    ++progress.done;
    if (exit_code != 0) {
      ++progress.failed;
      show.Note("run " + plan.runs[run_index].folder + " failed with exit " +
                std::to_string(exit_code));
    }
    progress.elapsed_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    show.Show(progress);
  };
  while (next < runs.size() || !running.empty()) {
    // No run is started once the stop flag is set.
    while (stop_requested == 0 && next < runs.size() && running.size() < jobs) {
      const std::size_t run_index = runs[next++];
      std::string error;
      pid_t pid = 0;
      if (PrepareRunFolder(plan, plan.runs[run_index], error)) {
        pid = StartRun(plan, plan.runs[run_index], error);
      }
      if (pid > 0) {
        running[pid] = run_index;
      } else {
        show.Note("trevik-sweep: " + error);
        // A run that could not be prepared or started is recorded at once as done and failed with
        // exit 127, so it is never waited for.
        record(run_index, 127);
      }
    }
    if (stop_requested != 0) {
      for (const auto& [pid, run_index] : running) {
        ::kill(pid, SIGTERM);
      }
      // Moving next to the end lets the outer loop finish once the running children have been
      // reaped.
      next = runs.size();
      summary.interrupted = true;
    }
    if (running.empty()) {
      // With no child running, the loop condition ends the loop when nothing is left to start.
      continue;
    }
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, 0);
    if (ended < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;  // no children left: nothing more will end
    }
    const auto it = running.find(ended);
    // A pid that is not in the map is ignored.
    if (it == running.end()) {
      continue;
    }
    const std::size_t run_index = it->second;
    running.erase(it);
    // After a stop, each child that ends is recorded as 130, whatever its real status.
    record(run_index, stop_requested != 0 ? kInterruptedExit : ExitCodeOf(status));
  }
  show.End();
  summary.failed = progress.failed;
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGTERM, &old_term, nullptr);
  return summary;
}

}  // namespace trevik
