// The two averages whose smoothing adapts to the market: Kaufman's efficiency-ratio average
// and the MESA adaptive average driven by a Hilbert transform of the smoothed price.
#include <array>
#include <cmath>
#include <cstddef>

#include "ta_moving_averages.h"

namespace trevik::ta {
namespace {

// True only strictly inside plus or minus 0.00000001, so a window whose path length is about zero
// is never divided by.
bool IsNearZero(double v) {
  return -0.00000001 < v && v < 0.00000001;
}

// Kaufman: the smoothing constant squared, between the 2- and 30-bar exponential factors.
class KaufmanSmoothing {
 public:
  // The efficiency ratio is |net change| / path length, taken as 1 when the path is near zero or
  // not longer than the net change. The constant then runs from 2/31 at ratio 0 to 2/3 at ratio 1;
  // for example, ratio 0.5 gives 0.0645 + 0.5 × 0.6022 = 0.3656, which squared is 0.1337.
  double Constant(double net_change, double path_length) const {
    double ratio = 1.0;
    if (!(path_length <= net_change || IsNearZero(path_length))) {
      ratio = std::fabs(net_change / path_length);
    }
    const double constant = (ratio * kDiff) + kSlowest;
    return constant * constant;
  }

 private:
  static constexpr double kSlowest = 2.0 / (30.0 + 1.0);
  static constexpr double kDiff = 2.0 / (2.0 + 1.0) - kSlowest;
};

// Hilbert transform of one series, run on alternate bars: even and odd bars each keep their
// own taps, so the taps three steps back are the bars six and four back of the same parity.
class HilbertTransform {
 public:
  // Returns gain × (kA·x + kB·x1 − kB·x2 − kA·x3), where x1 to x3 are the inputs of one to three
  // earlier calls of the same parity. oldest[slot] holds the scaled input of three such calls back
  // only while the caller cycles slot through 0..2.
  double Apply(double input, std::size_t parity, std::size_t slot, double period_gain) {
    Taps& taps = taps_[parity];
    const double scaled = kA * input;
    double result = -taps.oldest[slot];
    taps.oldest[slot] = scaled;
    result += scaled;
    // The old previous holds the input of two calls back, so it must be taken out before
    // previous_input is turned into the new previous.
    result -= taps.previous;
    taps.previous = kB * taps.previous_input;
    result += taps.previous;
    taps.previous_input = input;
    result *= period_gain;
    return result;
  }

 private:
  static constexpr double kA = 0.0962;
  static constexpr double kB = 0.5769;
  struct Taps {
    std::array<double, 3> oldest{};
    double previous = 0.0;
    double previous_input = 0.0;
  };
  std::array<Taps, 2> taps_{};
};

// The 4-3-2-1 weighted average of the price that feeds the cycle measurement.
class PriceSmoother {
 public:
  PriceSmoother(const double* in, int first) : in_(in), trailing_(first) {
    for (int i = 0; i < 3; ++i) {
      const double x = in[first + i];
      plain_sum_ += x;
      weighted_sum_ += x * static_cast<double>(i + 1);
    }
  }

  // The new price enters at weight 4 and the sum is divided by 10, the total of weights 1 to 4.
  // Subtracting the plain sum afterwards lowers every weight by one, so the oldest price reaches
  // weight 0 and leaves the plain sum on the next call.
  double Add(double price) {
    plain_sum_ += price;
    plain_sum_ -= leaving_;
    weighted_sum_ += price * 4.0;
    leaving_ = in_[trailing_++];
    const double smoothed = weighted_sum_ * 0.1;
    weighted_sum_ -= plain_sum_;
    return smoothed;
  }

