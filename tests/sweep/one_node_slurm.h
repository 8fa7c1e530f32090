/*
 * Brings up a one-node Slurm cluster for tests from the daemons installed on this machine. Start
 * checks for root and the programs, builds a folder tree with a fresh munge key and a slurm.conf,
 * then spawns munged, slurmctld and slurmd in that order. Each step waits until the previous one
 * is usable: first munged's socket file, then sinfo reporting the node idle. The daemons' process
 * ids are the only state Stop needs; it ends them in reverse order, and the destructor calls it.
 */
#pragma once

// A one-node Slurm cluster on loopback for the tests: munged with a generated key, slurmctld
// and slurmd in the foreground with a generated slurm.conf (process tracking by the process
// tree, no task plugin, state and spool folders in the test's folder). Started as child
// processes and stopped by their process ids. Needs root and the Debian packages slurm-wlm
// and munge; Start says why when it cannot.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "headless/program_runner.h"

// The process environment, passed unchanged to every spawned daemon.
extern char** environ;

namespace trevik::testing_support {

class OneNodeSlurm {
 public:
  // Name of the single partition in the generated slurm.conf, where it is marked Default.
  static constexpr const char* kPartition = "trevik";

  ~OneNodeSlurm() { Stop(); }

  // The environment a Slurm client command needs, as a shell prefix.
  std::string ClientEnvironment() const { return "SLURM_CONF='" + conf_.string() + "'"; }

  // False with the reason when the cluster cannot be started here.
  bool Start(const std::filesystem::path& folder, std::string& why) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) {
      why = "the Slurm daemons need root";
      return false;
    }
    // Checks the daemons and the client commands alike, so a missing one is reported here rather
    // than as a failed start.
    for (const char* program : {"munged", "slurmctld", "slurmd", "sbatch", "squeue", "sinfo"}) {
      if (!InPath(program)) {
        why = std::string(program) +
              " is not installed (scripts/install-deps.sh installs "
              "slurm-wlm and munge)";
        return false;
      }
    }
    folder_ = folder;
    for (const char* sub : {"munge", "socket", "state", "spool", "log"}) {
      fs::create_directories(folder / sub);
    }
    // The test folder and the socket folder get mode 0755; the munge folder gets 0700.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder / "munge", fs::perms::owner_all);
    fs::permissions(folder / "socket", fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
    const fs::path key = folder / "munge" / "munge.key";
    {
      // 1024 random bytes become the munge key, and the key is then made read-only for its owner
      // (0400).
      std::ifstream random("/dev/urandom", std::ios::binary);
      std::string bytes(1024, '\0');
      random.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      WriteWholeFile(key, bytes);
    }
    ::chmod(key.c_str(), 0400);
    const fs::path socket = folder / "socket" / "munge.socket";
    conf_ = folder / "slurm.conf";
    WriteWholeFile(conf_, Configuration(socket));

    // munged starts first because the config sets auth/munge, so the other daemons authenticate
    // through its socket.
    munged_ = Spawn(
        {"munged", "--foreground", "--force", "--key-file=" + key.string(),
         "--socket=" + socket.string(), "--pid-file=" + (folder / "munge" / "munged.pid").string(),
         "--log-file=" + (folder / "log" / "munged.log").string(),
         "--seed-file=" + (folder / "munge" / "munged.seed").string()},
        folder / "log" / "munged.out");
    // The socket file appearing is the sign that munged is ready; if it never appears, munged's
    // captured output becomes the reason. A munged that did start is left for Stop to end.
    if (!WaitFor([&] { return fs::exists(socket); }, std::chrono::seconds(10))) {
      why = "munged did not start: " + ReadWholeFile(folder / "log" / "munged.out");
      return false;
    }
    controller_ = Spawn({"slurmctld", "-D", "-f", conf_.string()}, folder / "log" / "ctld.out");
    node_ = Spawn({"slurmd", "-D", "-N", "localhost", "-f", conf_.string()},
                  folder / "log" / "slurmd.out");
    // Polls sinfo with the cluster's config every 250 ms for up to 30 s (about 120 tries) until
    // its short state column shows idle.
    const bool idle = WaitFor(
        [&] {
          const ProgramRun state =
              RunProgram(ClientEnvironment() + " sinfo", "--noheader --format=%t", folder / "cfg");
          return state.exit_code == 0 && state.output.find("idle") != std::string::npos;
        },
        std::chrono::seconds(30));
    if (!idle) {
      why = "the node did not come up idle within 30 s; slurmctld said: " +
            ReadWholeFile(folder / "log" / "slurmctld.log") +
            "\nslurmd said: " + ReadWholeFile(folder / "log" / "slurmd.log");
      return false;
    }
    return true;
  }

