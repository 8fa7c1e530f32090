// The sweep on a real Slurm cluster: a one-node cluster on loopback started by the test, the
// same 3 x 2 grid as the local sweep submitted as a job array, and the same results.csv. A task
// that cannot run its runs is submitted once more and then reported. Skipped (with the reason)
// where the daemons cannot start.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "sweep/one_node_slurm.h"
#include "sweep/sweep_fixture.h"

namespace trevik {
namespace {

namespace fs = std::filesystem;
using testing_support::FreshFolder;
using testing_support::kGridArguments;
using testing_support::OneNodeSlurm;
using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::RunSweepProgram;
using testing_support::SharedLocalSweep;

class SlurmSweepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = FreshFolder("sweep_slurm");
    cluster_ = std::make_unique<OneNodeSlurm>();
    if (!cluster_->Start(root_ / "cluster", why_not_)) {
      cluster_.reset();
    }
  }

  static void TearDownTestSuite() {
    cluster_.reset();  // stops the daemons by their process ids
    fs::remove_all(root_);
  }

  void SetUp() override {
    if (!cluster_) {
      GTEST_SKIP() << "no one-node Slurm cluster: " << why_not_;
    }
  }

  // A grid over the shared local sweep's day files, on the cluster.
  static ProgramRun SlurmSweep(const fs::path& out, const std::string& grid, int runs_per_task) {
    const auto& local = SharedLocalSweep();
    return RunSweepProgram("--ticks '" + (local.root / "days").string() + "' --out '" +
                               out.string() + "' " + grid + " --slurm --runs-per-task " +
                               std::to_string(runs_per_task) + " --partition " +
                               OneNodeSlurm::kPartition + " --time 10 --mem 500",
                           root_, "timeout 300 env " + cluster_->ClientEnvironment());
  }

  static inline fs::path root_;
  static inline std::unique_ptr<OneNodeSlurm> cluster_;
  static inline std::string why_not_;
};

TEST_F(SlurmSweepTest, AJobArrayGivesTheSameResultsAsALocalSweep) {
  const auto& local = SharedLocalSweep();
  ASSERT_EQ(local.run.exit_code, 0) << local.run.output << local.run.errors;
  const fs::path out = root_ / "out";
  const ProgramRun run = SlurmSweep(out, kGridArguments, 3);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;
  // 12 runs, 3 a task: tasks 0 to 3.
  EXPECT_NE(run.output.find("submitting 4 Slurm task(s) of 3 run(s) each, array 0-3"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("resubmitting"), std::string::npos) << run.output;
  const std::string local_csv = ReadWholeFile(local.out / "results.csv");
  ASSERT_FALSE(local_csv.empty());
  EXPECT_EQ(ReadWholeFile(out / "results.csv"), local_csv);
  for (int task = 0; task < 4; ++task) {
    EXPECT_TRUE(fs::exists(out / "slurm" / "done" / std::to_string(task))) << task;
  }
  const nlohmann::json record =
      nlohmann::json::parse(ReadWholeFile(out / "sweep.json"), nullptr, false);
  ASSERT_FALSE(record.is_discarded());
  EXPECT_EQ(record["mode"], "slurm");
  EXPECT_TRUE(fs::exists(out / "heatmap.png"));
}

TEST_F(SlurmSweepTest, ATaskThatCannotRunIsSubmittedOnceMoreThenReported) {
  const fs::path out = root_ / "out_blocked";
  // A file where the first combination's run folders go: task 0 cannot prepare its runs.
  fs::create_directories(out / "runs");
  testing_support::WriteWholeFile(out / "runs" / "c0001", "in the way\n");
  // Two combinations, one task each; task 0 is the first combination's.
  const ProgramRun run = SlurmSweep(out, "--grid in_loss=4,8 --set day_loss_limit=100000000", 2);
  EXPECT_EQ(run.exit_code, 1) << run.output << run.errors;
  EXPECT_NE(run.output.find("resubmitting the unfinished 1 Slurm task(s) of 2 run(s) each, "
                            "array 0-0"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Slurm task(s) 0-0 did not finish after a resubmission"),
            std::string::npos)
      << run.output;
  // The other tasks' runs are in the table; the lost ones are failures.
  const std::string csv = ReadWholeFile(out / "results.csv");
  EXPECT_NE(csv.find("\n1,4,2,2,20201201:exit -1 20201202:exit -1,"), std::string::npos) << csv;
  const auto rows = testing_support::CsvRows(csv);
  ASSERT_EQ(rows.size(), 3u);
  auto column = testing_support::CsvColumns(rows[0]);
  EXPECT_EQ(rows[2][column["failures"]], "0") << "the second task's runs are kept";
  EXPECT_NE(rows[2][column["20201202_trades"]], "");
}

}  // namespace
}  // namespace trevik
