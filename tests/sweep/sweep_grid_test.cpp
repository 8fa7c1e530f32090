// The sweep's command line, its grid axes and its random draws: every key and value checked
// against the settings catalogue before anything runs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/sweep/sweep_grid.h"
#include "apps/sweep/sweep_options.h"

namespace trevik {
namespace {

// Tests the sweep's argument reading on its own, without running anything: grid axes given as
// lists or START:STOP:STEP ranges and checked against the settings catalogue, the order in which a
// full grid is expanded, seeded random draws from a grid, and the whole command line read into
// SweepOptions. Each table test gives one text to ParseGridAxis or ParseSweepArguments with a
// fresh output object and error string. It then compares either the parsed values or a fragment of
// the error message. AxisCase is one such row: the axis text, whether it must be accepted, the
// values expected when it is, and a substring the error must contain when it is not.
struct AxisCase {
  const char* text;
  bool accepted;
  std::vector<std::int32_t> values;  // when accepted
  const char* error_part;            // when refused
};

// Ranges include START and every step up to STOP but never past it. For example, 1:10:3 gives
// 1,4,7,10, while 1:9:3 stops at 7 because 10 would pass 9, and 10:1:-4 gives 10,6,2 because -2 is
// below 1. A zero step, or a step pointing away from STOP, is refused. Each error_part is only the
// telling fragment of the message, so the rest of the wording may change.
TEST(GridAxisTest, ListsAndRangesAreReadAndCheckedAgainstTheCatalogue) {
  const AxisCase cases[] = {
      {"in_loss=4,8,12", true, {4, 8, 12}, ""},
      {"in_loss=7", true, {7}, ""},
      {"in_count=1:10:3", true, {1, 4, 7, 10}, ""},
      {"in_count=1:9:3", true, {1, 4, 7}, ""},      // the end is not on a step
      {"in_count=10:1:-4", true, {10, 6, 2}, ""},   // counting down
      {"prec_add_t=-2:2:2", true, {-2, 0, 2}, ""},  // a key with negative values
      {"macd_downcross_point=-100,0", true, {-100, 0}, ""},
      {"losscut_use=0,1", true, {0, 1}, ""},
      {"in_count=0,1", false, {}, "in_count=0 is outside 1 to 10"},
      {"in_count=1:11:5", false, {}, "in_count=11 is outside 1 to 10"},
      {"losscut_use=0,2", false, {}, "losscut_use=2 is outside 0 to 1"},
      {"nosuchkey=1,2", false, {}, "unknown settings key 'nosuchkey'"},
      {"sign_use=0,1", false, {}, "sign_use is fixed at load"},
      {"in_loss=4,,8", false, {}, "needs whole numbers"},
      {"in_loss=4.5", false, {}, "needs whole numbers"},
      {"in_loss=", false, {}, "has no values"},
      {"in_loss", false, {}, "needs KEY=VALUE"},
      {"=4", false, {}, "needs KEY=VALUE"},
      {"in_loss=4,8,4", false, {}, "lists a value twice"},
      {"in_loss=1:5:0", false, {}, "never reaches its end"},
      {"in_loss=5:1:1", false, {}, "never reaches its end"},
      {"in_loss=1:5", false, {}, "START:STOP:STEP"},
      {"in_loss=1:5:1:2", false, {}, "START:STOP:STEP"},
      {"in_loss=a:5:1", false, {}, "three whole numbers"},
      {"in_loss=99999999999", false, {}, "outside"},
  };
  // A new GridAxis and error string for each row, so a value or message left by the previous row
  // cannot make this one pass.
  for (const AxisCase& c : cases) {
    GridAxis axis;
    std::string error;
    const bool accepted = ParseGridAxis(c.text, axis, error);
    EXPECT_EQ(accepted, c.accepted) << c.text << ": " << error;
    // Values are compared only when the row expects acceptance and got it; a wrong accept or
    // refuse has already been reported by the line above.
    if (c.accepted && accepted) {
      EXPECT_EQ(axis.values, c.values) << c.text;
      // The axis key must be the text before the first '=', for example in_loss from
      // in_loss=4,8,12.
      EXPECT_EQ(axis.key, std::string(c.text).substr(0, std::string(c.text).find('=')));
    } else if (!c.accepted) {
      // Reached also when the parser wrongly accepted the text; then the error string is usually
      // empty and this check fails too, naming the text.
      EXPECT_NE(error.find(c.error_part), std::string::npos) << c.text << ": " << error;
    }
  }
}

// Three values times two values give 3 x 2 = 6 combinations. The last axis turns fastest, so index
// 0 is (4,0), index 1 is (4,1) and index 5 is (12,1).
TEST(GridAxisTest, TheFullGridTurnsTheLastAxisFastest) {
  const std::vector<GridAxis> axes = {{"in_loss", {4, 8, 12}}, {"losscut_use", {0, 1}}};
  EXPECT_EQ(GridSize(axes), 6u);
  const std::vector<Combination> grid = ExpandGrid(axes);
  ASSERT_EQ(grid.size(), 6u);
  EXPECT_EQ(CombinationLabel(axes, grid[0]), "in_loss=4 losscut_use=0");
  EXPECT_EQ(CombinationLabel(axes, grid[1]), "in_loss=4 losscut_use=1");
  EXPECT_EQ(CombinationLabel(axes, grid[5]), "in_loss=12 losscut_use=1");
  // An empty axis list still expands to one empty combination, so a sweep with only --set values
  // runs once.
  EXPECT_EQ(ExpandGrid({}).size(), 1u) << "no axis: the fixed settings alone, once";
}

// The grid here has 10 x 5 x 2 = 100 combinations. Twenty draws made twice with seed 42 must match
// exactly, and twenty drawn with seed 43 must differ from them.
TEST(GridAxisTest, RandomDrawsAreFixedByTheSeedDistinctAndInsideTheGrid) {
  const std::vector<GridAxis> axes = {{"in_loss", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                                      {"in_count", {1, 2, 3, 4, 5}},
                                      {"losscut_use", {0, 1}}};
  std::vector<Combination> first;
  std::vector<Combination> again;
  std::vector<Combination> other;
  std::string error;
  ASSERT_TRUE(DrawCombinations(axes, 20, 42, first, error)) << error;
  ASSERT_TRUE(DrawCombinations(axes, 20, 42, again, error)) << error;
  ASSERT_TRUE(DrawCombinations(axes, 20, 43, other, error)) << error;
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  // Copying into a std::set collapses duplicates, so a size of 20 proves that no combination was
  // drawn twice.
  EXPECT_EQ(std::set<Combination>(first.begin(), first.end()).size(), 20u);
  for (const Combination& combination : first) {
    ASSERT_EQ(combination.size(), 3u);
    for (std::size_t a = 0; a < 3; ++a) {
      // A Combination holds indexes into each axis's values, not the values themselves, so every
      // index must be below that axis's count: 10, 5 and 2.
      EXPECT_LT(combination[a], axes[a].values.size());
    }
  }
  // The same seed gives the same draws on every machine and in every build: pinned.
  EXPECT_EQ(CombinationLabel(axes, first[0]), "in_loss=2 in_count=2 losscut_use=1");
  // A second pinned draw, so a change in how draws are made after the first one is also caught.
  EXPECT_EQ(CombinationLabel(axes, first[1]), "in_loss=10 in_count=1 losscut_use=1");
  std::vector<Combination> all;
  // Asking for all 100 draws must succeed and give 100 different combinations, which is the whole
  // grid. Asking for 101 must be refused with the allowed range 1 to 100 in the message.
  ASSERT_TRUE(DrawCombinations(axes, 100, 7, all, error)) << "the whole grid can be drawn";
  EXPECT_EQ(std::set<Combination>(all.begin(), all.end()).size(), 100u);
  EXPECT_FALSE(DrawCombinations(axes, 101, 7, all, error));
  EXPECT_NE(error.find("1 to 100"), std::string::npos) << error;
  // Zero draws are refused as well, which is the lower end of that range.
  EXPECT_FALSE(DrawCombinations(axes, 0, 7, all, error));
}

// One command line given as separate arguments, plus the error fragment expected; an empty
// fragment means the line must be accepted.
struct OptionsCase {
  std::vector<std::string_view> args;
  const char* error_part;  // "" when accepted
};

// The accepted rows include the --key=value form and the slurm options together with --slurm. The
// refusals cover missing required options, an axis key named twice, a key both varied and set,
// --random without a grid or without --seed, slurm options without --slurm, bad --rank,
// --walk-forward and --jobs values, and a trailing option with no value.
TEST(SweepOptionsTest, TheCommandLineIsCheckedWhole) {
  const OptionsCase cases[] = {
      {{"--ticks", "a.csv", "b.csv", "--out", "o", "--grid", "in_loss=4,8", "--set",
        "day_loss_limit=100000"},
       ""},
      {{"--ticks", "d", "--out", "o", "--grid", "in_loss=1:9:1", "--random", "3", "--seed", "5"},
       ""},
      {{"--ticks", "d", "--out", "o", "--slurm", "--partition", "p", "--time", "10", "--mem", "1G"},
       ""},
      {{"--ticks", "d", "--out", "o", "--rank", "max-drawdown", "--walk-forward", "3:1"}, ""},
      {{"--ticks=d", "--out=o", "--jobs=3"}, ""},
      {{"--out", "o"}, "--ticks FILE... is required"},
      {{"--ticks", "d"}, "--out DIR is required"},
      {{"--ticks", "d", "--out", "o", "--grid", "in_loss=4", "--grid", "in_loss=8"},
       "names in_loss twice"},
      {{"--ticks", "d", "--out", "o", "--grid", "in_loss=4", "--set", "in_loss=8"},
       "both varied and set"},
      {{"--ticks", "d", "--out", "o", "--set", "in_count=11"}, "in_count=11 is outside 1 to 10"},
      {{"--ticks", "d", "--out", "o", "--set", "nosuchkey=1"}, "unknown settings key"},
      {{"--ticks", "d", "--out", "o", "--random", "3", "--seed", "1"}, "give at least one --grid"},
      {{"--ticks", "d", "--out", "o", "--grid", "in_loss=4,8", "--random", "3"},
       "--random N and --seed S go together"},
      {{"--ticks", "d", "--out", "o", "--partition", "p"}, "need --slurm"},
      {{"--ticks", "d", "--out", "o", "--rank", "luck"}, "--rank needs"},
      {{"--ticks", "d", "--out", "o", "--walk-forward", "3"}, "TRAIN:TEST"},
      {{"--ticks", "d", "--out", "o", "--walk-forward", "0:1"}, "TRAIN:TEST"},
      {{"--ticks", "d", "--out", "o", "--jobs", "0"}, "--jobs needs a whole number >= 1"},
      {{"--ticks", "d", "--out", "o", "--sim", "novalue"}, "--sim needs KEY=VALUE"},
      {{"--ticks", "d", "--out", "o", "--frobnicate"}, "unknown argument"},
      {{"--ticks", "d", "--out"}, "--out needs a value"},
  };
  // New options and error string for each row, so nothing is carried from one command line to the
  // next.
  for (const OptionsCase& c : cases) {
    SweepOptions options;
    std::string error;
    const bool accepted = ParseSweepArguments(c.args, options, error);
    // The arguments joined with spaces, used only to name the failing row in messages.
    std::string shown;
    for (std::string_view arg : c.args) {
      shown += std::string(arg) + " ";
    }
    // An empty error_part means the row expects the line to be accepted.
    if (std::string_view(c.error_part).empty()) {
      EXPECT_TRUE(accepted) << shown << ": " << error;
    } else {
      EXPECT_FALSE(accepted) << shown;
      EXPECT_NE(error.find(c.error_part), std::string::npos) << shown << ": " << error;
    }
  }
}

// Checks that each option lands in its own field. --ticks keeps both files in order, the second
// --grid becomes axes[1], and --set is split into a key and a whole number.
TEST(SweepOptionsTest, ValuesLandWhereTheyBelong) {
  const std::vector<std::string_view> args = {"--ticks",
                                              "a.csv",
                                              "b.csv",
                                              "--out",
                                              "o",
                                              "--grid",
                                              "in_loss=4,8",
                                              "--grid",
                                              "losscut_use=0,1",
                                              "--set",
                                              "day_loss_limit=100000",
                                              "--sim",
                                              "spread=2",
                                              "--jobs",
                                              "3",
                                              "--rank",
                                              "profit_per_day",
                                              "--walk-forward",
                                              "2:1",
                                              "--home",
                                              "base"};
  SweepOptions options;
  std::string error;
  ASSERT_TRUE(ParseSweepArguments(args, options, error)) << error;
  EXPECT_EQ(options.ticks, (std::vector<std::string>{"a.csv", "b.csv"}));
  ASSERT_EQ(options.axes.size(), 2u);
  EXPECT_EQ(options.axes[1].key, "losscut_use");
  ASSERT_EQ(options.settings.size(), 1u);
  EXPECT_EQ(options.settings[0], (SettingValue{"day_loss_limit", 100000}));
  EXPECT_EQ(options.sim, (std::vector<std::string>{"spread=2"}));
  EXPECT_EQ(options.jobs, 3u);
  EXPECT_EQ(options.rank, RankMetric::kProfitPerDay);
  EXPECT_EQ(options.walk_train, 2u);
  EXPECT_EQ(options.walk_test, 1u);
  EXPECT_EQ(options.home, "base");
  // --slurm was not given, so slurm stays false.
  EXPECT_FALSE(options.slurm);

  // The same options object is read again. Only the three task fields are checked, so values left
  // from the first command line do not matter here.
  const std::vector<std::string_view> task = {"--run-task", "/shared/sweep", "4"};
  ASSERT_TRUE(ParseSweepArguments(task, options, error)) << error;
  EXPECT_TRUE(options.run_task);
  EXPECT_EQ(options.task_folder, "/shared/sweep");
  EXPECT_EQ(options.task_index, 4u);
}

}  // namespace
}  // namespace trevik
