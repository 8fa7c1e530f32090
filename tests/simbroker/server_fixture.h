#pragma once

// A brokerage server started by the test on a socket in a temporary runtime folder, and the
// trading program run against it; everything lives in a temporary folder of the test.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "headless/program_runner.h"
#include "sim/sim_brokerage.h"
#include "simbroker/child_process.h"

namespace trevik::testing_support {

// Market seconds per wall-clock second in these tests: a market minute a second keeps the
// program's requests well within their waits on a busy machine.
inline constexpr char kTestPace[] = "60";
inline constexpr char kTradedItem[] = "NQZ20";

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/trevik-simbroker-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
    runtime_ = root_ / "run";
    std::filesystem::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    server_home_ = root_ / "server";
  }

  void TearDown() override {
    server_.Kill();
    std::error_code code;
    std::filesystem::remove_all(root_, code);
  }

  std::filesystem::path SocketPath() const { return runtime_ / "trevik" / "simbroker.sock"; }
  std::string SocketAddress() const { return "unix:" + SocketPath().string(); }
  std::vector<std::string> Environment() const {
    return {"XDG_RUNTIME_DIR=" + runtime_.string(),
            "XDG_CONFIG_HOME=" + (root_ / "config").string(), "TZ=UTC"};
  }

  // Starts the server on its default socket (or `listen`) and waits for it to listen.
  void StartServer(std::vector<std::string> extra = {}, std::string listen = "") {
    std::vector<std::string> arguments = {"--home", server_home_.string(), "--pace", kTestPace};
    if (!listen.empty()) {
      arguments.push_back("--listen");
      arguments.push_back(listen);
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ASSERT_TRUE(server_.Start(TREVIK_SIMBROKER_PROGRAM, arguments, Environment(),
                              root_ / "server.out", root_ / "server.err"));
    const auto limit = std::chrono::seconds(20);
    if (listen.empty() || listen.starts_with("unix:")) {
      const std::filesystem::path socket =
          listen.empty() ? SocketPath() : std::filesystem::path(listen.substr(5));
      ASSERT_TRUE(WaitForListener(socket, limit)) << ServerLog();
    } else {
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (ServerLog().find("listening on") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << ServerLog();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }

  int StopServer() { return server_.Stop(SIGTERM, std::chrono::seconds(30)); }
  std::string ServerLog() const { return ReadWholeFile(root_ / "server.err"); }

  std::vector<std::string> HeadlessArguments(const std::filesystem::path& home,
                                             const std::string& account,
                                             const std::string& duration) const {
    return {"--home",     home.string(), "--broker",       SocketAddress(),
            "--realtime", "--account",   account,          "--start-trading",
            "--duration", duration,      "--summary-json", (home / "summary.json").string()};
  }

  // Runs trevik-headless to its end against the server; its exit status.
  int RunHeadless(const std::filesystem::path& home, const std::vector<std::string>& arguments) {
    ChildProcess program;
    std::filesystem::create_directories(home);
    if (!program.Start(TREVIK_HEADLESS_PROGRAM, arguments, Environment(), home / "out.txt",
                       home / "err.txt")) {
      return -1;
    }
    return program.Wait(std::chrono::seconds(120));
  }

  // A figure of the summary the program wrote into its home.
  double SummaryFigure(const std::filesystem::path& home, std::string_view key) const {
    double value = -999;
    JsonNumber(ReadWholeFile(home / "summary.json"), key, value);
    return value;
  }

  // The server's brokerage of the account as its state file holds it (the server stopped).
  std::unique_ptr<SimBrokerage> ServerBrokerage(const std::string& account) const {
    SimOptions options;
    options.home = server_home_;
    options.account = account;
    options.start_clock = "20201201081500";
    std::string error;
    std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options, error);
    EXPECT_NE(sim, nullptr) << error;
    return sim;
  }

  std::filesystem::path root_;
  std::filesystem::path runtime_;
  std::filesystem::path server_home_;
  ChildProcess server_;
};

}  // namespace trevik::testing_support
