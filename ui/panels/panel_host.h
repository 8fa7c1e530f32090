#pragma once

#include <QString>
#include <filesystem>

#include "engine/ports.h"

namespace trevik {

// What the panels and the settings editors ask of the main window. The main window
// implements it; every call happens on the user-interface thread.
class PanelHost {
 public:
  virtual ~PanelHost() = default;

  // A modal box with an OK button (events keep flowing while it is open).
  virtual void ShowMessage(const QString& text) = 0;
  // A modal Yes/No question; true for Yes.
  virtual bool AskYesNo(const QString& text) = 0;

  // The engine's liquidation of the newest open set of slot 0.
  virtual void LiquidateNewestSet() = 0;
  // The main window refreshes the trade history of slot 0 (tab 1 panel).
  virtual void RequestTradeHistoryRefresh() = 0;
  // The main window refreshes the account rows of slot 0 (tab 1 and tab 2 panels).
  virtual void RequestAccountRowsRefresh() = 0;
  // The engine places its trading window again from the changed start and end times.
  virtual void RecomputeTradingWindow() = 0;
  // The item list was saved: the main window fills its item list again.
  virtual void ItemListChanged() = 0;

  // The program folder the trade history is exported into.
  virtual std::filesystem::path ExportFolder() const = 0;
  // The local date and time (the export names its file after the date).
  virtual LocalTime LocalNow() const = 0;
};

}  // namespace trevik
