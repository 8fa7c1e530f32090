#include "ui/main_window/main_panels.h"

#include <QList>
#include <QRect>
#include <algorithm>

#include "ui/common/dialog_units.h"
#include "ui/panels/settings_panel.h"
#include "ui/panels/tab1_panel.h"
#include "ui/panels/tab2_panel.h"

namespace trevik {

namespace {

// The dialog units a length of the panels' 8-point scale stands for: the smallest count whose
// pixels reach it (exact for every length the panels place; a label's small lift rounds to
// the unit above it).
int UnitsOf(int pixels, int (*scale)(int)) {
  if (pixels <= 0) {
    return 0;
  }
  int units = std::max(0, pixels * 8 / 13 - 1);  // below the count for either axis
  while (scale(units) < pixels) {
    ++units;
  }
  return units;
}

}  // namespace

QRect SettingsColumnPlace(const QRect& panel_pixels) {
  return DuRect(UnitsOf(panel_pixels.x(), DluX), UnitsOf(panel_pixels.y(), DluY),
                UnitsOf(panel_pixels.width(), DluX), UnitsOf(panel_pixels.height(), DluY));
}

namespace {

class MainPanels final : public PanelSet {
 public:
  MainPanels(const PanelContext& context, QWidget* settings_parent)
      : trades_(new CTab1Panel(context)), indicators_(new CTab2Panel(context)) {
    const QList<QWidget*> before =
        settings_parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    settings_ = std::make_unique<CSettingsPanel>(context, settings_parent);
    // The column's controls are controls of the main window's template: its coordinates are
    // the window's dialog units, which the window turns into pixels with its own scale.
    for (QWidget* control : settings_parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!before.contains(control)) {
        control->setGeometry(SettingsColumnPlace(control->geometry()));
      }
    }
  }

  QWidget* TradesPage() override { return trades_; }
  QWidget* IndicatorPage() override { return indicators_; }
  void ResetDisplays() override {
    trades_->ResetDisplays();
    indicators_->ResetDisplays();
  }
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
