#include "ta_moving_averages.h"

#include <array>
#include <cstddef>
#include <utility>

namespace trevik::ta {
namespace {

double SmoothingFactor(int period) {
  return 2.0 / static_cast<double>(period + 1);
}

// How an exponential stage blends a new value into its average.
enum class BlendForm {
  kStep,      // ((x - e) * k) + e
  kWeighted,  // (k * x) + ((1 - k) * e)
};

// One exponential average fed a value at a time. It is seeded with the plain mean of its first
// `period` inputs and then blends every further input.
class ExponentialStage {
 public:
  ExponentialStage(int period, BlendForm form)
      : period_(period), form_(form), k_(SmoothingFactor(period)), one_minus_k_(1.0 - k_) {}

  // Feeds one value; true once the stage holds an average.
  bool Add(double x) {
    if (seen_ < period_) {
      sum_ += x;
      if (++seen_ < period_) {
        return false;
      }
      value_ = sum_ / static_cast<double>(period_);
      return true;
    }
    if (form_ == BlendForm::kStep) {
      value_ = ((x - value_) * k_) + value_;
    } else {
      value_ = (k_ * x) + (one_minus_k_ * value_);
    }
    return true;
  }

  double value() const { return value_; }

 private:
  int period_;
  BlendForm form_;
  double k_;
  double one_minus_k_;
  int seen_ = 0;
  double sum_ = 0.0;
  double value_ = 0.0;
};

// Exponential stages where each one averages the output of the one before it.
template <std::size_t kDepth>
class ExponentialCascade {
 public:
  ExponentialCascade(int period, BlendForm form)
      : stages_(MakeStages(period, form, std::make_index_sequence<kDepth>{})) {}

  // Feeds one input; true once the deepest stage holds an average.
  bool Add(double x) {
    double value = x;
    for (auto& stage : stages_) {
      if (!stage.Add(value)) {
        return false;
      }
      value = stage.value();
    }
    return true;
  }

  // Average held by stage `depth` (1 = the stage fed with the input).
  double level(std::size_t depth) const { return stages_[depth - 1].value(); }

 private:
  template <std::size_t... kIndex>
  static std::array<ExponentialStage, kDepth> MakeStages(int period, BlendForm form,
                                                         std::index_sequence<kIndex...>) {
    return {((void)kIndex, ExponentialStage(period, form))...};
  }

