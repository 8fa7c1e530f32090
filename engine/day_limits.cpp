/*
 * Keeps the day's account figures in won and decides the three day limits from them. An account
 * answer replaces the figures, and a valuation tick moves them by the change in the position's
 * evaluation. Both paths then derive the day result, the result after closing the position, and
 * the peaks of each. The limit checks only read these figures, except that DayGoalReached writes
 * its latch.
 */
#include "engine/day_limits.h"

namespace trevik {
namespace {

void DeriveDayResults(const CostBasis& cost, DayFigures& day) {
  // stored_fees holds the negated answer fee, so this term adds the reported fees × fee_rate.
  day.day_result = day.realized_profit + day.eval_profit - day.stored_fees * cost.fee_rate;
  // The cost of closing the position now: one side's fee plus one tick per contract, in dollars,
  // converted to won. Example: 2 contracts, fee 2.5, rate 1, tick 12.5 at 1300 won per dollar give
  // 1300 × 2 × 15 = 39,000 won.
  const double closing_cost =
      cost.won_per_dollar * (static_cast<double>(cost.position_quantity) *
                             (cost.fee_per_contract * cost.fee_rate + cost.tick_value));
  day.day_result_after_cost = day.day_result - closing_cost;
  // The peaks only ever rise here.
  if (day.day_result > day.day_result_peak) {
    day.day_result_peak = day.day_result;
  }
  if (day.day_result_after_cost > day.day_result_after_cost_peak) {
    day.day_result_after_cost_peak = day.day_result_after_cost;
  }
}

}  // namespace

double FeeRate(std::int32_t server_type, double fee_ratio) {
  return server_type == 1 ? fee_ratio : 1.0;
}

void DayFiguresFromAnswer(const AccountAnswer& answer, const CostBasis& cost, DayFigures& day) {
  day.deposit_balance = answer.deposit_balance;
  day.margin = answer.margin;
  day.additional_margin = answer.additional_margin;
  day.realized_profit = answer.realized_profit;
  day.eval_profit = answer.eval_profit;
  day.stored_fees = -answer.fees;
  day.deposit_asset_eval = answer.deposit_asset_eval;
  day.withdrawable = answer.withdrawable;
  day.orderable_amount = answer.orderable_amount;
  DeriveDayResults(cost, day);
  // Stays fixed between answers; DayLossReached uses it while flat.
  day.day_result_at_answer = day.day_result;
}

void DayFiguresOnValuation(double position_eval_dollars, const CostBasis& cost, DayFigures& day) {
  const double eval_won = cost.won_per_dollar * position_eval_dollars;
  // Only the change since the last evaluation moves the other amounts, so repeated valuations at
  // the same price leave them unchanged.
  const double change = eval_won - day.eval_profit;
  day.eval_profit = eval_won;
  day.deposit_asset_eval += change;
  day.withdrawable += change;
  day.orderable_amount += change;
  DeriveDayResults(cost, day);
}

bool DayLossReached(const DayLimitSettings& settings, const DayFigures& day,
                    const CostBasis& cost) {
  if (!settings.loss_use) {
    return false;
  }
  const bool holding = cost.position_quantity > 0;
  const double result = holding ? day.day_result : day.day_result_at_answer;
  const double fee =
      static_cast<double>(cost.position_quantity) * cost.fee_per_contract * cost.fee_rate;
  // Example: limit 100,000, result −98,000 and fee 3,000 give −101,000, which is below −100,000,
  // so the loss limit is reached.
  return -static_cast<double>(settings.loss_limit) > result - fee;
}

bool DayGoalReached(const DayLimitSettings& settings, const DayFigures& day, const CostBasis& cost,
                    std::int32_t closed_trade_count, bool flat, DayGoalLatch& latch) {
  // One tick of the open position, in won, which is taken off the result after cost.
  const double open_value =
      static_cast<double>(cost.position_quantity) * cost.tick_value * cost.won_per_dollar;
  const bool reached =
      !latch.latched && settings.goal_use &&
      day.day_result_after_cost - open_value > static_cast<double>(settings.goal) &&
      (!settings.due_count_use || closed_trade_count > settings.due_count);
  // Only the first check while flat sets the latch. A goal already met then latches and never
  // fires again; later flat checks do not latch.
  if (flat && !latch.first_flat_checked) {
    latch.first_flat_checked = true;
    if (reached) {
      latch.latched = true;
      return false;
    }
  }
  return reached;
}

bool ProfitReserveReached(const DayLimitSettings& settings, const DayFigures& day) {
  const double peak = day.day_result_after_cost_peak;
  if (!settings.reserve_use || !(peak > static_cast<double>(settings.reserve_base))) {
    return false;
  }
  // The allowance in won is either trigger × 10,000 or trigger percent of the peak cut to whole
  // won. For example, a peak of 500,000 and a trigger of 20 allow 100,000 of give-back.
  const std::int64_t allowance =
      settings.reserve_trigger_in_units
          ? static_cast<std::int64_t>(settings.reserve_trigger) * 10000
          : static_cast<std::int64_t>(peak) * settings.reserve_trigger / 100;
  // The give-back is cut toward zero, and the limit fires only when it is strictly more than the
  // allowance.
  const auto give_back = static_cast<std::int64_t>(peak - day.day_result_after_cost);
  return allowance < give_back;
}

}  // namespace trevik
