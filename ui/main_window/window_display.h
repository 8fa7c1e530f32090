#pragma once

#include <cstdint>
#include <functional>

#include "engine/messages.h"
#include "engine/ports.h"

namespace trevik {

class CTolvenDlg;

// The engine's display port in the window program. It exists before the main window (the
// engine is made first) and forwards to the window once attached; until then it keeps the
// trading state and drops everything else. Messages 2533 and 2535 are posted to the main
// window through the message layer.
class WindowDisplay final : public DisplayPort {
 public:
  explicit WindowDisplay(MessagePoster& loop) : loop_(loop) {}

  void Attach(CTolvenDlg* window);

  void WriteRunLog(std::string_view text) override;
  void RefreshStatusRow(int slot) override;
  void SetTradingState(std::int32_t code) override;
  std::int32_t GetTradingState() const override;
  void EnableTradingButtons(bool on) override;
  void ShowMessage(std::string_view text) override;
  bool OfferBrokerageAdoption(std::string_view text) override;
  void PlaySoundCode(int code) override;
  void ResetDisplays() override;
  void ShowClock() override;
  void ShowAccountNumber() override;
  void RefreshAccountPanel(int slot) override;
  void RefreshQuote(int slot) override;
  void RefreshChart(int slot) override;
  void RefreshSettingsDisplay() override;
  void RefreshEntryExitPanel(int slot) override;
  void ClearManualStopLoss() override;
  void PostExitWhenFlat() override;
  void PostDayGoalReached() override;
  void StartReserveRestartTimer(std::int32_t milliseconds) override;

 private:
  MessagePoster& loop_;
  CTolvenDlg* window_ = nullptr;
  std::int32_t state_before_window_ = 1;
};

}  // namespace trevik
