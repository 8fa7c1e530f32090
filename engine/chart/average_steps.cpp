/*
 * Runs simple, exponential and weighted moving averages over an input array in TA_MA's order of
 * operations and captures a small state from which the next element's output follows.
 * RunAverageForStep validates the call, treats period 1 as a copy, picks the first output index
 * and dispatches to one run function per type. Each run function writes the optional outputs and
 * fills the state. StepAverage later reads that state for element last + 1.
 */
#include "engine/chart/average_steps.h"

#include <algorithm>

namespace trevik {
namespace {

constexpr int kSimpleType = 0;
constexpr int kExponentialType = 1;
constexpr int kWeightedType = 2;
constexpr int kLastType = 8;
constexpr int kMaxPeriod = 100000;

// With a null `out` the values are only counted, so a caller can get the output count or the step
// state without an output buffer.
void Put(double* out, int& written, double value) {
  if (out != nullptr) {
    out[written] = value;
  }
  ++written;
}

// Running window sum; the newest value is added before the oldest leaves the window.
int RunSimple(const double* in, int first_output, int last, int period, AverageStepState& state,
              double* out) {
  const double divisor = static_cast<double>(period);
  // The first window starts period - 1 elements before the first output. For example, with
  // first_output 4 and period 3, in[2] and in[3] are summed before the loop adds in[4].
  int trailing = first_output - (period - 1);
  int today = trailing;
  double total = 0.0;
  while (today < first_output) {
    total += in[today++];
  }
  int written = 0;
  while (today <= last) {
    total += in[today++];
    const double window_total = total;
    // After this subtraction `total` holds only the newest period - 1 inputs. This is the value
    // kept in the state, and StepAverage adds the next x to it.
    total -= in[trailing++];
    Put(out, written, window_total / divisor);
  }
  state = AverageStepState{AverageStepKind::kSimple, total, 0.0, divisor};
  return written;
}

// Seeded with the plain mean of its first `period` inputs, then ((x - e) * k) + e.
int RunExponential(const double* in, int first_output, int last, int period,
                   AverageStepState& state, double* out) {
  // Smoothing factor: period 9 gives k = 0.2.
  const double k = 2.0 / static_cast<double>(period + 1);
  if (first_output > last) {
    // The seed window would take in the stepped element itself.
    state = AverageStepState{AverageStepKind::kUnusable, 0.0, 0.0, 0.0};
    return 0;
  }
  double sum = 0.0;
  for (int today = first_output - (period - 1); today <= first_output; ++today) {
    sum += in[today];
  }
  double average = sum / static_cast<double>(period);
  int written = 0;
  Put(out, written, average);
  for (int today = first_output + 1; today <= last; ++today) {
    average = ((in[today] - average) * k) + average;
    Put(out, written, average);
  }
  state = AverageStepState{AverageStepKind::kExponential, average, k, 0.0};
  return written;
}

// Weights 1..period as a running weighted sum and a running plain sum.
int RunWeighted(const double* in, int first_output, int last, int period, AverageStepState& state,
                double* out) {
  // Sum of the weights 1..period; period 4 gives 10.
  const double divider = static_cast<double>((period * (period + 1)) >> 1);
  const double newest_weight = static_cast<double>(period);
  int trailing = first_output - (period - 1);
  int today = trailing;
  double plain_sum = 0.0;
  double weighted_sum = 0.0;
  double weight = 1.0;
  while (today < first_output) {
    const double x = in[today++];
    plain_sum += x;
    weighted_sum += x * weight;
    weight += 1.0;
  }
  double leaving = 0.0;
  int written = 0;
  while (today <= last) {
    const double x = in[today++];
    plain_sum += x;
    plain_sum -= leaving;
    weighted_sum += x * newest_weight;
    leaving = in[trailing++];
    Put(out, written, weighted_sum / divider);
    // Subtracting the plain sum lowers every weight by one, so the oldest input drops to weight 0.
    // Left as it is after the last pass, `weighted_sum` is what StepAverage continues from by
    // adding x at weight period.
    weighted_sum -= plain_sum;
  }
  state = AverageStepState{AverageStepKind::kWeighted, weighted_sum, newest_weight, divider};
  return written;
}

}  // namespace

int RunAverageForStep(const double* in, int start, int last, int period, int type,
                      AverageStepState& state, double* out) {
  if (period < 1 || period > kMaxPeriod || type < 0 || type > kLastType || start < 0 ||
      last + 1 < start) {
    // TA_MA rejects the call or has nothing to do: no output anywhere.
    state = AverageStepState{AverageStepKind::kNoOutput, 0.0, 0.0, 0.0};
    return 0;
  }
  // Period 1 copies each input from `start` before the type is checked, so any type from 0 to 8
  // gives output here.
  if (period == 1) {
    int written = 0;
    for (int today = start; today <= last; ++today) {
      Put(out, written, in[today]);
    }
    state = AverageStepState{AverageStepKind::kCopy, 0.0, 0.0, 0.0};
    return written;
  }
  if (type != kSimpleType && type != kExponentialType && type != kWeightedType) {
    state = AverageStepState{AverageStepKind::kUnusable, 0.0, 0.0, 0.0};
    return 0;
  }
  // No output exists before index period - 1: start 0 with period 5 gives 4. A first_output equal
  // to last + 1 is let through, so the simple and weighted runs write nothing but still capture
  // the state for stepping element last + 1.
  const int first_output = std::max(start, period - 1);
  if (first_output > last + 1) {
    state = AverageStepState{AverageStepKind::kNoOutput, 0.0, 0.0, 0.0};
    return 0;
  }
  switch (type) {
    case kSimpleType:
      return RunSimple(in, first_output, last, period, state, out);
    case kExponentialType:
      return RunExponential(in, first_output, last, period, state, out);
    default:
      return RunWeighted(in, first_output, last, period, state, out);
  }
}

// Kinds without an output (kNoOutput, kUnusable) fall to 0.0.
double StepAverage(const AverageStepState& state, double x) {
  switch (state.kind) {
    case AverageStepKind::kCopy:
      return x;
    case AverageStepKind::kSimple:
      return (state.value + x) / state.divisor;
    case AverageStepKind::kExponential:
      return ((x - state.value) * state.factor) + state.value;
    case AverageStepKind::kWeighted:
      return (state.value + x * state.factor) / state.divisor;
    default:
      return 0.0;
  }
}

}  // namespace trevik