  std::array<ExponentialStage, kDepth> stages_;
};

// Runs a cascade over in[start - lookback .. end] and writes combine(cascade) for start..end.
template <std::size_t kDepth, typename Combine>
void RunCascade(const double* in, int start, int end, int period, BlendForm form, Combine combine,
                double* out) {
  ExponentialCascade<kDepth> cascade(period, form);
  const int first = start - static_cast<int>(kDepth) * (period - 1);
  int written = 0;
  for (int today = first; today <= end; ++today) {
    if (cascade.Add(in[today])) {
      out[written++] = combine(cascade);
    }
  }
}

}  // namespace

int AverageLookback(int period, TA_MAType type) {
  if (period <= 1) {
    return 0;
  }
  switch (type) {
    case TA_MAType_SMA:
    case TA_MAType_EMA:
    case TA_MAType_WMA:
    case TA_MAType_TRIMA:
      return period - 1;
    case TA_MAType_DEMA:
      return 2 * (period - 1);
    case TA_MAType_TEMA:
      return 3 * (period - 1);
    case TA_MAType_KAMA:
      return period;
    case TA_MAType_MAMA:
      return kMesaLookback;
    case TA_MAType_T3:
      return 6 * (period - 1);
  }
  return 0;
}

void ComputeAverage(const double* in, int start, int end, int period, TA_MAType type, double* out) {
  if (period == 1) {
    for (int today = start; today <= end; ++today) {
      out[today - start] = in[today];
    }
    return;
  }
  switch (type) {
    case TA_MAType_SMA:
      SimpleAverage(in, start, end, period, out);
      return;
    case TA_MAType_EMA:
      ExponentialAverage(in, start, end, period, out);
      return;
    case TA_MAType_WMA:
      WeightedAverage(in, start, end, period, out);
      return;
    case TA_MAType_DEMA:
      DoubleExponentialAverage(in, start, end, period, out);
      return;
    case TA_MAType_TEMA:
      TripleExponentialAverage(in, start, end, period, out);
      return;
    case TA_MAType_TRIMA:
      TriangularAverage(in, start, end, period, out);
      return;
    case TA_MAType_KAMA:
      KaufmanAdaptiveAverage(in, start, end, period, out);
      return;
    case TA_MAType_MAMA:
      MesaAdaptiveAverage(in, start, end, out);
      return;
    case TA_MAType_T3:
      T3Average(in, start, end, period, out);
      return;
  }
}

// A running window sum: the newest value is added before the oldest leaves.
void SimpleAverage(const double* in, int start, int end, int period, double* out) {
  const double divisor = static_cast<double>(period);
  int trailing = start - (period - 1);
  int today = trailing;
  double total = 0.0;
  while (today < start) {
    total += in[today++];
  }
  int written = 0;
  while (today <= end) {
    total += in[today++];
    const double window_total = total;
    total -= in[trailing++];
    out[written++] = window_total / divisor;
  }
}

void ExponentialAverage(const double* in, int start, int end, int period, double* out) {
  RunCascade<1>(
      in, start, end, period, BlendForm::kStep,
      [](const ExponentialCascade<1>& e) { return e.level(1); }, out);
}

void DoubleExponentialAverage(const double* in, int start, int end, int period, double* out) {
  RunCascade<2>(
      in, start, end, period, BlendForm::kStep,
      [](const ExponentialCascade<2>& e) { return (2.0 * e.level(1)) - e.level(2); }, out);
}

void TripleExponentialAverage(const double* in, int start, int end, int period, double* out) {
  RunCascade<3>(
      in, start, end, period, BlendForm::kStep,
      [](const ExponentialCascade<3>& e) {
        return e.level(3) + ((3.0 * e.level(1)) - (3.0 * e.level(2)));
      },
      out);
}

// Six cascaded averages mixed with the weights of volume factor 0.7.
void T3Average(const double* in, int start, int end, int period, double* out) {
  constexpr double kVolumeFactor = 0.7;
  const double square = kVolumeFactor * kVolumeFactor;
  const double c1 = -square * kVolumeFactor;
  const double c2 = 3.0 * (square - c1);
  const double c3 = -6.0 * square - 3.0 * (kVolumeFactor - c1);
  const double c4 = 1.0 + 3.0 * kVolumeFactor - c1 + 3.0 * square;
  RunCascade<6>(
      in, start, end, period, BlendForm::kWeighted,
      [=](const ExponentialCascade<6>& e) {
        return c1 * e.level(6) + c2 * e.level(5) + c3 * e.level(4) + c4 * e.level(3);
      },
      out);
}

// Weights 1..period kept as a running weighted sum and a running plain sum.
void WeightedAverage(const double* in, int start, int end, int period, double* out) {
  const double divider = static_cast<double>((period * (period + 1)) >> 1);
  const double newest_weight = static_cast<double>(period);
  int trailing = start - (period - 1);
  int today = trailing;
  double plain_sum = 0.0;
  double weighted_sum = 0.0;
  double weight = 1.0;
  while (today < start) {
    const double x = in[today++];
    plain_sum += x;
    weighted_sum += x * weight;
    weight += 1.0;
  }
  double leaving = 0.0;
  int written = 0;
  while (today <= end) {
    const double x = in[today++];
    plain_sum += x;
    plain_sum -= leaving;
    weighted_sum += x * newest_weight;
    leaving = in[trailing++];
    out[written++] = weighted_sum / divider;
    weighted_sum -= plain_sum;
  }
}

// Triangular weights rising to the middle of the window and falling after it, kept as a
// running numerator with the sums of the rising and the falling half.
void TriangularAverage(const double* in, int start, int end, int period, double* out) {
  const int half = period >> 1;
  const bool odd = (period % 2) == 1;
  const double factor = odd ? 1.0 / static_cast<double>((half + 1) * (half + 1))
                            : 1.0 / static_cast<double>(half * (half + 1));
  int trailing = start - (period - 1);
  int middle = odd ? trailing + half : trailing + half - 1;
  int today = middle + half;

  double numerator = 0.0;
  double rising = 0.0;
  for (int i = middle; i >= trailing; --i) {
    rising += in[i];
    numerator += rising;
  }
  double falling = 0.0;
  ++middle;
  for (int i = middle; i <= today; ++i) {
    falling += in[i];
    numerator += falling;
  }

  int written = 0;
  double leaving = in[trailing++];
  out[written++] = numerator * factor;
  ++today;
  while (today <= end) {
    numerator -= rising;
    rising -= leaving;
    const double crossing = in[middle++];
    rising += crossing;
    if (odd) {
      numerator += falling;
      falling -= crossing;
    } else {
      falling -= crossing;
      numerator += falling;
    }
    const double entering = in[today++];
    falling += entering;
    numerator += entering;
    leaving = in[trailing++];
    out[written++] = numerator * factor;
  }
}

}  // namespace trevik::ta
