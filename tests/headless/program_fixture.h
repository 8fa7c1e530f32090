#pragma once

// A temporary folder per test for the tests that run trevik-headless as a user would: its
// home, its per-user key, the files a run reads, and the closed sets it stored.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "headless/program_runner.h"
#include "persistence/trade_database.h"
#include "sim/sim_options.h"

namespace trevik::testing_support {

class HeadlessProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("trevik_" + std::string(test->test_suite_name()) + "_" + std::to_string(::getpid()) +
             "_" + test->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    home_ = root_ / "home";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  ProgramRun Run(const std::string& arguments) const {
    return RunProgram(TREVIK_HEADLESS_PROGRAM, arguments, root_ / "config");
  }
  ProgramRun RunAt(const std::filesystem::path& home, const std::string& arguments) const {
    return Run("--home '" + home.string() + "' " + arguments);
  }

  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = root_ / name;
    WriteWholeFile(file, text);
    return file;
  }

  // The demo account's closed sets as stored in `home`.
  std::vector<TradeRow> StoredTrades(const std::filesystem::path& home) const {
    CTradeDataBase database(home, root_ / "config" / "trevik" / "key");
    std::vector<TradeRow> rows(4096);
    if (database.OpenAccount(kSimDemoAccount) != 1) {
      return {};
    }
    const int got = database.GetTrades(rows.data(), static_cast<int>(rows.size()), kSimDemoAccount,
                                       "00000000", "000000", "99999999", "999999");
    rows.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return rows;
  }

  std::filesystem::path root_;
  std::filesystem::path home_;
};

}  // namespace trevik::testing_support
