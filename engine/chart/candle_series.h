#pragma once

#include "engine/chart/candle.h"

namespace trevik {

inline constexpr int kSeriesLength = 721;
inline constexpr int kOldestIndex = kSeriesLength - 1;    // index of the oldest kept candle
inline constexpr int kNewestElement = kSeriesLength - 1;  // array element mirroring candle 0

// A fixed series of candles, newest first (index 0 is the forming candle or the newest
// brick), with its close, high and low arrays oldest first (element 720 - k mirrors candle k).
// The arrays are the inputs of the indicator functions. Plain data: zero-filled means empty.
struct CandleSeries {
  Candle candles[kSeriesLength];
  double closes[kSeriesLength];
  double highs[kSeriesLength];
  double lows[kSeriesLength];

  // Every candle moves one index older (the oldest is dropped) and index 0 is cleared; each
  // array moves one element older (element 0 is dropped, element 720 keeps its value).
  void Roll();

  // Copies the close, high and low of candle `index` into array element 720 - index.
  void MirrorCandle(int index);

  // Copies every candle into the arrays.
  void MirrorAll();

  // Clears every candle and every array element.
  void Clear();
};

// Element of the oldest-first arrays that mirrors candle `index`.
constexpr int ElementOfCandle(int index) {
  return kNewestElement - index;
}

}  // namespace trevik
