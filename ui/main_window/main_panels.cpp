/*
 * Binds the PanelSet interface to the trades tab, the indicator tab and the settings column, so
 * the main window can forward each refresh or settings command to the panels that show that data.
 * The window builds one set through CreateMainPanels and then works only through the interface.
 */
#include "ui/main_window/main_panels.h"

#include "ui/panels/settings_panel.h"
#include "ui/panels/tab1_panel.h"
#include "ui/panels/tab2_panel.h"

namespace trevik {

namespace {

class MainPanels final : public PanelSet {
 public:
  // The two tab pages get no parent here; they are handed out through TradesPage and IndicatorPage
  // and take their parent when the window adds them to its tab control.
  MainPanels(const PanelContext& context, QWidget* settings_parent)
      : trades_(new CTab1Panel(context)),
        indicators_(new CTab2Panel(context)),
        settings_(std::make_unique<CSettingsPanel>(context, settings_parent)) {}

  QWidget* TradesPage() override { return trades_; }
  QWidget* IndicatorPage() override { return indicators_; }
  void ResetDisplays() override {
    trades_->ResetDisplays();
    indicators_->ResetDisplays();
  }
  // The slot number is ignored in every refresh: each call redraws the panels' whole view. An
  // account change touches both tabs, and the trade sets are redrawn along with the account rows.
  void RefreshAccountPanel(int) override {
    trades_->RefreshAccountRows();
    trades_->RefreshSets();
    indicators_->RefreshAccountRows();
  }
  void RefreshQuote(int) override {
    trades_->RefreshSets();
    trades_->RefreshSignalTexts();
  }
  void RefreshChart(int) override {
    trades_->RefreshLines();
    indicators_->RefreshIndicators();
    indicators_->RefreshLines();
  }
  void RefreshEntryExitPanel(int) override {
    trades_->RefreshSignalTexts();
    indicators_->RefreshEntryStatus();
    indicators_->RefreshExitStatus();
  }
  void RefreshTradeHistory() override { trades_->RefreshTradeHistory(); }
  void FillSettingsPanel() override { settings_->FillSettingsPanel(); }
  void ApplySettings() override { settings_->ApplySettings(); }
  void ReloadSettings() override { settings_->ReloadSettings(); }
  void ClearManualStopLoss() override { settings_->ClearManualStopLoss(); }

 private:
  CTab1Panel* trades_;  // owned by the tab control once placed
  CTab2Panel* indicators_;
  std::unique_ptr<CSettingsPanel> settings_;
};

}  // namespace

std::unique_ptr<PanelSet> CreateMainPanels(const PanelContext& context, QWidget* settings_parent) {
  return std::make_unique<MainPanels>(context, settings_parent);
}

}  // namespace trevik
