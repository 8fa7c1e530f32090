/*
 * Decides how a held position is closed. TestExitConditions evaluates every exit condition on its
 * own into ExitTests; DecideExit walks those results in a fixed priority behind gates (manual stop
 * held at a loss, stopped or paused run, the profit or loss margin) and returns a full liquidation
 * (0), one stage (a set number) or no exit (-1). EvaluateExitRules runs both once ExitRulesApply
 * holds, which also keeps ProfitTicks from dividing by zero. WriteExitMarks copies the ungated
 * tests into the panel's column order, and ExitReasonLogLine gives the run-log text of a reason.
 */
#include "engine/strategy/exit_rules.h"

namespace trevik {
namespace {

// Makes each threshold test strict. Example: profit_min 3 and exactly 3.0 ticks is not in profit;
// 3.00002 is.
constexpr double kMargin = 0.00001;
constexpr std::int32_t kScalpStyle = 0;
constexpr std::int32_t kSwingStyle = 1;
constexpr std::int32_t kTrendStyle = 2;
constexpr std::int32_t kStoppedRun = 1;
constexpr std::int32_t kOutsideWindowState = 6;

ExitDecision All(std::int32_t reason) {
  return ExitDecision{0, reason};
}

// With no stage the answer is no exit rather than a later rule; the stage tests built by
// TestExitConditions already require set_number > 0.
ExitDecision Stage(const StageView& stage, std::int32_t reason) {
  return stage.set_number > 0 ? ExitDecision{stage.set_number, reason} : ExitDecision{-1, 0};
}

constexpr ExitDecision kNone{-1, 0};

// Direction (+1 rising, -1 falling) that runs in favour of a position on `side`.
std::int32_t FavourDirection(std::int32_t side) {
  // Side 1 (sell) gains on falling prices (-1); any other side gains on rising prices.
  return side == 1 ? -1 : 1;
}

bool LossCut(const ExitInputs& in, const StrategySettings& s) {
  if (s.losscut_use == 0 || s.losscut <= 0) {
    return false;
  }
  double x = in.total_profit;
  if (s.losscut_average_use != 0 && in.entered_quantity > 0) {
    // Example: total -300 over 3 entered contracts with averaging on gives -100, past a loss cut
    // of 80. With 0 entered the total is used as it is.
    x /= static_cast<double>(in.entered_quantity);
  }
  if (!(x < -static_cast<double>(s.losscut))) {
    return false;
  }
  // With reverse confirmation on, the newest brick must also run against the position.
  return s.losscut_reverse_use == 0 || in.newest_brick_direction == -FavourDirection(in.side);
}

bool TrendStop(const ExitInputs& in, const StrategySettings& s, double ticks) {
  if (s.trade_type != kTrendStyle || s.trend_losscut_use == 0 ||
      !(ticks <= -(static_cast<double>(s.trend_losscut_min) + kMargin))) {
    return false;
  }
  // Beyond the tick loss, a buy also needs the down points at or below ms_clear_point, and a sell
  // needs the up points at or above md_clear_point.
  return in.side == 2 ? in.down_points <= s.ms_clear_point : in.up_points >= s.md_clear_point;
}

// The lines of trend candle 0 against the position: +1 means "above" for a buy.
bool Above(const ExitInputs& in, double a, double b) {
  return in.side == 2 ? a > b : a < b;
}

// Profit in ticks per contract of the open profit.
double ProfitTicks(const ExitInputs& in) {
  // Example: -250 open over 2 contracts at a tick value of 12.5 is -10 ticks.
  return in.open_profit / (static_cast<double>(in.position_quantity) * in.tick_value);
}

bool InProfit(double ticks, const StrategySettings& s) {
  return ticks >= static_cast<double>(s.profit_min) + kMargin;
}

bool InLoss(double ticks, const StrategySettings& s) {
  // Example: loss_min 5 and -5 ticks is not a loss, since 5 < 5.00001.
  return -ticks >= static_cast<double>(s.loss_min) + kMargin;
}

bool ManualStopSet(const StrategySettings& s) {
  return s.manual_losscut_use != 0 && s.manual_losscut > 0.0;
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
    // Operator reasons 2 and 3, and any unknown value, have no log line.
    default:
      return nullptr;
  }
}

bool ExitRulesApply(const ExitInputs& in) {
  return in.position_quantity > 0 && in.tick_value != 0.0;
}

ExitTests TestExitConditions(const ExitInputs& in, const StrategySettings& s) {
  ExitTests t{};
  const double ticks = ProfitTicks(in);
  const std::int32_t favour = FavourDirection(in.side);
  t.manual_stop = ManualStopSet(s) &&
                  (in.side == 2 ? in.price <= s.manual_losscut : in.price >= s.manual_losscut);
  t.loss_cut = LossCut(in, s);
  t.trend_stop = TrendStop(in, s, ticks);
  t.day_loss = in.day_loss;
  t.window_end = s.market_off_clear == 1 && in.window_end_passed;
  t.day_goal = in.day_goal;
  t.profit_reserve = in.profit_reserve;
  // Example: profit_max 500, peak 520 and give-back 100; a total of 410 has given back 120 > 100,
  // so it holds.
  t.profit_give_back =
      s.profit_max_use != 0 && s.profit_max != 0 &&
      in.total_profit_peak >= static_cast<double>(s.profit_max) + kMargin &&
      in.total_profit_peak - in.total_profit > static_cast<double>(s.profit_max_back);
  t.profit_ensure = s.profit_ensure_use != 0 && in.stage.set_number > 0 &&
                    in.stage.peak > static_cast<double>(s.profit_ensure_trigger) &&
                    in.stage.profit <= static_cast<double>(s.profit_ensure);
  t.average_trailing =
      s.profit_guarantee_use != 0 && in.average_floor > 0.0 && in.average_floor > in.open_profit;
  t.individual_trailing = s.profit_rantee_use != 0 && in.stage.set_number > 0 &&
                          in.stage.floor > 0.0 && in.stage.floor > in.stage.profit;
  // Without a trend candle the three cross tests keep the false of the value-initialized result.
  if (in.trend_candle != nullptr) {
    const Candle& c = *in.trend_candle;
    t.trend_take_profit = InProfit(ticks, s) && s.trade_type == kTrendStyle &&
                          s.trend_autocut_use != 0 && Above(in, c.signal_line, c.base_line);
    // The cross exits belong to trend style only (the lead-line switch is on by default).
    const bool trend = s.trade_type == kTrendStyle;
    t.lead_cross = trend && s.trend_shortcut_use != 0 && Above(in, c.base_line, c.sign_line);
    t.macd_cross = trend && s.trend_macdcut_use != 0 && Above(in, c.macd_signal, c.macd);
  }
  if (in.new_brick) {
    // The scalp brick close steps aside whenever the pattern close is configured.
    t.scalp_close = s.trade_type == kScalpStyle && !(s.auto_loss_use != 0 && s.auto_loss != 0) &&
                    in.newest_brick_direction == -favour;
    t.swing_close = s.trade_type == kSwingStyle && in.x_signal == -favour;
    t.pattern_close = s.auto_loss_use != 0 && s.auto_loss > 0 && in.bricks_against >= s.auto_loss;
    t.pattern_profit = s.auto_profit_use != 0 && s.auto_profit > 0 &&
                       in.bricks_in_favour >= s.auto_profit && in.stage.set_number > 0;
  }
  return t;
}

ExitDecision DecideExit(const ExitInputs& in, const StrategySettings& s, const ExitTests& t) {
  if (!ExitRulesApply(in)) {
    return kNone;
  }
  if (t.manual_stop) {
    return All(kExitManualStop);
  }
  // With a manual stop set, a losing position is left to that stop alone.
  if (ManualStopSet(s) && in.open_profit < 0.0) {
    return kNone;
  }
  // A stopped run, or an announced state, blocks every later rule, unless the state is outside the
  // trading window and the run is not stopped.
  if (!(in.trading_state == kOutsideWindowState && in.run_mode != kStoppedRun) &&
      (in.state_announced || in.run_mode == kStoppedRun)) {
    return kNone;
  }
  // These four act only in run mode 0 or while the open profit is positive.
  if (in.run_mode == 0 || in.open_profit > 0.0) {
    if (t.loss_cut) {
      return All(kExitLossCut);
    }
    if (t.trend_stop) {
      return All(kExitTrendStop);
    }
    if (t.day_loss) {
      return All(kExitDayLoss);
    }
    if (t.window_end) {
      return All(kExitWindowEnd);
    }
  }
  if (t.day_goal) {
    return All(kExitDayGoal);
  }
  if (t.profit_reserve) {
    return All(kExitProfitReserve);
  }
  if (t.profit_give_back) {
    return All(kExitProfitGiveBack);
  }
  if (t.profit_ensure) {
    return Stage(in.stage, kExitProfitEnsure);
  }
  if (t.average_trailing) {
    return All(kExitAverageTrailing);
  }
  if (t.individual_trailing) {
    return Stage(in.stage, kExitIndividualTrailing);
  }
  const double ticks = ProfitTicks(in);
  const bool in_profit = InProfit(ticks, s);
  // Between -loss_min and +profit_min ticks none of the remaining rules acts.
  if (!in_profit && !InLoss(ticks, s)) {
    return kNone;
  }
  if (t.trend_take_profit) {
    return All(kExitTrendTakeProfit);
  }
  // A losing position reaches the cross and brick exits only in run mode 0 with only_profit_clear
  // off.
  if (in_profit || (in.run_mode == 0 && s.only_profit_clear == 0)) {
    // With both cross exits switched on, only both crosses together close.
    if (s.trend_shortcut_use != 0 && s.trend_macdcut_use != 0) {
      if (t.lead_cross && t.macd_cross) {
        return All(kExitLeadAndMacdCross);
      }
    } else if (t.lead_cross) {
      return All(kExitLeadCross);
    } else if (t.macd_cross) {
      return All(kExitMacdCross);
    }
    if (t.scalp_close) {
      return All(kExitScalp);
    }
    if (t.swing_close) {
      return All(kExitSwing);
    }
    if (t.pattern_close) {
      return All(kExitPatternClose);
    }
    if (t.pattern_profit) {
      return Stage(in.stage, kExitPatternProfit);
    }
  }
  return kNone;
}

ExitDecision EvaluateExitRules(const ExitInputs& in, const StrategySettings& s) {
  if (!ExitRulesApply(in)) {
    return kNone;
  }
  return DecideExit(in, s, TestExitConditions(in, s));
}

// The marks show the raw tests, not the decision, so a column can read 1 while a gate kept that
// rule from acting; profit_reserve and window_end have no column.
void WriteExitMarks(const ExitTests& t, std::int32_t (&marks)[kExitMarkCount]) {
  const bool in_column_order[kExitMarkCount] = {
      t.day_loss,         t.day_goal,         t.manual_stop,
      t.profit_give_back, t.average_trailing, t.individual_trailing,
      t.pattern_profit,   t.pattern_close,    t.scalp_close,
      t.swing_close,      t.trend_stop,       t.trend_take_profit,
      t.lead_cross,       t.macd_cross,       t.profit_ensure,
      t.loss_cut};
  for (int i = 0; i < kExitMarkCount; ++i) {
    marks[i] = in_column_order[i] ? 1 : 0;
  }
}

std::int32_t ConsecutiveBricks(const CandleSeries& bricks, std::int32_t direction,
                               std::int32_t limit) {
  // The bound keeps indexing inside the series; a limit of 0 or less gives 0. Example: limit 5 and
  // directions +1, +1, -1 from the newest back give 2 for +1.
  const std::int32_t bound = limit < kSeriesLength ? limit : kSeriesLength;
  std::int32_t count = 0;
  while (count < bound && bricks.candles[count].direction == direction) {
    ++count;
  }
  return count;
}

}  // namespace trevik
