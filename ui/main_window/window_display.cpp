/*
 * Forwards the engine's display requests to the main window once one is attached, and drops them
 * while none is. The trading state is the exception: while detached it is held in
 * state_before_window_, read back from there, and handed to the window by Attach. An adoption
 * offer answers false when there is no window. The two Post methods never look at window_; they
 * send their message through loop_, addressed to kMainWindow.
 */
#include "ui/main_window/window_display.h"

#include "ui/main_window/main_window.h"

namespace trevik {

void WindowDisplay::Attach(CTolvenDlg* window) {
  // Passing nullptr detaches: later calls are dropped again, and GetTradingState reads
  // state_before_window_, which still holds its value from before attaching rather than the
  // window's last state.
  window_ = window;
  if (window_ != nullptr) {
    // Replays the state set before the window existed (1 unless SetTradingState ran earlier), so
    // the window starts from it.
    window_->SetTradingState(state_before_window_);
  }
}

void WindowDisplay::WriteRunLog(std::string_view text) {
  if (window_)
    window_->WriteRunLog(text);
}
void WindowDisplay::RefreshStatusRow(int slot) {
  if (window_)
    window_->RefreshStatusRow(slot);
}
void WindowDisplay::SetTradingState(std::int32_t code) {
  if (window_) {
    window_->SetTradingState(code);
  } else {
    // Kept only while detached; once attached, the window holds the state.
    state_before_window_ = code;
  }
}
std::int32_t WindowDisplay::GetTradingState() const {
  return window_ ? window_->GetTradingState() : state_before_window_;
}
void WindowDisplay::EnableTradingButtons(bool on) {
  if (window_)
    window_->EnableTradingButtons(on);
}
void WindowDisplay::ShowMessage(std::string_view text) {
  if (window_)
    window_->ShowEngineMessage(text);
}
bool WindowDisplay::OfferBrokerageAdoption(std::string_view text) {
  // With no window the offer counts as declined.
  return window_ != nullptr && window_->OfferBrokerageAdoption(text);
}
void WindowDisplay::PlaySoundCode(int code) {
  if (window_)
    window_->PlaySoundCode(code);
}
void WindowDisplay::ResetDisplays() {
  if (window_)
    window_->ResetDisplays();
}
void WindowDisplay::ShowClock() {
  if (window_)
    window_->ShowClock();
}
void WindowDisplay::ShowAccountNumber() {
  if (window_)
    window_->ShowAccountNumber();
}
void WindowDisplay::RefreshAccountPanel(int slot) {
  if (window_)
    window_->RefreshAccountPanel(slot);
}
void WindowDisplay::RefreshQuote(int slot) {
  if (window_)
    window_->RefreshQuote(slot);
}
void WindowDisplay::RefreshChart(int slot) {
  if (window_)
    window_->RefreshChart(slot);
}
void WindowDisplay::RefreshSettingsDisplay() {
  if (window_)
    window_->FillSettingsPanel();
}
void WindowDisplay::RefreshEntryExitPanel(int slot) {
  if (window_)
    window_->RefreshEntryExitPanel(slot);
}
void WindowDisplay::ClearManualStopLoss() {
  if (window_)
    window_->ClearManualStopLoss();
}
void WindowDisplay::PostExitWhenFlat() {
  // Not gated on window_: the message is queued on loop_ for kMainWindow and is handled only when
  // the loop delivers it.
  loop_.Post(Message{kMainWindow, kMsgExitWhenFlat, 0, 0});
}
void WindowDisplay::PostDayGoalReached() {
  loop_.Post(Message{kMainWindow, kMsgDayGoalReached, 0, 0});
}
void WindowDisplay::StartReserveRestartTimer(std::int32_t milliseconds) {
  if (window_)
    window_->StartReserveRestartTimer(milliseconds);
}

}  // namespace trevik
