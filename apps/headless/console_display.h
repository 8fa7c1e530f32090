#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "engine/ports.h"

namespace trevik {

// The window's side of the engine without a window: run-log lines and message boxes go to
// standard output; the rest has nothing to show. The reserve-restart timer and the exit when
// flat are kept for the program's loop to act on.
class ConsoleDisplay final : public DisplayPort {
 public:
  void WriteRunLog(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  void RefreshStatusRow(int /*slot*/) override {}
  void SetTradingState(std::int32_t code) override { state_ = code; }
  std::int32_t GetTradingState() const override { return state_; }
  void EnableTradingButtons(bool /*on*/) override {}
  void ShowMessage(std::string_view text) override {
    std::fprintf(stdout, "[알림] %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void PlaySoundCode(int /*code*/) override {}
  void ResetDisplays() override {}
  void ShowClock() override {}
  void ShowAccountNumber() override {}
  void RefreshAccountPanel(int /*slot*/) override {}
  void RefreshQuote(int /*slot*/) override {}
  void RefreshChart(int /*slot*/) override {}
  void RefreshSettingsDisplay() override {}
  void RefreshEntryExitPanel(int /*slot*/) override {}
  void ClearManualStopLoss() override {}
  void PostExitWhenFlat() override { exit_when_flat_ = true; }
  void PostDayGoalReached() override {}
  void StartReserveRestartTimer(std::int32_t milliseconds) override {
    reserve_restart_ms_ = milliseconds;
  }

  bool exit_when_flat() const { return exit_when_flat_; }
  // The reserve-restart time asked for since the last call (0: none).
  std::int32_t TakeReserveRestart() {
    const std::int32_t ms = reserve_restart_ms_;
    reserve_restart_ms_ = 0;
    return ms;
  }

 private:
  std::int32_t state_ = 0;
  bool exit_when_flat_ = false;
  std::int32_t reserve_restart_ms_ = 0;
};

}  // namespace trevik
