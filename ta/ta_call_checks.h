// Argument checks and result helpers shared by every exported indicator function.
#ifndef TREVIK_TA_TA_CALL_CHECKS_H
#define TREVIK_TA_TA_CALL_CHECKS_H

#include "ta_libc.h"

namespace trevik::ta {

inline constexpr int kMaxPeriod = 100000;

// The index pair a caller asked for; TA_SUCCESS when it is usable.
inline TA_RetCode CheckIndexRange(int start_idx, int end_idx) {
  if (start_idx < 0) {
    return TA_OUT_OF_RANGE_START_INDEX;
  }
  if (end_idx < 0 || end_idx < start_idx) {
    return TA_OUT_OF_RANGE_END_INDEX;
  }
  return TA_SUCCESS;
}

// Replaces TA_INTEGER_DEFAULT by the function's default period.
inline int ResolvePeriod(int period, int default_period) {
  return period == TA_INTEGER_DEFAULT ? default_period : period;
}

inline bool PeriodInRange(int period, int min_period) {
  return period >= min_period && period <= kMaxPeriod;
}

// Replaces TA_INTEGER_DEFAULT by the simple average; false for an unknown type.
inline bool ResolveAverageType(TA_MAType& type) {
  const int value = static_cast<int>(type);
  if (value == TA_INTEGER_DEFAULT) {
    type = TA_MAType_SMA;
    return true;
  }
  return value >= TA_MAType_SMA && value <= TA_MAType_T3;
}

// A successful call whose range holds no computable value.
inline TA_RetCode NothingToCompute(int* out_beg_idx, int* out_nb_element) {
  *out_beg_idx = 0;
  *out_nb_element = 0;
  return TA_SUCCESS;
}

}  // namespace trevik::ta

#endif  // TREVIK_TA_TA_CALL_CHECKS_H
