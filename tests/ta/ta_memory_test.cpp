// Memory use of TA_MACDEXT: a call over an input the size of the engine's series allocates
// nothing, longer inputs use the heap and still follow the definition, and a failed
// allocation is reported as TA_ALLOC_ERR instead of an exception.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "ta_libc.h"

#if defined(TREVIK_OWN_TA_LIBRARY)

namespace {
// Replaces every global operator new and delete so that each allocation in the process is counted
// and can be made to fail, then checks TA_MACDEXT under that. Allocate is the single path: while
// refuse_allocations is set it returns null, which the throwing forms turn into std::bad_alloc and
// the nothrow forms pass on. Tests read allocation_count before and after a call, and
// MacdWithoutMemory sets and clears refusal around one call. The file builds only when
// TREVIK_OWN_TA_LIBRARY is defined.
std::atomic<long> allocation_count{0};
std::atomic<bool> refuse_allocations{false};
}  // namespace

// Every form of allocation is replaced (also where a sanitizer brings its own), each pairing
// malloc with free; the compiler cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Refused requests are not counted. A zero-byte request is raised to 1 so malloc returns a
// distinct non-null pointer, as operator new requires.
void* Allocate(std::size_t size) noexcept {
  if (refuse_allocations.load(std::memory_order_relaxed)) {
    return nullptr;
  }
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* AllocateOrThrow(std::size_t size) {
  if (void* memory = Allocate(size)) {
    return memory;
  }
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
// Every form frees with std::free because Allocate takes all memory from std::malloc.
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

namespace trevik {
namespace {

std::vector<double> Prices(int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    // Prices stay near 15000 on a grid of 0.25, since the wave is rounded before the 0.25 step is
    // applied.
    values.push_back(15000.0 + 0.25 * std::round(40.0 * std::sin(0.05 * i) + 0.01 * i));
  }
  return values;
}

// Holds one TA_MACDEXT call's return code, begin, count and three output buffers, each as long as
// the input.
struct MacdRun {
  TA_RetCode code;
  int begin;
  int count;
  std::vector<double> macd;
  std::vector<double> signal;
  std::vector<double> histogram;
};

// The same average type serves for fast, slow and signal over the whole input.
MacdRun RunMacd(const std::vector<double>& in, int fast, int slow, int signal, TA_MAType type) {
  const std::size_t size = in.size();
  MacdRun run{TA_SUCCESS,
              -1,
              -1,
              std::vector<double>(size),
              std::vector<double>(size),
              std::vector<double>(size)};
  run.code =
      TA_MACDEXT(0, static_cast<int>(size) - 1, in.data(), fast, type, slow, type, signal, type,
                 &run.begin, &run.count, run.macd.data(), run.signal.data(), run.histogram.data());
  return run;
}

constexpr TA_MAType kTypes[] = {TA_MAType_SMA,  TA_MAType_EMA,  TA_MAType_WMA,
                                TA_MAType_DEMA, TA_MAType_TEMA, TA_MAType_TRIMA,
                                TA_MAType_KAMA, TA_MAType_MAMA, TA_MAType_T3};

TEST(TaMacdExtMemory, CallsUpToTwoThousandElementsAllocateNothing) {
  for (const int size : {721, 2048}) {
    const std::vector<double> prices = Prices(size);
    std::vector<double> macd(prices.size());
    std::vector<double> signal(prices.size());
    std::vector<double> histogram(prices.size());
    for (const TA_MAType type : kTypes) {
      SCOPED_TRACE(std::to_string(size) + " type " + std::to_string(static_cast<int>(type)));
      int begin = 0;
      int count = 0;
      // The output vectors are made before the counter is read, so only allocations inside
      // TA_MACDEXT can show up in the difference.
      const long before = allocation_count.load();
      ASSERT_EQ(TA_MACDEXT(0, size - 1, prices.data(), 20, type, 50, type, 4, type, &begin, &count,
                           macd.data(), signal.data(), histogram.data()),
                TA_SUCCESS);
      EXPECT_EQ(allocation_count.load() - before, 0);
      EXPECT_GT(count, 0);
    }
  }
}

// MACD is the fast minus the slow average, both started where the signal average still has
// its lookback before the first output; the signal averages that line.
TEST(TaMacdExtMemory, LongAndShortInputsFollowTheDefinition) {
  // 2049 and 6000 go past the sizes the first test found allocation-free. For SMA, lookbacks are
  // period - 1, so the total is 49 + 3 = 52, the line starts at 49 and the first output is at 52.
  for (const int size : {721, 2048, 2049, 6000}) {
    const std::vector<double> prices = Prices(size);
    for (const TA_MAType type : {TA_MAType_SMA, TA_MAType_EMA, TA_MAType_DEMA}) {
      SCOPED_TRACE(std::to_string(size) + " type " + std::to_string(static_cast<int>(type)));
      const MacdRun run = RunMacd(prices, 20, 50, 4, type);
      ASSERT_EQ(run.code, TA_SUCCESS);
      const int signal_lookback = TA_MA_Lookback(4, type);
      const int line_start = TA_MACDEXT_Lookback(20, type, 50, type, 4, type) - signal_lookback;
      const int line_count = size - line_start;
      std::vector<double> fast(static_cast<std::size_t>(line_count));
      std::vector<double> slow(static_cast<std::size_t>(line_count));
      int begin = 0;
      int count = 0;
      ASSERT_EQ(TA_MA(line_start, size - 1, prices.data(), 20, type, &begin, &count, fast.data()),
                TA_SUCCESS);
      ASSERT_EQ(count, line_count);
      ASSERT_EQ(TA_MA(line_start, size - 1, prices.data(), 50, type, &begin, &count, slow.data()),
                TA_SUCCESS);
      ASSERT_EQ(count, line_count);
      std::vector<double> line(static_cast<std::size_t>(line_count));
      for (std::size_t i = 0; i < line.size(); ++i) {
        line[i] = fast[i] - slow[i];
      }
      std::vector<double> signal(line.size());
      ASSERT_EQ(TA_MA(0, line_count - 1, line.data(), 4, type, &begin, &count, signal.data()),
                TA_SUCCESS);
      ASSERT_EQ(run.count, count);
      ASSERT_EQ(run.begin, line_start + signal_lookback);
      for (int i = 0; i < run.count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Output i lines up with line[i + signal_lookback], since the signal average consumes that
        // many line values before its first output.
        ASSERT_EQ(run.macd[at], line[at + static_cast<std::size_t>(signal_lookback)]) << i;
        ASSERT_EQ(run.signal[at], signal[at]) << i;
        ASSERT_EQ(run.histogram[at], run.macd[at] - run.signal[at]) << i;
      }
    }
  }
}

// Runs TA_MACDEXT over prices[0..end] while every allocation fails; false when an exception
// left the call.
bool MacdWithoutMemory(const std::vector<double>& prices, int end, TA_RetCode& code, int& begin,
                       int& count) {
  // The output vectors are allocated before refusal starts, so only allocations inside TA_MACDEXT
  // are refused.
  std::vector<double> macd(prices.size());
  std::vector<double> signal(prices.size());
  std::vector<double> histogram(prices.size());
  bool returned = true;
  refuse_allocations.store(true);
  try {
    code = TA_MACDEXT(0, end, prices.data(), 20, TA_MAType_EMA, 50, TA_MAType_EMA, 4, TA_MAType_EMA,
                      &begin, &count, macd.data(), signal.data(), histogram.data());
  } catch (...) {
    returned = false;
  }
  // Refusal is lifted even after a caught exception, so later allocations, the test framework's
  // included, succeed.
  refuse_allocations.store(false);
  return returned;
}

TEST(TaMacdExtMemory, AFailedAllocationIsReportedAsAnAllocationError) {
  // 6000 prices exceed the size handled without allocation, so the call must return TA_ALLOC_ERR
  // with zero begin and count instead of throwing.
  const std::vector<double> prices = Prices(6000);
  TA_RetCode code = TA_SUCCESS;
  int begin = -1;
  int count = -1;
  EXPECT_TRUE(MacdWithoutMemory(prices, 5999, code, begin, count));
  EXPECT_EQ(code, TA_ALLOC_ERR);
  EXPECT_EQ(static_cast<int>(TA_ALLOC_ERR), 3);
  EXPECT_EQ(begin, 0);
  EXPECT_EQ(count, 0);

  // The engine's series needs no allocation, so it is computed all the same.
  EXPECT_TRUE(MacdWithoutMemory(prices, 720, code, begin, count));
  EXPECT_EQ(code, TA_SUCCESS);
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace trevik

#endif  // TREVIK_OWN_TA_LIBRARY
