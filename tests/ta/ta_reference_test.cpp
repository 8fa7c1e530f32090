// Every case of the reference vectors made by the TA-Lib C library: same return code, same
// output range and the same values bit for bit.
#include <cstddef>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ta_libc.h"

namespace trevik {
namespace {

using nlohmann::json;

// High, low and close of one named series. The TA calls read them from index 0 up to the case's
// endIdx, so each vector must reach at least endIdx + 1 values.
struct PriceSeries {
  std::vector<double> high;
  std::vector<double> low;
  std::vector<double> close;
};

// Cases stay as raw json so each test reads only the fields of its own function. When load_error
// is set, series and cases are left empty.
struct ReferenceVectors {
  std::map<std::string, PriceSeries> series;
  std::vector<json> cases;
  std::string load_error;
};

// Loaded once, on first call, by a function-local static. The first call happens while the suite
// is being instantiated, and every test's SetUp shares the same data.
const ReferenceVectors& Vectors() {
  static const ReferenceVectors vectors = [] {
    ReferenceVectors loaded;
    const std::string path = std::string(TREVIK_TEST_DATA_DIR) + "/ta/dev.json";
    std::ifstream file(path);
    // With exceptions turned off, a missing file or malformed JSON gives a discarded value instead
    // of throwing during static initialisation. The failure is recorded and reported by each
    // test's SetUp.
    const json root = json::parse(file, nullptr, false);
    if (root.is_discarded() || !root.contains("cases") || !root.contains("series")) {
      loaded.load_error = "cannot read " + path;
      return loaded;
    }
    for (const json& s : root["series"]) {
      // Series are keyed by name; a repeated name replaces the earlier series.
      loaded.series[s["name"].get<std::string>()] = {s["high"].get<std::vector<double>>(),
                                                     s["low"].get<std::vector<double>>(),
                                                     s["close"].get<std::vector<double>>()};
    }
    loaded.cases = root["cases"].get<std::vector<json>>();
    return loaded;
  }();
  return vectors;
}

// One index per case, 0 to n - 1, handed to ValuesIn.
std::vector<std::size_t> CaseIndexes() {
  std::vector<std::size_t> indexes(Vectors().cases.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    indexes[i] = i;
  }
  // An empty list would instantiate no tests at all, so a load failure would go unnoticed. The
  // single placeholder index makes SetUp fail with the reason.
  if (indexes.empty()) {
    indexes.push_back(0);  // Reported as a failure by the test itself.
  }
  return indexes;
}

// Casts the stored integer straight to the TA-Lib enum with no range check, e.g. 0 gives
// TA_MAType_SMA.
TA_MAType AverageType(const json& params, const char* key) {
  return static_cast<TA_MAType>(params[key].get<int>());
}

// An output buffer of the call's full range with a guard cell behind it.
class OutputBuffer {
 public:
  // Holds end - start + 1 cells plus one guard cell; start 10 and end 19 give 11 cells, the last
  // being the guard. An inverted range leaves only the guard, so any write at all is caught.
  // TA-Lib writes its outNBElement results from cell 0.
  explicit OutputBuffer(int start_idx, int end_idx)
      : values_(static_cast<std::size_t>(end_idx >= start_idx ? end_idx - start_idx + 1 : 0) + 1,
                kUnwritten) {}
  double* data() { return values_.data(); }
  // Exact comparison with the fill value. A write of any other value into the last cell is
  // detected.
  bool guard_intact() const { return values_.back() == kUnwritten; }
  const std::vector<double>& values() const { return values_; }

 private:
  static constexpr double kUnwritten = -123456789.0;
  std::vector<double> values_;
};

// A negative count is treated as 0, so a call that never set nb_element (still -1) is compared
// with an empty expected array. The ASSERT only returns from this helper. Values are compared with
// == for a bit-for-bit match, which still lets -0.0 equal 0.0.
void ExpectSameValues(const json& expected, const OutputBuffer& actual, int count,
                      const std::string& what) {
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(count < 0 ? 0 : count)) << what;
  EXPECT_TRUE(actual.guard_intact()) << what << ": written past the requested range";
  int mismatches = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double want = expected[i].get<double>();
    const double got = actual.values()[i];
    // The post-increment counts every mismatch but reports only while the count before it is below
    // 3, so only the first three are listed.
    if (want != got && mismatches++ < 3) {
      ADD_FAILURE() << what << "[" << i << "]: expected " << want << " got " << got
                    << " (difference " << got - want << ")";
    }
  }
  EXPECT_EQ(mismatches, 0) << what << ": values that differ";
}

