#pragma once

#include <cstdint>

namespace trevik {

// The engine operations the operator starts from the main window and the panels, beyond
// start, pause and stop. Each checks its own preconditions and tells the operator why it
// refuses.
class EngineCommands {
 public:
  virtual ~EngineCommands() = default;
  // Liquidates every open set; false when nothing could be done.
  virtual bool LiquidateAll() = 0;
  // Liquidates the newest open set only; false when refused.
  virtual bool LiquidateNewestSet() = 0;
  // Cancels the pending entry order.
  virtual void CancelPendingEntry() = 0;
  // An entry asked for by the operator: side 2 buy, 1 sell.
  virtual void UserEntry(std::int32_t side) = 0;
  // Clears the position book of slot 0; false when refused.
  virtual bool ResetBook() = 0;
  // Cancels the pending entry order and ends the program once the cancel is confirmed.
  virtual void EndAfterEntryCancel() = 0;
  // Places the trading window again from the settings' start and end times.
  virtual void RecomputeTradingWindow() = 0;
};

}  // namespace trevik
