// Moving average kernels behind TA_MA. Each kernel fills out[0..end-start] with the averages
// at start..end and requires period >= 2, start >= its lookback and start <= end.
#ifndef TREVIK_TA_TA_MOVING_AVERAGES_H
#define TREVIK_TA_TA_MOVING_AVERAGES_H

#include "ta_libc.h"

namespace trevik::ta {

// Values before the first average; period 1 (a copy) needs none. Period and type must be valid.
int AverageLookback(int period, TA_MAType type);

// Dispatches on type; period 1 copies the input.
void ComputeAverage(const double* in, int start, int end, int period, TA_MAType type, double* out);

void SimpleAverage(const double* in, int start, int end, int period, double* out);
void ExponentialAverage(const double* in, int start, int end, int period, double* out);
void WeightedAverage(const double* in, int start, int end, int period, double* out);
void DoubleExponentialAverage(const double* in, int start, int end, int period, double* out);
void TripleExponentialAverage(const double* in, int start, int end, int period, double* out);
void TriangularAverage(const double* in, int start, int end, int period, double* out);
void T3Average(const double* in, int start, int end, int period, double* out);
void KaufmanAdaptiveAverage(const double* in, int start, int end, int period, double* out);
// The MAMA line (fast limit 0.5, slow limit 0.05); it does not depend on a period.
void MesaAdaptiveAverage(const double* in, int start, int end, double* out);

inline constexpr int kMesaLookback = 32;

}  // namespace trevik::ta

#endif  // TREVIK_TA_TA_MOVING_AVERAGES_H
