/*
 * Runs one planned run as a child process and reads its recorded outcome back. RunNow wipes the
 * run folder, builds its home, spawns the headless program with output going to run.log, waits for
 * it, and writes result.txt through a temporary file and a rename. ReadRunResult later parses
 * result.txt. After a zero exit it reads summary.json for the account and the start and end
 * clocks, then loads that account's closed trades from the home's store and keeps only those
 * closed within the run's clocks.
 */
#include "apps/sweep/run_execution.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "apps/report/report_files.h"
#include "apps/report/trade_reader.h"
#include "apps/sweep/whole_number.h"
#include "base/text_lines.h"
#include "base/whole_file.h"

extern char** environ;

namespace trevik {

namespace {

namespace fs = std::filesystem;

// The last `count` lines of the text.
std::string LastLines(const std::string& text, std::size_t count) {
  std::size_t at = text.size();
  // A final newline does not count as an empty last line, so "a\nb\n" holds two lines, not three.
  if (at > 0 && text[at - 1] == '\n') {
    --at;
  }
  std::size_t lines = 0;
  // Walks back one newline per line. For "a\nb\nc\n" and count 2, it finds the newline at 3 and
  // then the one at 1, and returns "b\nc\n". With fewer lines than count, rfind reaches npos and
  // the whole text comes back.
  while (at > 0 && lines < count) {
    const std::size_t newline = text.rfind('\n', at - 1);
    ++lines;
    if (newline == std::string::npos) {
      return text;
    }
    if (lines == count) {
      return text.substr(newline + 1);
    }
    at = newline;
  }
  // Reached only when the loop runs out before finding count lines, as with empty text, which
  // gives an empty result.
  return text.substr(at == 0 ? 0 : at + 1);
}

}  // namespace

bool PrepareRunFolder(const SweepPlan& plan, const PlannedRun& run, std::string& error) {
  std::error_code failure;
  const fs::path folder(run.folder);
  fs::remove_all(folder, failure);
  fs::create_directories(folder, failure);
  if (failure) {
    error = "cannot make the run folder " + run.folder + ": " + failure.message();
    return false;
  }
  // Without a base home the run gets an empty home. Otherwise the base is copied recursively, with
  // symbolic links copied as links instead of followed.
  if (plan.base_home.empty()) {
    fs::create_directories(folder / "home", failure);
  } else {
    fs::copy(plan.base_home, folder / "home",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
  }
  if (failure) {
    error = "cannot make the run's home in " + run.folder + ": " + failure.message();
    return false;
  }
  return true;
}

pid_t StartRun(const SweepPlan& plan, const PlannedRun& run, std::string& error) {
  const std::string log = (fs::path(run.folder) / kRunLogFile).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads from /dev/null. Standard output opens the log, truncating any earlier
  // run's log, and standard error is a duplicate of it, so both streams interleave in run.log.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGPIPE);
  // The child starts with no blocked signals and with default actions for SIGINT, SIGTERM and
  // SIGPIPE, whatever the sweep set up for itself.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &stop_signals);
  // Its own process group: a Ctrl-C at the terminal reaches the sweep, which decides.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // argv[0] is the program path. The pointers refer to strings in plan and run, which outlive the
  // posix_spawn call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(plan.headless.c_str()));
  for (const std::string& argument : run.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failure =
      posix_spawn(&pid, plan.headless.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number instead of setting errno, so strerror is given that
  // value.
  if (failure != 0) {
    error = "cannot start " + plan.headless + ": " + std::strerror(failure);
    return 0;
  }
  return pid;
}

// A normal exit gives its status, and a program killed by SIGKILL (9) gives 137. Any other status,
// such as a stopped child, gives -1.
int ExitCodeOf(int wait_status) {
  if (WIFEXITED(wait_status)) {
    return WEXITSTATUS(wait_status);
  }
  return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : -1;
}

bool WriteRunResult(const PlannedRun& run, int exit_code, std::string& error) {
  // The first line is "exit N". A nonzero code appends up to kFailureLogLines lines from the end
  // of run.log.
  std::string text = "exit " + std::to_string(exit_code) + "\n";
  if (exit_code != 0) {
    std::string log;
    ReadWholeFile(fs::path(run.folder) / kRunLogFile, log);
    text += LastLines(log, kFailureLogLines);
  }
  // Written aside and renamed: a reader sees the whole result or none.
  const fs::path file = fs::path(run.folder) / kRunResultFile;
  const fs::path part = fs::path(run.folder) / (std::string(kRunResultFile) + ".part");
  if (!WriteTextFile(part, text, error)) {
    return false;
  }
  std::error_code failure;
  fs::rename(part, file, failure);
  if (failure) {
    error = "cannot write " + file.string() + ": " + failure.message();
    return false;
  }
  return true;
}

int RunNow(const SweepPlan& plan, const PlannedRun& run, std::string& error) {
  if (!PrepareRunFolder(plan, run, error)) {
    return -1;
  }
  const pid_t pid = StartRun(plan, run, error);
  // 127 is recorded when the program could not be started. The reason is then written to run.log,
  // so it also appears in result.txt's tail.
  int exit_code = 127;
  if (pid > 0) {
    int status = 0;
    // Waits again when a signal interrupts waitpid, so the status is read only once the child has
    // really ended.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code = ExitCodeOf(status);
  } else {
    WriteTextFile(fs::path(run.folder) / kRunLogFile, error + "\n", error);
  }
  // A failed run still returns its nonzero code. -1 means the folder could not be prepared or the
  // result could not be written.
  return WriteRunResult(run, exit_code, error) ? exit_code : -1;
}

DayRun ReadRunResult(const PlannedRun& run) {
  DayRun day;
  std::string text;
  // A missing result.txt, or one without the "exit " prefix, means the run never reached
  // WriteRunResult.
  if (!ReadWholeFile(fs::path(run.folder) / kRunResultFile, text) || !text.starts_with("exit ")) {
    day.failure = "no result: the run did not finish";
    return day;
  }
  std::string_view rest = text;
  const std::string_view first = TakeLine(rest);
  // Skips the five characters of "exit ". What stays in rest after TakeLine is the run-log tail.
  const std::string_view code = first.substr(5);
  if (!ReadWholeNumber(code, day.exit_code)) {
    day.exit_code = -1;
    day.failure = "an unreadable result";
    return day;
  }
  if (day.exit_code != 0) {
    day.failure =
        "exit " + std::to_string(day.exit_code) + "; the last run-log lines:\n" + std::string(rest);
    return day;
  }
  // The sets of this run: those of its account closed between its first and last clock (a
  // base home may hold earlier ones).
  std::string summary_text;
  ReadWholeFile(fs::path(run.folder) / kRunSummaryFile, summary_text);
  // Parses without exceptions. Bad text yields a discarded value that is_object rejects, so every
  // text_of call returns "".
  const nlohmann::json summary = nlohmann::json::parse(summary_text, nullptr, false);
  const auto text_of = [&summary](const char* key) {
    return summary.is_object() && summary.contains(key) && summary[key].is_string()
               ? summary[key].get<std::string>()
               : std::string();
  };
  const std::string account = text_of("account");
  const std::string start = text_of("start_clock");
  const std::string end = text_of("end_clock");
  // Both clocks must be 14 characters long, and the first eight of each bound the store's read by
  // day.
  if (account.empty() || start.size() != 14 || end.size() != 14) {
    day.failure = "the run's summary.json is missing or unreadable";
    return day;
  }
  TradeReading reading;
  const TradeSelection selection{(fs::path(run.folder) / "home").string(), account,
                                 start.substr(0, 8), end.substr(0, 8)};
  std::string error;
  if (!ReadClosedTrades(selection, reading, error)) {
    day.failure = "the run's trade store cannot be read: " + error;
    return day;
  }
  // Clocks are compared as strings, so a trade is kept when its out_time falls between start and
  // end, both ends included.
  std::erase_if(reading.trades, [&start, &end](const ClosedTrade& trade) {
    return trade.out_time < start || trade.out_time > end;
  });
  day.trades = std::move(reading.trades);
  day.succeeded = true;
  return day;
}

}  // namespace trevik
