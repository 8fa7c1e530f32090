// TA_ATR: the true range, averaged over the period and then smoothed by Wilder's rule.
#include <cmath>

#include "ta_call_checks.h"
#include "ta_libc.h"

namespace {

constexpr int kDefaultPeriod = 14;

// The largest of today's range and the distances from yesterday's close to today's extremes.
double TrueRange(const double* high, const double* low, const double* close, int today) {
  // Reads close[today - 1], so today must be at least 1.
  const double previous_close = close[today - 1];
  double greatest = high[today] - low[today];
  const double to_high = std::fabs(previous_close - high[today]);
  if (to_high > greatest) {
    greatest = to_high;
  }
  const double to_low = std::fabs(previous_close - low[today]);
  if (to_low > greatest) {
    greatest = to_low;
  }
  return greatest;
}

// The first output needs period true ranges, the earliest of which reads the close one bar before
// it; with period 14, the first value is at bar 14.
int AtrLookback(int period) {
  return period;
}

}  // namespace

extern "C" {

// Returns -1 for a period outside 1..kMaxPeriod once the default is applied.
int TA_ATR_Lookback(int optInTimePeriod) {
  optInTimePeriod = trevik::ta::ResolvePeriod(optInTimePeriod, kDefaultPeriod);
  return trevik::ta::PeriodInRange(optInTimePeriod, 1) ? AtrLookback(optInTimePeriod) : -1;
}

TA_RetCode TA_ATR(int startIdx, int endIdx, const double inHigh[], const double inLow[],
                  const double inClose[], int optInTimePeriod, int* outBegIdx, int* outNBElement,
                  double outReal[]) {
  const TA_RetCode range = trevik::ta::CheckIndexRange(startIdx, endIdx);
  if (range != TA_SUCCESS) {
    return range;
  }
  if (inHigh == nullptr || inLow == nullptr || inClose == nullptr || outReal == nullptr ||
      outBegIdx == nullptr || outNBElement == nullptr) {
    return TA_BAD_PARAM;
  }
  const int period = trevik::ta::ResolvePeriod(optInTimePeriod, kDefaultPeriod);
  if (!trevik::ta::PeriodInRange(period, 1)) {
    return TA_BAD_PARAM;
  }
  const int lookback = AtrLookback(period);
  // A start inside the lookback is moved up, and outBegIdx reports the moved start.
  if (startIdx < lookback) {
    startIdx = lookback;
  }
  if (startIdx > endIdx) {
    return trevik::ta::NothingToCompute(outBegIdx, outNBElement);
  }

  int written = 0;
  // With period 1, the average of one true range is the true range itself.
  if (period == 1) {
    for (int today = startIdx; today <= endIdx; ++today) {
      outReal[written++] = TrueRange(inHigh, inLow, inClose, today);
    }
  } else {
    const double divisor = static_cast<double>(period);
    const double kept_weight = static_cast<double>(period - 1);
    double total = 0.0;
    // The seed is the plain mean of the period true ranges ending at startIdx, so the values
    // depend on the start asked for.
    for (int today = startIdx - period + 1; today <= startIdx; ++today) {
      total += TrueRange(inHigh, inLow, inClose, today);
    }
    double average = total / divisor;
    outReal[written++] = average;
    for (int today = startIdx + 1; today <= endIdx; ++today) {
      // Wilder's rule is (average × (period − 1) + true range) / period; with period 14, average
      // 2.0 and a true range of 3.0, this gives 29/14 ≈ 2.071.
      average *= kept_weight;
      average += TrueRange(inHigh, inLow, inClose, today);
      average /= divisor;
      outReal[written++] = average;
    }
  }
  *outBegIdx = startIdx;
  *outNBElement = written;
  return TA_SUCCESS;
}

}  // extern "C"