// The -1 defaults mark outputs the call did not write.
struct CallResult {
  TA_RetCode ret_code = TA_SUCCESS;
  int beg_idx = -1;
  int nb_element = -1;
};

class TaReferenceTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  // The load error is checked first so the message names the file. The index bound then catches
  // the placeholder index used when there are no cases. TA_Initialize must come before any TA call
  // and is paired with TA_Shutdown in TearDown.
  void SetUp() override {
    ASSERT_TRUE(Vectors().load_error.empty()) << Vectors().load_error;
    ASSERT_LT(GetParam(), Vectors().cases.size());
    ASSERT_EQ(TA_Initialize(), TA_SUCCESS);
  }
  void TearDown() override { TA_Shutdown(); }

  const json& Case() const { return Vectors().cases[GetParam()]; }
  const PriceSeries& Series() const {
    // map::at throws std::out_of_range for an unknown series name, which gtest reports as a
    // failure of this case.
    return Vectors().series.at(Case()["series"].get<std::string>());
  }
  int StartIdx() const { return Case()["startIdx"].get<int>(); }
  int EndIdx() const { return Case()["endIdx"].get<int>(); }

  // All three checks are non-fatal, so one run shows every field that differs.
  void ExpectCallMatches(const CallResult& result) const {
    const json& c = Case();
    EXPECT_EQ(static_cast<int>(result.ret_code), c["retCode"].get<int>());
    EXPECT_EQ(result.beg_idx, c["outBegIdx"].get<int>());
    EXPECT_EQ(result.nb_element, c["outNBElement"].get<int>());
  }

  // The lookback is checked only for success and TA_BAD_PARAM. For TA_BAD_PARAM the lookback
  // functions are expected to return -1; any other return code leaves the lookback unchecked.
  void ExpectLookback(int lookback) const {
    const json& c = Case();
    if (c["retCode"].get<int>() == TA_SUCCESS) {
      EXPECT_EQ(lookback, c["lookback"].get<int>());
    } else if (c["retCode"].get<int>() == TA_BAD_PARAM) {
      EXPECT_EQ(lookback, -1);
    }
  }
};

