#pragma once

#include "engine/chart/indicator_state.h"

namespace trevik {

// Runs the moving average of `type` and `period` over in[0 .. last] exactly as TA_MA(start,
// last) computes it (same operations in the same order), writes its outputs to `out` (room for
// last + 1 values; may be null) and returns their count. `state` receives what is needed to
// compute the output for element last + 1 from that element alone, as TA_MA(start, last + 1)
// would: its kind is kUnusable for the average types that are not stepped (recompute in full).
int RunAverageForStep(const double* in, int start, int last, int period, int type,
                      AverageStepState& state, double* out);

// The output for the element after the captured range when that element is `x`. Only for the
// kinds that have an output.
double StepAverage(const AverageStepState& state, double x);

}  // namespace trevik
