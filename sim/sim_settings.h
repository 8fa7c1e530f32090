#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "sim/sim_options.h"

namespace trevik {

// The simulated brokerage's settings as `key = value`:
//   spread_ticks    0..100    the spread of replayed trades without bid and ask; the generated
//                             market's narrowest spread (it widens when the market is quiet)
//   slippage_ticks  0..100    market orders fill this many ticks beyond the bid or ask
//   fill_at_touch   on|off    resting limit orders also fill on a trade at their price
//   partial_fills   volume|off|N   a resting order takes at most each trade's volume; or fills
//                             whole; or at most N contracts a trade
//   market_hours    exchange|always   orders while the product's market is closed are
//                             rejected; or the market never closes for orders
//   fee.ROOT        0..1000   fee per contract per side in the product's currency (fee.NQ,
//                             fee.MNQ, fee.ES, fee.MES in dollars; fee.HSI, fee.MHI in HKD)
//   deposit         won       the account's deposit when it is new
//   won_per_usd     > 0       exchange rates of the account, won per dollar and per HKD
//   won_per_hkd     > 0
//   quote_book_feed on|off    also send the order-book feed with the best bid and ask
//   account_password  text    the password of the brokerage's accounts (default 0000); only in
//                             sim.conf, never on a command line, and never repeated in a message
// False with a one-line reason for an unknown key or a value out of its range.
bool ApplySimSetting(std::string_view key, std::string_view value, SimOptions& options,
                     std::string& error);
// "KEY=VALUE" as given on a command line (account_password refused there).
bool ApplySimSettingText(std::string_view text, SimOptions& options, std::string& error);
// The settings of <home>/sim/sim.conf, when it exists: one `key = value` a line, blank lines
// and lines starting with '#' ignored. False with the line number in `error`.
bool ReadSimConf(const std::filesystem::path& home, SimOptions& options, std::string& error);
std::filesystem::path SimConfPath(const std::filesystem::path& home);

}  // namespace trevik
