#include "engine/chart/bricks.h"

#include <cmath>
#include <cstdio>

#include "engine/chart/indicators.h"
#include "engine/chart/line_direction.h"

namespace trevik {
namespace {

// The walk over the history: close of the last brick, the thresholds of the next bricks and
// the direction of the last brick.
struct BrickWalk {
  double last = 0.0;
  double up = 0.0;
  double down = 0.0;
  std::int32_t direction = 0;
  bool started = false;
};

void CopyText(char* target, std::size_t size, const char* text) {
  std::snprintf(target, size, "%s", text == nullptr ? "" : text);
}

// Keeps a brick with the date and time of the history candle that made it.
void KeepBrick(HistoryBrickList& list, HistoryBrick brick, const Candle& source) {
  CopyText(brick.date, sizeof(brick.date), source.date);
  CopyText(brick.time, sizeof(brick.time), source.time);
  list.bricks[list.total % kSeriesLength] = brick;
  ++list.total;
}

// Number of boxes a move of `distance` beyond a threshold makes; 0 when it is not a number.
std::int64_t BoxesBeyond(double distance, double box) {
  const double boxes = std::floor(distance / box) + 1.0;
  if (!(boxes >= 1.0) || boxes > 1e15) {
    return 0;
  }
  return static_cast<std::int64_t>(boxes);
}

void RisingBricks(BrickWalk& walk, const Candle& source, double box, HistoryBrickList& list) {
  const std::int64_t count = BoxesBeyond(source.high - walk.up, box);
  if (count == 0) {
    return;
  }
  // Only the newest bricks can be kept; the others are counted.
  const std::int64_t first_kept = count > kSeriesLength ? count - kSeriesLength : 0;
  list.total += first_kept;
  for (std::int64_t h = first_kept; h < count; ++h) {
    double open = walk.last;
    if (h == 0) {
      if (walk.direction == -1) {
        open = walk.last + box;
      }
    } else {
      open = walk.up + static_cast<double>(h - 1) * box;
    }
    const double close = walk.up + static_cast<double>(h) * box;
    KeepBrick(list, HistoryBrick{open, close, close, open, close + box, close - 2 * box, 1, {}, {}},
              source);
  }
  walk.last = walk.up + static_cast<double>(count - 1) * box;
  walk.direction = 1;
  walk.up = walk.last + box;
  walk.down = walk.last - 2 * box;
}

void FallingBricks(BrickWalk& walk, const Candle& source, double box, HistoryBrickList& list) {
  const std::int64_t count = BoxesBeyond(walk.down - source.low, box);
  if (count == 0) {
    return;
  }
  const std::int64_t first_kept = count > kSeriesLength ? count - kSeriesLength : 0;
  list.total += first_kept;
  for (std::int64_t h = first_kept; h < count; ++h) {
    double open = walk.last;
    if (h == 0) {
      if (walk.direction == 1) {
        open = walk.last - box;
      }
    } else {
      open = walk.down - static_cast<double>(h - 1) * box;
    }
    const double close = walk.down - static_cast<double>(h) * box;
    KeepBrick(list,
              HistoryBrick{open, close, open, close, close + 2 * box, close - box, -1, {}, {}},
              source);
  }
  walk.last = walk.down - static_cast<double>(count - 1) * box;
  walk.direction = -1;
  walk.up = walk.last + 2 * box;
  walk.down = walk.last - box;
}

// Thresholds the next brick needs: those of brick 0, else the seed.
bool CurrentThresholds(const ChartState& state, double& up, double& down) {
  const Candle& newest = state.base.candles[0];
  if (newest.close != 0.0) {
    up = newest.up_threshold;
    down = newest.down_threshold;
    return true;
  }
  if (state.has_seed_thresholds) {
    up = state.seed_up_threshold;
    down = state.seed_down_threshold;
    return true;
  }
  return false;
}

}  // namespace

double BoxSize(std::int32_t in_tick, double tick_size) {
  return static_cast<double>(in_tick < 1 ? 1 : in_tick) * tick_size;
}

std::int64_t BuildBricksFromHistory(ChartState& state, double box) {
  HistoryBrickList& list = state.history_bricks;
  list.total = 0;
  state.base.Clear();
  state.has_seed_thresholds = false;
  if (!(box > 0.0)) {
    return 0;
  }
  BrickWalk walk;
  for (int index = kOldestIndex; index >= 1; --index) {
    const Candle& candle = state.trend.candles[index];
    if (candle.close == 0.0) {
      continue;
    }
    if (!walk.started) {
      walk.started = true;
      walk.last = candle.open;
      walk.up = candle.open + box;
      walk.down = candle.open - box;
    }
    if (candle.direction == 1 && candle.high > walk.up) {
      RisingBricks(walk, candle, box, list);
    } else if (candle.direction == -1 && candle.low < walk.down) {
      FallingBricks(walk, candle, box, list);
    }
  }
  const std::int64_t kept = list.total < kSeriesLength ? list.total : kSeriesLength;
  for (std::int64_t age = 0; age < kept; ++age) {
    const std::int64_t number = list.total - 1 - age;  // age 0 is the newest brick
    const HistoryBrick& brick = list.bricks[number % kSeriesLength];
    Candle& candle = state.base.candles[age];
    candle.open = brick.open;
    candle.close = brick.close;
    candle.high = brick.high;
    candle.low = brick.low;
    candle.up_threshold = brick.up_threshold;
    candle.down_threshold = brick.down_threshold;
    candle.direction = brick.direction;
    CopyText(candle.date, sizeof(candle.date), brick.date);
    CopyText(candle.time, sizeof(candle.time), brick.time);
  }
  if (list.total == 0 && walk.started) {
    state.has_seed_thresholds = true;
    state.seed_up_threshold = walk.up;
    state.seed_down_threshold = walk.down;
  }
  return list.total;
}

bool ApplyBrickTick(ChartState& state, double box, bool bong_volume_use, double price,
                    const char* date, const char* time) {
  const std::int32_t sampling = state.bong_volume < 1 ? 1 : state.bong_volume;
  // The count only decides when a sample is due, so it stops at the interval: it cannot
  // overflow while sampling is off, and a sample is due at once when sampling is switched on
  // after a longer stretch without a brick.
  if (state.brick_tick_count < sampling) {
    ++state.brick_tick_count;
  }
  if (bong_volume_use && state.brick_tick_count < sampling) {
    return false;
  }
  double up = 0.0;
  double down = 0.0;
  if (!(box > 0.0)) {
    return false;
  }
  if (!CurrentThresholds(state, up, down)) {
    // No brick and no history to start from: the first tested price starts the boxes.
    state.has_seed_thresholds = true;
    state.seed_up_threshold = price + box;
    state.seed_down_threshold = price - box;
    if (bong_volume_use) {
      state.brick_tick_count = 0;
    }
    return false;
  }
  Candle brick{};
  if (price > up) {
    brick.open = up - box;
    brick.close = up;
    brick.low = brick.open;
    brick.high = brick.close;
    brick.direction = 1;
    brick.up_threshold = up + box;
    brick.down_threshold = up - 2 * box;
  } else if (price < down) {
    brick.open = down + box;
    brick.close = down;
    brick.high = brick.open;
    brick.low = brick.close;
    brick.direction = -1;
    brick.up_threshold = down + 2 * box;
    brick.down_threshold = down - box;
  } else {
    if (bong_volume_use) {
      state.brick_tick_count = 0;
    }
    return false;
  }
  CopyText(brick.date, sizeof(brick.date), date);
  CopyText(brick.time, sizeof(brick.time), time);
  state.base.Roll();
  state.base.candles[0] = brick;
  state.base.MirrorCandle(0);
  state.brick_tick_count = 0;
  state.first_brick_formed = true;
  state.has_seed_thresholds = false;
  return true;
}

bool ApplyBaseTick(ChartState& state, const ChartSettings& settings, double price, const char* date,
                   const char* time) {
  if (state.trend_chart_state != TrendChartState::kReady) {
    return false;
  }
  if (!ApplyBrickTick(state, BoxSize(state.in_tick, settings.tick_size), settings.bong_volume_use,
                      price, date, time)) {
    return false;
  }
  RecomputeIndicators(state.base, settings.base, nullptr);
  UpdateCandleDirections(state.base, 0);
  return true;
}

}  // namespace trevik
