#include "engine/strategy/exit_rules.h"

namespace trevik {
namespace {

constexpr double kMargin = 0.00001;
constexpr std::int32_t kScalpStyle = 0;
constexpr std::int32_t kSwingStyle = 1;
constexpr std::int32_t kTrendStyle = 2;
constexpr std::int32_t kStoppedRun = 1;
constexpr std::int32_t kOutsideWindowState = 6;

ExitDecision All(std::int32_t reason) {
  return ExitDecision{0, reason};
}

ExitDecision Stage(const StageView& stage, std::int32_t reason) {
  return stage.set_number > 0 ? ExitDecision{stage.set_number, reason} : ExitDecision{-1, 0};
}

constexpr ExitDecision kNone{-1, 0};

// Direction (+1 rising, -1 falling) that runs in favour of a position on `side`.
std::int32_t FavourDirection(std::int32_t side) {
  return side == 1 ? -1 : 1;
}

bool LossCut(const ExitInputs& in, const StrategySettings& s) {
  if (s.losscut_use == 0 || s.losscut <= 0) {
    return false;
  }
  double x = in.total_profit;
  if (s.losscut_average_use != 0 && in.entered_quantity > 0) {
    x /= static_cast<double>(in.entered_quantity);
  }
  if (!(x < -static_cast<double>(s.losscut))) {
    return false;
  }
  return s.losscut_reverse_use == 0 || in.newest_brick_direction == -FavourDirection(in.side);
}

bool TrendStop(const ExitInputs& in, const StrategySettings& s, double ticks) {
  if (s.trade_type != kTrendStyle || s.trend_losscut_use == 0 ||
      !(ticks <= -(static_cast<double>(s.trend_losscut_min) + kMargin))) {
    return false;
  }
  return in.side == 2 ? in.down_points <= s.ms_clear_point : in.up_points >= s.md_clear_point;
}

// The lines of trend candle 0 against the position: +1 means "above" for a buy.
bool Above(const ExitInputs& in, double a, double b) {
  return in.side == 2 ? a > b : a < b;
}

ExitDecision CrossExit(const ExitInputs& in, const StrategySettings& s) {
  if (in.trend_candle == nullptr) {
    return kNone;
  }
  const Candle& c = *in.trend_candle;
  const bool lead_cross = Above(in, c.base_line, c.sign_line);
  const bool macd_cross = Above(in, c.macd_signal, c.macd);
  const bool lead_use = s.trend_shortcut_use != 0;
  const bool macd_use = s.trend_macdcut_use != 0;
  if (lead_use && macd_use) {
    return lead_cross && macd_cross ? All(kExitLeadAndMacdCross) : kNone;
  }
  if (lead_use && lead_cross) {
    return All(kExitLeadCross);
  }
  if (macd_use && macd_cross) {
    return All(kExitMacdCross);
  }
  return kNone;
}

ExitDecision BrickExit(const ExitInputs& in, const StrategySettings& s) {
  const std::int32_t favour = FavourDirection(in.side);
  if (s.trade_type == kScalpStyle && !(s.auto_loss_use != 0 && s.auto_loss != 0) &&
      in.newest_brick_direction == -favour) {
    return All(kExitScalp);
  }
  if (s.trade_type == kSwingStyle && in.x_signal == -favour) {
    return All(kExitSwing);
  }
  if (s.auto_loss_use != 0 && s.auto_loss > 0 && in.bricks_against >= s.auto_loss) {
    return All(kExitPatternClose);
  }
  if (s.auto_profit_use != 0 && s.auto_profit > 0 && in.bricks_in_favour >= s.auto_profit) {
    return Stage(in.stage, kExitPatternProfit);
  }
  return kNone;
}

}  // namespace

const char* ExitReasonLogLine(std::int32_t reason) {
  switch (reason) {
    case kExitWindowEnd:
      return "타이머 청산조건";
    case kExitScalp:
      return "단타 청산조건";
    case kExitSwing:
      return "스윙 청산조건";
    case kExitTrendStop:
      return "추세 손절조건";
    case kExitAverageTrailing:
      return "평균익절 청산조건";
    case kExitIndividualTrailing:
      return "개별익절 청산조건";
    case kExitPatternProfit:
      return "자동 익절조건";
    case kExitPatternClose:
      return "자동 청산조건";
    case kExitProfitGiveBack:
      return "최대수익 청산조건";
    case kExitProfitEnsure:
      return "최소수익 확보조건";
    case kExitProfitReserve:
      return "일 수익보전 청산조건";
    case kExitDayGoal:
      return "일목표 달성 청산조건";
    case kExitDayLoss:
      return "일손실 초과 청산조건";
    case kExitManualStop:
      return "임의 손절조건";
    case kExitLossCut:
      return "로스컷 손절조건";
    case kExitLeadCross:
      return "리드선 교차 청산조건";
    case kExitMacdCross:
      return "D 마크 교차 청산조건";
    case kExitLeadAndMacdCross:
      return "리드선 & D 마크 교차 청산조건";
    case kExitTrendTakeProfit:
      return "추세 자동익절 조건";
    default:
      return nullptr;
  }
}

ExitDecision EvaluateExitRules(const ExitInputs& in, const StrategySettings& s) {
  if (in.position_quantity <= 0 || in.tick_value == 0.0) {
    return kNone;
  }
  const double ticks = in.open_profit / (static_cast<double>(in.position_quantity) * in.tick_value);
  const bool manual_stop_set = s.manual_losscut_use != 0 && s.manual_losscut > 0.0;
  if (manual_stop_set &&
      (in.side == 2 ? in.price <= s.manual_losscut : in.price >= s.manual_losscut)) {
    return All(kExitManualStop);
  }
  if (manual_stop_set && in.open_profit < 0.0) {
    return kNone;
  }
  if (!(in.trading_state == kOutsideWindowState && in.run_mode != kStoppedRun) &&
      (in.state_announced || in.run_mode == kStoppedRun)) {
    return kNone;
  }
  if (in.run_mode == 0 || in.open_profit > 0.0) {
    if (LossCut(in, s)) {
      return All(kExitLossCut);
    }
    if (TrendStop(in, s, ticks)) {
      return All(kExitTrendStop);
    }
    if (in.day_loss) {
      return All(kExitDayLoss);
    }
    if (s.market_off_clear == 1 && in.window_end_passed) {
      return All(kExitWindowEnd);
    }
  }
  if (in.day_goal) {
    return All(kExitDayGoal);
  }
  if (in.profit_reserve) {
    return All(kExitProfitReserve);
  }
  if (s.profit_max_use != 0 && s.profit_max != 0 &&
      in.total_profit_peak >= static_cast<double>(s.profit_max) + kMargin &&
      in.total_profit_peak - in.total_profit > static_cast<double>(s.profit_max_back)) {
    return All(kExitProfitGiveBack);
  }
  if (s.profit_ensure_use != 0 && in.stage.set_number > 0 &&
      in.stage.peak > static_cast<double>(s.profit_ensure_trigger) &&
      in.stage.profit <= static_cast<double>(s.profit_ensure)) {
    return Stage(in.stage, kExitProfitEnsure);
  }
  if (s.profit_guarantee_use != 0 && in.average_floor > 0.0 && in.average_floor > in.open_profit) {
    return All(kExitAverageTrailing);
  }
  if (s.profit_rantee_use != 0 && in.stage.set_number > 0 && in.stage.floor > 0.0 &&
      in.stage.floor > in.stage.profit) {
    return Stage(in.stage, kExitIndividualTrailing);
  }
  const bool in_profit = ticks >= static_cast<double>(s.profit_min) + kMargin;
  const bool in_loss = -ticks >= static_cast<double>(s.loss_min) + kMargin;
  if (!in_profit && !in_loss) {
    return kNone;
  }
  if (in_profit && s.trade_type == kTrendStyle && s.trend_autocut_use != 0 &&
      in.trend_candle != nullptr &&
      Above(in, in.trend_candle->signal_line, in.trend_candle->base_line)) {
    return All(kExitTrendTakeProfit);
  }
  if (in_profit || (in.run_mode == 0 && s.only_profit_clear == 0)) {
    const ExitDecision cross = CrossExit(in, s);
    if (cross.result >= 0) {
      return cross;
    }
    if (in.new_brick) {
      return BrickExit(in, s);
    }
  }
  return kNone;
}

std::int32_t ConsecutiveBricks(const CandleSeries& bricks, std::int32_t direction,
                               std::int32_t limit) {
  const std::int32_t bound = limit < kSeriesLength ? limit : kSeriesLength;
  std::int32_t count = 0;
  while (count < bound && bricks.candles[count].direction == direction) {
    ++count;
  }
  return count;
}

}  // namespace trevik
