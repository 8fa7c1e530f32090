#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/tick.h"

namespace trevik {

inline constexpr char kSimDemoAccount[] = "0000000001";
inline constexpr char kSimDemoPassword[] = "0000";
inline constexpr char kSimConnectionKey[] = "SIMKEY";

// How the simulated brokerage is set up.
struct SimOptions {
  // Its files live in home/"sim": the state file ("brokerage.state" for the demo account,
  // "brokerage-<account>.state" for another) and the item master file.
  std::filesystem::path home;
  // Items served; empty: the default codes (NQZ20 MNQZ20 ESZ20 MESZ20 HSIZ20 MHIZ20).
  std::vector<std::string> item_codes;

  // The generated market.
  std::uint64_t seed = 1;
  std::string start_clock = "20201201080000";  // local YYYYMMDDHHMMSS where the clock starts
  std::int32_t history_days = 8;               // generated trades before the start
  double tick_rate = 1.0;                      // mean trades a second at full activity

  // Replay: the trades of `replay_item` come from this file instead.
  std::filesystem::path tick_file;
  std::string replay_item;  // default: the first served item
  std::string live_from;    // ticks before it only make history; "": all live, with a
                            // generated history ending at the first tick's price
  // What a caller that has already checked the whole tick file found (trades 0: the brokerage
  // checks the file itself when it opens).
  TickFileSummary tick_file_checked;

  // Matching.
  std::int32_t slippage_ticks = 0;    // market orders fill this many ticks against the order
  std::int32_t partial_fill_max = 0;  // > 0: at most this many contracts fill per trade
  bool quote_book_feed = false;       // also send the quote book feed

  // The account.
  std::string account = kSimDemoAccount;
  std::string account_password = kSimDemoPassword;
  double deposit_won = 100000000.0;
  double fee_per_contract = 2.49;  // dollars per contract per side
  double won_per_usd = 1200.0;
  double won_per_hkd = 155.0;

  // The market position alone (no account change) is saved once this many simulated seconds
  // have passed since the last save; every change of the account, positions and orders is
  // saved at once.
  std::int64_t market_save_interval = 300;
  // Kept for chart history.
  std::size_t history_trades = std::size_t{1} << 17;
  std::size_t history_minutes = std::size_t{1} << 15;
};

// Faults for tests; set them between calls, from the thread that drives the brokerage.
struct SimFaults {
  std::int32_t reject_orders = 0;          // the next this many new orders are rejected
  bool reject_by_message = false;          // rejected by the "00700" message instead of status 90
  bool accept_before_reject = false;       // status 90 comes after an acceptance
  std::int32_t drop_answers = 0;           // the next this many answers never come
  std::int64_t delay_notices_seconds = 0;  // order notices come this much later
  bool repeat_fill_notices = false;        // every fill report and balance report come twice
  bool refuse_cancels = false;             // cancels are refused with a message on screen "17"
  bool fail_login = false;                 // LogIn answers status -100
};

}  // namespace trevik