 private:
  const double* in_;
  int trailing_;
  double plain_sum_ = 0.0;
  double weighted_sum_ = 0.0;
  double leaving_ = 0.0;
};

}  // namespace

// The window spans `period` one-bar steps ending today: its net change over the sum of the
// absolute steps is the efficiency ratio. The first average starts from the close before start.
void KaufmanAdaptiveAverage(const double* in, int start, int end, int period, double* out) {
  const KaufmanSmoothing smoothing;
  // Reads from in[start − period], so start must be at least period; with period 10 and start 10,
  // the window runs from bar 0 to bar 10.
  int trailing = start - period;
  double path_length = 0.0;
  for (int i = trailing; i < start; ++i) {
    path_length += std::fabs(in[i] - in[i + 1]);
  }
  double trailing_value = in[trailing];
  double net_change = in[start] - in[trailing++];
  double average = in[start - 1];
  average = ((in[start] - average) * smoothing.Constant(net_change, path_length)) + average;
  int written = 0;
  out[written++] = average;
  for (int today = start + 1; today <= end; ++today) {
    const double latest = in[today];
    const double oldest = in[trailing++];
    net_change = latest - oldest;
    // Slides the window by one bar: the step out of the old oldest bar leaves the path and the
    // step into today enters it.
    path_length -= std::fabs(trailing_value - oldest);
    path_length += std::fabs(latest - in[today - 1]);
    trailing_value = oldest;
    average = ((latest - average) * smoothing.Constant(net_change, path_length)) + average;
    out[written++] = average;
  }
}

void MesaAdaptiveAverage(const double* in, int start, int end, double* out) {
  constexpr double kFastLimit = 0.5;
  constexpr double kSlowLimit = 0.05;
  const double rad_to_deg = 180.0 / (4.0 * std::atan(1.0));

  // Three bars prime the smoother and nine more fill its window; these twelve bars produce no
  // output.
  int today = start - kMesaLookback;
  PriceSmoother smoother(in, today);
  today += 3;
  for (int i = 0; i < 9; ++i) {
    smoother.Add(in[today++]);
  }

  HilbertTransform detrender_filter;
  HilbertTransform q1_filter;
  HilbertTransform ji_filter;
  HilbertTransform jq_filter;
  std::size_t slot = 0;
  double period = 0.0;
  double prev_i2 = 0.0;
  double prev_q2 = 0.0;
  double re = 0.0;
  double im = 0.0;
  double mama = 0.0;
  double i1_for_odd_prev3 = 0.0;
  double i1_for_even_prev3 = 0.0;
  double i1_for_odd_prev2 = 0.0;
  double i1_for_even_prev2 = 0.0;
  double prev_phase = 0.0;
  int written = 0;

  while (today <= end) {
    // Uses the period measured on the previous bar; on the first pass period is 0, so the gain is
    // 0.54.
    const double gain = (0.075 * period) + 0.54;
    const double price = in[today];
    const double smoothed = smoother.Add(price);
    const bool even = (today % 2) == 0;
    const std::size_t parity = even ? 0 : 1;
    const double detrender = detrender_filter.Apply(smoothed, parity, slot, gain);
    const double q1 = q1_filter.Apply(detrender, parity, slot, gain);
    // i1 is the detrender of three bars earlier: below, each bar pushes its detrender into the
    // pipeline read by bars of the other parity.
    const double i1 = even ? i1_for_even_prev3 : i1_for_odd_prev3;
    const double ji = ji_filter.Apply(i1, parity, slot, gain);
    const double jq = jq_filter.Apply(q1, parity, slot, gain);
    // slot moves only after even bars, so each parity advances one slot per pair of bars and
    // returns to a slot after three of its own calls.
    if (even && ++slot == 3) {
      slot = 0;
    }
    const double q2 = (0.2 * (q1 + ji)) + (0.8 * prev_q2);
    const double i2 = (0.2 * (i1 - jq)) + (0.8 * prev_i2);
    if (even) {
      i1_for_odd_prev3 = i1_for_odd_prev2;
      i1_for_odd_prev2 = detrender;
    } else {
      i1_for_even_prev3 = i1_for_even_prev2;
      i1_for_even_prev2 = detrender;
    }
    const double phase = i1 != 0.0 ? std::atan(q1 / i1) * rad_to_deg : 0.0;

    // A falling phase speeds the average: a drop of 5 degrees gives alpha 0.5 / 5 = 0.1, a drop of
    // 20 gives 0.025, which is raised to 0.05, and any change of at most 1 gives 0.5.
    double phase_change = prev_phase - phase;
    prev_phase = phase;
    if (phase_change < 1.0) {
      phase_change = 1.0;
    }
    double alpha = kFastLimit;
    if (phase_change > 1.0) {
      alpha = kFastLimit / phase_change;
      if (alpha < kSlowLimit) {
        alpha = kSlowLimit;
      }
    }
    mama = (alpha * price) + ((1 - alpha) * mama);
    if (today >= start) {
      out[written++] = mama;
    }

    re = (0.2 * ((i2 * prev_i2) + (q2 * prev_q2))) + (0.8 * re);
    im = (0.2 * ((i2 * prev_q2) - (q2 * prev_i2))) + (0.8 * im);
    prev_q2 = q2;
    prev_i2 = i2;
    const double previous_period = period;
    if (im != 0.0 && re != 0.0) {
      period = 360.0 / (std::atan(im / re) * rad_to_deg);
    }
    // The limits of 1.5 and 0.67 times the last period come before the 6..50 clamp, so the clamp
    // wins. On the first pass the last period is 0, both limits pull the period to 0, the floor
    // makes it 6 and smoothing gives 0.2 × 6 = 1.2; the next pass gives 0.2 × 6 + 0.8 × 1.2 =
    // 2.16.
    const double upper = 1.5 * previous_period;
    if (period > upper) {
      period = upper;
    }
    const double lower = 0.67 * previous_period;
    if (period < lower) {
      period = lower;
    }
    if (period < 6) {
      period = 6;
    } else if (period > 50) {
      period = 50;
    }
    period = (0.2 * period) + (0.8 * previous_period);
    ++today;
  }
}

}  // namespace trevik::ta
