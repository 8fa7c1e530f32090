// TA_MACDEXT: the difference of a fast and a slow average of any type, its signal average and
// the histogram between them.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "ta_call_checks.h"
#include "ta_libc.h"
#include "ta_moving_averages.h"

namespace {

// Holds the raw optional inputs; after ResolveMacdArguments succeeds, fast_period is never above
// slow_period.
struct MacdArguments {
  int fast_period;
  TA_MAType fast_type;
  int slow_period;
  TA_MAType slow_type;
  int signal_period;
  TA_MAType signal_type;
};

// The two work lines of a series of up to this many elements live on the stack, so that a
// call over the engine's 721-element series allocates nothing; longer inputs use the heap.
constexpr std::size_t kStackLineLength = 2048;

// Periods used when the caller asks for the default.
constexpr int kDefaultFastPeriod = 12;
constexpr int kDefaultSlowPeriod = 26;
constexpr int kDefaultSignalPeriod = 9;

// Fills defaults, validates, and puts the shorter average first.
bool ResolveMacdArguments(MacdArguments& args) {
  using trevik::ta::PeriodInRange;
  using trevik::ta::ResolvePeriod;
  args.fast_period = ResolvePeriod(args.fast_period, kDefaultFastPeriod);
  args.slow_period = ResolvePeriod(args.slow_period, kDefaultSlowPeriod);
  args.signal_period = ResolvePeriod(args.signal_period, kDefaultSignalPeriod);
  if (!PeriodInRange(args.fast_period, 2) || !PeriodInRange(args.slow_period, 2) ||
      !PeriodInRange(args.signal_period, 1) || !trevik::ta::ResolveAverageType(args.fast_type) ||
      !trevik::ta::ResolveAverageType(args.slow_type) ||
      !trevik::ta::ResolveAverageType(args.signal_type)) {
    return false;
  }
  // Swapping keeps the MACD as the shorter average minus the longer one; fast 26 and slow 12
  // become fast 12 and slow 26, each keeping its own type.
  if (args.slow_period < args.fast_period) {
    std::swap(args.slow_period, args.fast_period);
    std::swap(args.slow_type, args.fast_type);
  }
  return true;
}

int SignalLookback(const MacdArguments& args) {
  return trevik::ta::AverageLookback(args.signal_period, args.signal_type);
}

int MacdLookback(const MacdArguments& args) {
  const int fast = trevik::ta::AverageLookback(args.fast_period, args.fast_type);
  const int slow = trevik::ta::AverageLookback(args.slow_period, args.slow_type);
  // The MACD line exists once the slower average has output, and the signal needs its own lookback
  // on that line; EMA 12, EMA 26 and EMA 9 give max(11, 25) + 8 = 33.
  return (fast > slow ? fast : slow) + SignalLookback(args);
}

}  // namespace

extern "C" {

int TA_MACDEXT_Lookback(int optInFastPeriod, TA_MAType optInFastMAType, int optInSlowPeriod,
                        TA_MAType optInSlowMAType, int optInSignalPeriod,
                        TA_MAType optInSignalMAType) {
  MacdArguments args{optInFastPeriod, optInFastMAType,   optInSlowPeriod,
                     optInSlowMAType, optInSignalPeriod, optInSignalMAType};
  if (!ResolveMacdArguments(args)) {
    return -1;
  }
  return MacdLookback(args);
}

TA_RetCode TA_MACDEXT(int startIdx, int endIdx, const double inReal[], int optInFastPeriod,
                      TA_MAType optInFastMAType, int optInSlowPeriod, TA_MAType optInSlowMAType,
                      int optInSignalPeriod, TA_MAType optInSignalMAType, int* outBegIdx,
                      int* outNBElement, double outMACD[], double outMACDSignal[],
                      double outMACDHist[]) {
  const TA_RetCode range = trevik::ta::CheckIndexRange(startIdx, endIdx);
  if (range != TA_SUCCESS) {
    return range;
  }
  MacdArguments args{optInFastPeriod, optInFastMAType,   optInSlowPeriod,
                     optInSlowMAType, optInSignalPeriod, optInSignalMAType};
  if (inReal == nullptr || outMACD == nullptr || outMACDSignal == nullptr ||
      outMACDHist == nullptr || outBegIdx == nullptr || outNBElement == nullptr ||
      !ResolveMacdArguments(args)) {
    return TA_BAD_PARAM;
  }
  const int lookback = MacdLookback(args);
  if (startIdx < lookback) {
    startIdx = lookback;
  }
  if (startIdx > endIdx) {
    return trevik::ta::NothingToCompute(outBegIdx, outNBElement);
  }

  // Both averages start early enough for the signal average to have its lookback.
  const int signal_lookback = SignalLookback(args);
  // The lines start signal_lookback before startIdx so that the signal's first output lands on
  // startIdx; with startIdx 33 and signal lookback 8 the lines start at 25, where the slow EMA
  // first has a value. Because startIdx is at least MacdLookback, line_start is never below either
  // average's lookback.
  const int line_start = startIdx - signal_lookback;
  const int line_count = endIdx - line_start + 1;
  const auto line_size = static_cast<std::size_t>(line_count);
  // This buffer is reserved on every call, even when the heap buffer is used instead.
  double stack_lines[2 * kStackLineLength];
  std::unique_ptr<double[]> heap_lines;
  double* lines = stack_lines;
  if (line_size > kStackLineLength) {
    // nothrow turns an allocation failure into a null pointer, so it is reported as TA_ALLOC_ERR
    // instead of throwing through the C interface.
    heap_lines.reset(new (std::nothrow) double[2 * line_size]);
    if (heap_lines == nullptr) {
      *outBegIdx = 0;  // a caller that ignores the code sees no output
      *outNBElement = 0;
      return TA_ALLOC_ERR;
    }
    lines = heap_lines.get();
  }
  // One buffer holds both lines: the first half takes the fast average and then the MACD, the
  // second half the slow average.
  double* const macd_line = lines;
  double* const slow_line = lines + line_size;
  trevik::ta::ComputeAverage(inReal, line_start, endIdx, args.slow_period, args.slow_type,
                             slow_line);
  trevik::ta::ComputeAverage(inReal, line_start, endIdx, args.fast_period, args.fast_type,
                             macd_line);
  for (std::size_t i = 0; i < line_size; ++i) {
    // The difference overwrites the fast average in place, as that average is not needed
    // afterwards.
    macd_line[i] = macd_line[i] - slow_line[i];
  }

  // The signal kernel's start is signal_lookback within the MACD line, which is exactly its
  // lookback, so its first output, written to outMACDSignal[0], belongs to startIdx.
  trevik::ta::ComputeAverage(macd_line, signal_lookback, line_count - 1, args.signal_period,
                             args.signal_type, outMACDSignal);
  const int count = endIdx - startIdx + 1;
  for (int i = 0; i < count; ++i) {
    // Shifting by signal_lookback aligns each MACD value with the signal value of the same bar.
    outMACD[i] = macd_line[i + signal_lookback];
    outMACDHist[i] = outMACD[i] - outMACDSignal[i];
  }
  *outBegIdx = startIdx;
  *outNBElement = count;
  return TA_SUCCESS;
}

}  // extern "C"