// Dispatches on the case's function name. Each branch sizes its buffers to the requested range,
// makes the call, and then compares the return code and range, the lookback and the values.
TEST_P(TaReferenceTest, MatchesReference) {
  const json& c = Case();
  const json& params = c["params"];
  const std::string func = c["func"].get<std::string>();
  const PriceSeries& prices = Series();
  CallResult result;

  if (func == "TA_MA") {
    const int period = params["timePeriod"].get<int>();
    const TA_MAType type = AverageType(params, "maType");
    OutputBuffer out(StartIdx(), EndIdx());
    result.ret_code = TA_MA(StartIdx(), EndIdx(), prices.close.data(), period, type,
                            &result.beg_idx, &result.nb_element, out.data());
    ExpectCallMatches(result);
    ExpectLookback(TA_MA_Lookback(period, type));
    ExpectSameValues(c["out"], out, result.nb_element, "ma");
  } else if (func == "TA_MACDEXT") {
    const int fast = params["fastPeriod"].get<int>();
    const int slow = params["slowPeriod"].get<int>();
    const int signal = params["signalPeriod"].get<int>();
    const TA_MAType fast_type = AverageType(params, "fastMAType");
    const TA_MAType slow_type = AverageType(params, "slowMAType");
    const TA_MAType signal_type = AverageType(params, "signalMAType");
    // Each of the three outputs gets its own guard cell. All three are checked against the single
    // nb_element the call returned.
    OutputBuffer macd(StartIdx(), EndIdx());
    OutputBuffer signal_line(StartIdx(), EndIdx());
    OutputBuffer hist(StartIdx(), EndIdx());
    result.ret_code = TA_MACDEXT(StartIdx(), EndIdx(), prices.close.data(), fast, fast_type, slow,
                                 slow_type, signal, signal_type, &result.beg_idx,
                                 &result.nb_element, macd.data(), signal_line.data(), hist.data());
    ExpectCallMatches(result);
    ExpectLookback(TA_MACDEXT_Lookback(fast, fast_type, slow, slow_type, signal, signal_type));
    ExpectSameValues(c["out"]["macd"], macd, result.nb_element, "macd");
    ExpectSameValues(c["out"]["signal"], signal_line, result.nb_element, "signal");
    ExpectSameValues(c["out"]["hist"], hist, result.nb_element, "hist");
  } else if (func == "TA_PLUS_DM" || func == "TA_MINUS_DM") {
    const bool plus = func == "TA_PLUS_DM";
    const int period = params["timePeriod"].get<int>();
    OutputBuffer out(StartIdx(), EndIdx());
    // Both functions share one signature, so the pointer is chosen first and called once.
    result.ret_code = (plus ? TA_PLUS_DM : TA_MINUS_DM)(StartIdx(), EndIdx(), prices.high.data(),
                                                        prices.low.data(), period, &result.beg_idx,
                                                        &result.nb_element, out.data());
    ExpectCallMatches(result);
    ExpectLookback(plus ? TA_PLUS_DM_Lookback(period) : TA_MINUS_DM_Lookback(period));
    ExpectSameValues(c["out"], out, result.nb_element, func);
  } else if (func == "TA_ATR") {
    const int period = params["timePeriod"].get<int>();
    OutputBuffer out(StartIdx(), EndIdx());
    result.ret_code =
        TA_ATR(StartIdx(), EndIdx(), prices.high.data(), prices.low.data(), prices.close.data(),
               period, &result.beg_idx, &result.nb_element, out.data());
    ExpectCallMatches(result);
    ExpectLookback(TA_ATR_Lookback(period));
    ExpectSameValues(c["out"], out, result.nb_element, "atr");
  } else if (func == "TRADING_STRENGTH") {
    // Directional movements and true range of single bars, scaled, then averaged.
    const int ma_period = params["maPeriod"].get<int>();
    const TA_MAType ma_type = AverageType(params, "maType");
    const double scale = params["scale"].get<double>();
    // Each stage reads bars startIdx to EndIdx. The asserts below, that output begins at 1 with
    // EndIdx values, hold when startIdx is 0 and the stage's lookback is 1; endIdx 99 gives 99
    // values for bars 1 to 99.
    const int last = EndIdx();
    const int dm_period = params["dmPeriod"].get<int>();
    const int atr_period = params["atrPeriod"].get<int>();
    const char* const names[] = {"plusDM", "minusDM", "atr"};
    for (int part = 0; part < 3; ++part) {
      OutputBuffer raw(StartIdx(), last);
      CallResult stage;
      if (part == 0) {
        stage.ret_code = TA_PLUS_DM(StartIdx(), last, prices.high.data(), prices.low.data(),
                                    dm_period, &stage.beg_idx, &stage.nb_element, raw.data());
      } else if (part == 1) {
        stage.ret_code = TA_MINUS_DM(StartIdx(), last, prices.high.data(), prices.low.data(),
                                     dm_period, &stage.beg_idx, &stage.nb_element, raw.data());
      } else {
        stage.ret_code =
            TA_ATR(StartIdx(), last, prices.high.data(), prices.low.data(), prices.close.data(),
                   atr_period, &stage.beg_idx, &stage.nb_element, raw.data());
      }
      ASSERT_EQ(stage.ret_code, TA_SUCCESS) << names[part];
      ASSERT_EQ(stage.beg_idx, 1) << names[part];
      ASSERT_EQ(stage.nb_element, last) << names[part];
      // Copies only the values written, which leaves out the guard and the unwritten cells.
      std::vector<double> scaled(raw.values().begin(), raw.values().begin() + stage.nb_element);
      for (double& v : scaled) {
        v *= scale;
      }
      // The average runs over the scaled array's own indices, 0 to n - 1. `result` is overwritten
      // on every pass, so all three averages are checked against the same case-level retCode,
      // outBegIdx and outNBElement.
      OutputBuffer averaged(0, stage.nb_element - 1);
      result.ret_code = TA_MA(0, stage.nb_element - 1, scaled.data(), ma_period, ma_type,
                              &result.beg_idx, &result.nb_element, averaged.data());
      ExpectCallMatches(result);
      ExpectSameValues(c["out"][names[part]], averaged, result.nb_element, names[part]);
    }
  } else {
    FAIL() << "unknown function " << func;
  }
}

// The index suffix keeps names unique when groups repeat, and the group text must itself be a
// valid gtest name. The placeholder index gets a fixed name.
std::string CaseName(const ::testing::TestParamInfo<std::size_t>& info) {
  if (info.param >= Vectors().cases.size()) {
    return "missing_vectors";
  }
  const json& c = Vectors().cases[info.param];
  return c["group"].get<std::string>() + "_" + std::to_string(info.param);
}

// ValuesIn(CaseIndexes()) runs during static initialisation, which is when the vectors file is
// first read.
INSTANTIATE_TEST_SUITE_P(DevVectors, TaReferenceTest, ::testing::ValuesIn(CaseIndexes()), CaseName);

}  // namespace
}  // namespace trevik
