#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/common/panel_context.h"

namespace trevik {

// The tab pages and the settings column of the main window, as the window drives them.
class PanelSet {
 public:
  virtual ~PanelSet() = default;
  // The pages of tabs "매매현황" and "지표현황"; the main window places and sizes them.
  virtual QWidget* TradesPage() = 0;
  virtual QWidget* IndicatorPage() = 0;
  // Refreshes asked for by the engine; they mark for repaint and never paint at once.
  virtual void ResetDisplays() = 0;
  virtual void RefreshAccountPanel(int slot) = 0;
  virtual void RefreshQuote(int slot) = 0;
  virtual void RefreshChart(int slot) = 0;
  virtual void RefreshEntryExitPanel(int slot) = 0;
  virtual void RefreshTradeHistory() = 0;
  // The settings column: filled from the engine's settings (called once they are loaded),
  // applied on "적용"/F12, reloaded on a notice that the stored settings changed.
  virtual void FillSettingsPanel() = 0;
  virtual void ApplySettings() = 0;
  virtual void ReloadSettings() = 0;
  virtual void ClearManualStopLoss() = 0;
};

using PanelFactory =
    std::function<std::unique_ptr<PanelSet>(const PanelContext&, QWidget* settings_parent)>;

}  // namespace trevik
