#pragma once

#include <cstdint>

namespace trevik {

// The engine operations the operator starts from the main window and the panels, beyond
// start, pause and stop.
class EngineCommands {
 public:
  virtual ~EngineCommands() = default;
  // Liquidates every open set; returns the number of cancels and exits actually sent.
  virtual int LiquidateAll() = 0;
  // Liquidates the newest open set only; returns the number of orders sent.
  virtual int LiquidateNewestSet() = 0;
  // Cancels the pending entry order; returns the number of cancels sent.
  virtual int CancelPendingEntry() = 0;
  // An entry asked for by the operator: side 2 buy, 1 sell.
  virtual void UserEntry(std::int32_t side) = 0;
  // Clears the position book of slot 0 and its stored sets.
  virtual void ResetBook() = 0;
  // Places the trading window again from the settings' start and end times.
  virtual void RecomputeTradingWindow() = 0;
};

}  // namespace trevik
