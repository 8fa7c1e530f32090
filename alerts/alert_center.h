#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "alerts/alert_sender.h"
#include "alerts/alert_settings.h"
#include "engine/ports.h"

namespace trevik {

// The alerts of one program: it hears the engine's and the link's events (as their event
// port) and the message boxes, makes an alert of each kind that is switched on and hands it
// to every channel's sender. Nothing here waits for a channel: the caller's thread only takes
// a queue's lock.
class AlertCenter final : public TradeEventPort {
 public:
  struct Setup {
    AlertSettings settings;
    std::string program;      // "trevik", "trevik-headless"
    std::string desktop_bus;  // empty: the session bus of the environment
    AlertSenderLimits limits;
    AlertNoteSink notes;  // lines about the sending (failures, drops, totals)
  };
  explicit AlertCenter(Setup setup);
  ~AlertCenter() override;
  AlertCenter(const AlertCenter&) = delete;
  AlertCenter& operator=(const AlertCenter&) = delete;

  // The engine clock for alerts that carry no time of their own (message boxes, the end).
  void SetClock(std::function<std::string()> clock) { clock_ = std::move(clock); }

  // TradeEventPort.
  void OnFill(const FillReport& fill) override;
  void OnSetClosed(const SetClosedReport& closed) override;
  void OnDayLimit(std::int32_t state, std::string_view text) override;
  void OnStartupStopped(std::string_view text) override;
  void OnConnection(bool connected, std::string_view text) override;

  void OnMessageBox(std::string_view text);
  // The program ends: the "program ended" alert (when switched on) is queued last, and every
  // sender stops within `limit`. A note gives each channel's totals. Once only.
  void Finish(std::chrono::milliseconds limit);

  bool active() const { return !senders_.empty(); }
  // The channels and kinds, safe to print (no address secret).
  std::string Describe() const;
  // Totals over the channels.
  AlertSenderCounts counts() const;

 private:
  bool On(AlertKind kind) const { return setup_.settings.events.test(AlertKindIndex(kind)); }
  std::string Clock() const { return clock_ ? clock_() : std::string(); }
  void Send(Alert alert);

  Setup setup_;
  std::function<std::string()> clock_;
  std::vector<std::unique_ptr<AlertSender>> senders_;
  bool finished_ = false;
};

// The program's display with every message box also told to the alerts.
class AlertingDisplay final : public DisplayPort {
 public:
  AlertingDisplay(DisplayPort& inner, AlertCenter& alerts) : inner_(inner), alerts_(alerts) {}
  void WriteRunLog(std::string_view text) override { inner_.WriteRunLog(text); }
  void RefreshStatusRow(int slot) override { inner_.RefreshStatusRow(slot); }
  void SetTradingState(std::int32_t code) override { inner_.SetTradingState(code); }
  std::int32_t GetTradingState() const override { return inner_.GetTradingState(); }
  void EnableTradingButtons(bool on) override { inner_.EnableTradingButtons(on); }
  void ShowMessage(std::string_view text) override {
    alerts_.OnMessageBox(text);  // first: a box may keep the thread until it is closed
    inner_.ShowMessage(text);
  }
  void PlaySoundCode(int code) override { inner_.PlaySoundCode(code); }
  void ResetDisplays() override { inner_.ResetDisplays(); }
  void ShowClock() override { inner_.ShowClock(); }
  void ShowAccountNumber() override { inner_.ShowAccountNumber(); }
  void RefreshAccountPanel(int slot) override { inner_.RefreshAccountPanel(slot); }
  void RefreshQuote(int slot) override { inner_.RefreshQuote(slot); }
  void RefreshChart(int slot) override { inner_.RefreshChart(slot); }
  void RefreshSettingsDisplay() override { inner_.RefreshSettingsDisplay(); }
  void RefreshEntryExitPanel(int slot) override { inner_.RefreshEntryExitPanel(slot); }
  void ClearManualStopLoss() override { inner_.ClearManualStopLoss(); }
  void PostExitWhenFlat() override { inner_.PostExitWhenFlat(); }
  void PostDayGoalReached() override { inner_.PostDayGoalReached(); }
  void StartReserveRestartTimer(std::int32_t milliseconds) override {
    inner_.StartReserveRestartTimer(milliseconds);
  }

 private:
  DisplayPort& inner_;
  AlertCenter& alerts_;
};

}  // namespace trevik
