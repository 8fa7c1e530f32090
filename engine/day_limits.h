#pragma once

#include <cstdint>

namespace trevik {

// The account answer's figures in won, as the brokerage link writes them before it sends
// event 3 (fees as the answer reports them).
struct AccountAnswer {
  double deposit_balance;
  double margin;
  double additional_margin;
  double realized_profit;
  double eval_profit;
  double fees;
  double deposit_asset_eval;
  double withdrawable;
  double orderable_amount;
};

// The day's account figures of the engine, in won.
struct DayFigures {
  double deposit_balance;
  double margin;
  double additional_margin;
  double realized_profit;
  double eval_profit;
  double stored_fees;  // the negation of the fees the answer reports
  double deposit_asset_eval;
  double withdrawable;
  double orderable_amount;
  double day_result;
  double day_result_peak;
  double day_result_after_cost;
  double day_result_after_cost_peak;
  double day_result_at_answer;
};

// What the closing cost and the fee terms depend on.
struct CostBasis {
  double won_per_dollar;  // won_dallar
  double fee_rate;        // the fee ratio on the mock server, 1 on the real one
  std::int32_t position_quantity;
  double fee_per_contract;  // dollars per contract per side
  double tick_value;        // dollars per tick per contract
};

// The fee ratio applies on the mock server (server type 1) only.
double FeeRate(std::int32_t server_type, double fee_ratio);

// Takes an account answer into the day figures and derives the day results.
void DayFiguresFromAnswer(const AccountAnswer& answer, const CostBasis& cost, DayFigures& day);

// On a valuation tick of a held position: the evaluation profit becomes the position's
// evaluation (dollars, converted to won); the asset, withdrawable and orderable amounts move
// by the same change; the day results are derived again.
void DayFiguresOnValuation(double position_eval_dollars, const CostBasis& cost, DayFigures& day);

// The settings the three day limits read.
struct DayLimitSettings {
  bool loss_use;
  std::int32_t loss_limit;  // won
  bool goal_use;
  std::int32_t goal;  // won
  bool due_count_use;
  std::int32_t due_count;
  bool reserve_use;
  std::int32_t reserve_base;  // won
  std::int32_t reserve_trigger;
  bool reserve_trigger_in_units;  // trigger × 10,000 won; else percent of the peak
};

// Day loss: the day result (at the last account answer while flat) less the fee of the
// position (dollars, as it stands) is below −loss_limit.
bool DayLossReached(const DayLimitSettings& settings, const DayFigures& day, const CostBasis& cost);

// The latch of the day goal: a goal already met at the first check while flat never fires.
struct DayGoalLatch {
  bool latched;
  bool first_flat_checked;
};

bool DayGoalReached(const DayLimitSettings& settings, const DayFigures& day, const CostBasis& cost,
                    std::int32_t closed_trade_count, bool flat, DayGoalLatch& latch);

// Profit reserve: the day result after closing costs fell further below its peak than the
// allowed give-back.
bool ProfitReserveReached(const DayLimitSettings& settings, const DayFigures& day);

}  // namespace trevik