  // Ends the daemons this cluster started, by their process ids: the node, the controller,
  // then munged; each gets SIGTERM and, after ten seconds, SIGKILL.
  void Stop() {
    // Ends the node, then the controller, then munged, reversing the start order. Each pid is
    // zeroed, so a second Stop does nothing, and daemons never spawned (0) are skipped.
    for (pid_t* pid : {&node_, &controller_, &munged_}) {
      if (*pid > 0) {
        End(*pid);
        *pid = 0;
      }
    }
  }

 private:
  std::string Configuration(const std::filesystem::path& socket) const {
    // Declares at least one CPU and 90% of physical memory in MiB: with 16 GiB that is 16384 * 9 /
    // 10 = 14745.
    const long cpus = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    const long long memory_mib = static_cast<long long>(::sysconf(_SC_PHYS_PAGES)) *
                                 ::sysconf(_SC_PAGESIZE) / (1024 * 1024) * 9 / 10;
    // Derives the ports from the process id so concurrent test processes tend to differ. For
    // example, pid 12345 gives 345, so ports 17690 and 17691; the controller port stays between
    // 17000 and 24998.
    const int port = 17000 + static_cast<int>(::getpid() % 4000) * 2;
    const std::string f = folder_.string();
    return "ClusterName=trevik-test\n"
           "SlurmctldHost=localhost(127.0.0.1)\n"
           "SlurmctldPort=" +
           std::to_string(port) + "\n" + "SlurmdPort=" + std::to_string(port + 1) + "\n" +
           "SlurmUser=root\nSlurmdUser=root\n"
           "AuthType=auth/munge\nCredType=cred/munge\n"
           "AuthInfo=socket=" +
           socket.string() + "\n" +
           "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
           "JobAcctGatherType=jobacct_gather/none\n"
           "AccountingStorageType=accounting_storage/none\n"
           "SchedulerType=sched/builtin\nSelectType=select/cons_tres\n"
           "SelectTypeParameters=CR_CPU\nMpiDefault=none\nSwitchType=switch/none\n"
           "ReturnToService=2\n"
           "StateSaveLocation=" +
           f + "/state\n" + "SlurmdSpoolDir=" + f + "/spool\n" + "SlurmctldPidFile=" + f +
           "/state/slurmctld.pid\n" + "SlurmdPidFile=" + f + "/spool/slurmd.pid\n" +
           "SlurmctldLogFile=" + f + "/log/slurmctld.log\n" + "SlurmdLogFile=" + f +
           "/log/slurmd.log\n" +
           "NodeName=localhost NodeAddr=127.0.0.1 CPUs=" + std::to_string(cpus) +
           " RealMemory=" + std::to_string(memory_mib) + " State=UNKNOWN\n" +
           "PartitionName=" + kPartition +
           " Nodes=localhost Default=YES MaxTime=INFINITE "
           "State=UP\n";
  }

  static bool InPath(const std::string& program) {
    // command -v exits with 0 only when the shell finds the program.
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
  }

  template <typename Ready>
  static bool WaitFor(Ready ready, std::chrono::seconds limit) {
    // Checks at once, then every 250 ms against the steady clock, and returns false once the limit
    // passes without `ready` holding.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (ready()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
  }

  // The program in the foreground, its output into `log`; its process id (0 on failure).
  static pid_t Spawn(const std::vector<std::string>& command, const std::filesystem::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin reads /dev/null, stdout goes to the truncated log file, and stderr is duplicated from
    // stdout so both land in one log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& part : command) {
      // The argv pointers point into the strings of `command`, which outlive the spawn call.
      argv.push_back(const_cast<char*>(part.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program. On error the id is forced to 0, which Stop
    // treats as never started.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      pid = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Sends SIGTERM, then waits in 100 ms steps for up to 10 s; after that it sends SIGKILL and
  // waits blocking. A waitpid error also ends the loop.
  static void End(pid_t pid) {
    ::kill(pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  std::filesystem::path folder_;
  std::filesystem::path conf_;
  pid_t munged_ = 0;
  pid_t controller_ = 0;
  pid_t node_ = 0;
};

}  // namespace trevik::testing_support
