// The headless program rides out lost connections of the simulated brokerage: it logs in again
// with doubling waits in simulated time, refuses orders while away, reconciles, and ends with
// the book equal to the brokerage.
#ifdef TREVIK_HEADLESS_PROGRAM

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_encoding.h"
#include "headless/program_fixture.h"
#include "headless/tick_texts.h"

namespace trevik {
namespace {

using testing_support::HeadlessProgramFixture;
using testing_support::ProgramRun;

class ReconnectionProgramTest : public HeadlessProgramFixture {
 protected:
  static double Figure(const std::string& json, const char* key) {
    double value = -1;
    EXPECT_TRUE(testing_support::JsonNumber(json, key, value)) << key << " missing in " << json;
    return value;
  }

  // The day's run-log file of the demo account as UTF-8 lines ("HH:MM:SS text").
  static std::vector<std::string> RunLogLines(const std::filesystem::path& home) {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Log")) {
      std::string utf8;
      if (entry.path().extension() != ".log" ||
          !Cp949ToUtf8(testing_support::ReadWholeFile(entry.path()), utf8)) {
        continue;
      }
      std::size_t from = 0;
      while (from < utf8.size()) {
        const std::size_t end = utf8.find('\n', from);
        lines.push_back(utf8.substr(from, end == std::string::npos ? end : end - from));
        from = end == std::string::npos ? utf8.size() : end + 1;
      }
    }
    return lines;
  }

  // Seconds of the day of a run-log line.
  static std::int64_t SecondOf(const std::string& line) {
    return std::stoll(line.substr(0, 2)) * 3600 + std::stoll(line.substr(3, 2)) * 60 +
           std::stoll(line.substr(6, 2));
  }
};

// The connection drops after each order the brokerage takes and the server is out of reach for
// 200 seconds: the program tries 1, 3, 7, 15, 31 seconds after the loss and then every 30
// seconds until it connects, refuses the operator's buy while away, reconciles, and closes the
// position it held through the outage; the book equals the brokerage throughout.
TEST_F(ReconnectionProgramTest, ALongOutageIsRiddenOutWithDoublingWaits) {
  const auto ticks = Write("ticks.csv", testing_support::StepTickText());
  const auto actions =
      Write("actions.txt", "20201201092000,buy\n20201201092100,buy\n20201201094000,liquidate\n");
  const std::filesystem::path summary = root_ / "summary.json";
  const ProgramRun run =
      RunAt(home_, "--set in_order_type=0 --set in_order_type2=0 --ticks '" + ticks.string() +
                       "' --actions '" + actions.string() +
                       "' --fault lose-connection=200@20201201091950 --summary-json '" +
                       summary.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output << run.errors;

  std::vector<std::int64_t> losses;
  std::vector<std::int64_t> tries;
  for (const std::string& line : RunLogLines(home_)) {
    if (line.size() < 9) {
      continue;
    }
    const std::string text = line.substr(9);
    if (text.rfind("서버 접속 끊김 (미접속상태입니다)", 0) == 0) {
      losses.push_back(SecondOf(line));
    } else if (text.rfind("서버에 다시 접속합니다 (", 0) == 0) {
      ASSERT_FALSE(losses.empty()) << line;
      tries.push_back(SecondOf(line) - losses.back());
    }
  }
  ASSERT_EQ(losses.size(), 2u) << run.output;  // the entry's and the exit's
  const std::vector<std::int64_t> one_outage = {1, 3, 7, 15, 31, 61, 91, 121, 151, 181, 211};
  std::vector<std::int64_t> expected = one_outage;
  expected.insert(expected.end(), one_outage.begin(), one_outage.end());
  EXPECT_EQ(tries, expected) << run.output;
  EXPECT_EQ(testing_support::CountLines(run.output, "서버에 다시 접속되었습니다 (11번째 시도)"), 2)
      << run.output;
  EXPECT_EQ(testing_support::CountLines(
                run.output, "[알림] 서버 재접속 및 잔고 확인 중이므로 주문할 수 없습니다."),
            1)
      << "the buy at 09:21 is refused\n"
      << run.output;
  EXPECT_EQ(testing_support::CountLines(run.output, "재접속 후 잔고 대조완료: 매매를 재개합니다"),
            2);
  // The entry filled and the exit filled while away: both inferred from the answers.
  EXPECT_EQ(testing_support::CountLines(run.output, "1차 포지션 진입 추정체결: "), 1) << run.output;
  EXPECT_EQ(testing_support::CountLines(run.output, "1차 포지션 청산 추정체결: "), 1) << run.output;

  const std::string json = testing_support::ReadWholeFile(summary);
  EXPECT_EQ(Figure(json, "orders_while_away"), 0);
  EXPECT_EQ(Figure(json, "book_mismatches"), 0) << run.output;
  EXPECT_EQ(Figure(json, "duplicate_orders"), 0);
  EXPECT_EQ(Figure(json, "engine_position"), 0);
  EXPECT_EQ(Figure(json, "broker_position"), 0);
  EXPECT_EQ(Figure(json, "closed_sets"), 1);
  EXPECT_EQ(StoredTrades(home_).size(), 1u);
  EXPECT_EQ(Figure(json, "closed_contracts"), Figure(json, "broker_closed_contracts"));
}

}  // namespace
}  // namespace trevik

#endif  // TREVIK_HEADLESS_PROGRAM
