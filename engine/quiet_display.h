#pragma once

#include <cstdint>
#include <string_view>

#include "engine/ports.h"

namespace trevik {

// A display that shows nothing, for runs that are judged afterwards from the engine, the store
// or the brokerage (benchmarks, replays): it only counts the run-log lines and message boxes
// and keeps the trading state the engine sets.
class QuietDisplay final : public DisplayPort {
 public:
  void WriteRunLog(std::string_view) override { ++log_lines; }
  void RefreshStatusRow(int) override {}
  void SetTradingState(std::int32_t code) override { state_ = code; }
  std::int32_t GetTradingState() const override { return state_; }
  void EnableTradingButtons(bool) override {}
  void ShowMessage(std::string_view) override { ++messages; }
  void PlaySoundCode(int) override {}
  void ResetDisplays() override {}
  void ShowClock() override {}
  void ShowAccountNumber() override {}
  void RefreshAccountPanel(int) override {}
  void RefreshQuote(int) override {}
  void RefreshChart(int) override {}
  void RefreshSettingsDisplay() override {}
  void RefreshEntryExitPanel(int) override {}
  void ClearManualStopLoss() override {}
  void PostExitWhenFlat() override {}
  void PostDayGoalReached() override {}
  void StartReserveRestartTimer(std::int32_t) override {}

  std::int64_t log_lines = 0;
  std::int64_t messages = 0;

 private:
  std::int32_t state_ = 0;
};

}  // namespace trevik
