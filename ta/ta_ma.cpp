// TA_MA: argument checks around the moving average kernels.
#include "ta_call_checks.h"
#include "ta_libc.h"
#include "ta_moving_averages.h"

namespace {

// Period used when the caller asks for the default period.
constexpr int kDefaultPeriod = 30;

// Rewrites both arguments in place, so callers go on with the resolved period and type; false when
// the period is below 1 or out of range, or the type is not accepted.
bool ResolveAverageArguments(int& period, TA_MAType& type) {
  period = trevik::ta::ResolvePeriod(period, kDefaultPeriod);
  return trevik::ta::PeriodInRange(period, 1) && trevik::ta::ResolveAverageType(type);
}

}  // namespace

extern "C" {

int TA_MA_Lookback(int optInTimePeriod, TA_MAType optInMAType) {
  if (!ResolveAverageArguments(optInTimePeriod, optInMAType)) {
    // -1 stands for invalid arguments, since no lookback is negative.
    return -1;
  }
  return trevik::ta::AverageLookback(optInTimePeriod, optInMAType);
}

TA_RetCode TA_MA(int startIdx, int endIdx, const double inReal[], int optInTimePeriod,
                 TA_MAType optInMAType, int* outBegIdx, int* outNBElement, double outReal[]) {
  const TA_RetCode range = trevik::ta::CheckIndexRange(startIdx, endIdx);
  if (range != TA_SUCCESS) {
    return range;
  }
  if (inReal == nullptr || outReal == nullptr || outBegIdx == nullptr || outNBElement == nullptr ||
      !ResolveAverageArguments(optInTimePeriod, optInMAType)) {
    return TA_BAD_PARAM;
  }
  const int lookback = trevik::ta::AverageLookback(optInTimePeriod, optInMAType);
  // Outputs before the lookback cannot be computed, so the start moves forward; SMA of period 30
  // asked from index 0 begins at 29.
  if (startIdx < lookback) {
    startIdx = lookback;
  }
  if (startIdx > endIdx) {
    // Nothing is left after the clamp, so the call reports an empty result rather than an error.
    return trevik::ta::NothingToCompute(outBegIdx, outNBElement);
  }
  trevik::ta::ComputeAverage(inReal, startIdx, endIdx, optInTimePeriod, optInMAType, outReal);
  *outBegIdx = startIdx;
  *outNBElement = endIdx - startIdx + 1;
  return TA_SUCCESS;
}

}  // extern "C"
