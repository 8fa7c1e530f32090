// TA_PLUS_DM and TA_MINUS_DM: the one-bar directional movement, summed over the period and
// then smoothed by Wilder's rule.
#include "ta_call_checks.h"
#include "ta_libc.h"

namespace {

constexpr int kDefaultPeriod = 14;

enum class Direction { kPlus, kMinus };

// The movement of bar `today` in the wanted direction; zero when the other one is larger or
// both are equal.
double OneBarMovement(const double* high, const double* low, int today, Direction direction) {
  // up is the rise of the high and down is the fall of the low. A bar counts in one direction only
  // when its move there is positive and strictly larger, so up 2 and down 2 give 0 in both
  // directions.
  const double up = high[today] - high[today - 1];
  const double down = low[today - 1] - low[today];
  if (direction == Direction::kPlus) {
    return (up > 0 && up > down) ? up : 0.0;
  }
  return (down > 0 && up < down) ? down : 0.0;
}

// The seed sums period − 1 one-bar movements, each reading the bar before it, so with period 14
// the first value is at bar 13; period 1 still needs one earlier bar.
int MovementLookback(int period) {
  return period > 1 ? period - 1 : 1;
}

// Shared body of both exported functions; only direction differs.
TA_RetCode DirectionalMovement(int start_idx, int end_idx, const double* high, const double* low,
                               int period, Direction direction, int* out_beg_idx,
                               int* out_nb_element, double* out) {
  const TA_RetCode range = trevik::ta::CheckIndexRange(start_idx, end_idx);
  if (range != TA_SUCCESS) {
    return range;
  }
  if (high == nullptr || low == nullptr || out == nullptr || out_beg_idx == nullptr ||
      out_nb_element == nullptr) {
    return TA_BAD_PARAM;
  }
  period = trevik::ta::ResolvePeriod(period, kDefaultPeriod);
  if (!trevik::ta::PeriodInRange(period, 1)) {
    return TA_BAD_PARAM;
  }
  const int lookback = MovementLookback(period);
  if (start_idx < lookback) {
    start_idx = lookback;
  }
  if (start_idx > end_idx) {
    return trevik::ta::NothingToCompute(out_beg_idx, out_nb_element);
  }

  int written = 0;
  // With period 1, the raw one-bar movement is output.
  if (period == 1) {
    for (int today = start_idx; today <= end_idx; ++today) {
      out[written++] = OneBarMovement(high, low, today, direction);
    }
  } else {
    const double divisor = static_cast<double>(period);
    // The seed is the plain sum, not the mean, of the period − 1 movements ending at start_idx,
    // and it is output as is.
    int today = start_idx - lookback;
    double movement = 0.0;
    while (today < start_idx) {
      movement += OneBarMovement(high, low, ++today, direction);
    }
    out[written++] = movement;
    while (today < end_idx) {
      const double latest = OneBarMovement(high, low, ++today, direction);
      // Wilder's smoothing of a sum drops one period's share and adds today's movement; with
      // period 14, a sum of 14 and a movement of 2 give 14 − 1 + 2 = 15.
      movement = movement - (movement / divisor) + latest;
      out[written++] = movement;
    }
  }
  *out_beg_idx = start_idx;
  *out_nb_element = written;
  return TA_SUCCESS;
}

}  // namespace

extern "C" {

int TA_PLUS_DM_Lookback(int optInTimePeriod) {
  optInTimePeriod = trevik::ta::ResolvePeriod(optInTimePeriod, kDefaultPeriod);
  return trevik::ta::PeriodInRange(optInTimePeriod, 1) ? MovementLookback(optInTimePeriod) : -1;
}

// Both directions read the same bars, so they share one lookback.
int TA_MINUS_DM_Lookback(int optInTimePeriod) {
  return TA_PLUS_DM_Lookback(optInTimePeriod);
}

TA_RetCode TA_PLUS_DM(int startIdx, int endIdx, const double inHigh[], const double inLow[],
                      int optInTimePeriod, int* outBegIdx, int* outNBElement, double outReal[]) {
  return DirectionalMovement(startIdx, endIdx, inHigh, inLow, optInTimePeriod, Direction::kPlus,
                             outBegIdx, outNBElement, outReal);
}

TA_RetCode TA_MINUS_DM(int startIdx, int endIdx, const double inHigh[], const double inLow[],
                       int optInTimePeriod, int* outBegIdx, int* outNBElement, double outReal[]) {
  return DirectionalMovement(startIdx, endIdx, inHigh, inLow, optInTimePeriod, Direction::kMinus,
                             outBegIdx, outNBElement, outReal);
}

}  // extern "C"
