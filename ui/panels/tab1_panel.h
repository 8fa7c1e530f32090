#pragma once

#include <QWidget>
#include <memory>

#include "ui/common/panel_context.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace trevik {

class CTvListCtrl;
struct TradeRow;
struct TradeStatRow;

// The first tab, "매매현황": the day's account figures, the open and closed sets, the signal
// prices, the X-line and brick values, the day goal and the trade history with statistics.
// It only reads the engine; its actions go through the main window.
class CTab1Panel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTradeCapacity = 10000;
  static constexpr int kStatsCapacity = 1000;

  explicit CTab1Panel(const PanelContext& context, QWidget* parent = nullptr);
  ~CTab1Panel() override;

  // Refreshes, called by the main window for slot 0.
  void RefreshAccountRows();  // list 1168, goal edits 1103 and 1104, total 1105
  void RefreshSets();         // lists 1220 and 1221, edits 1101 and 1102
  void RefreshSignalTexts();  // edits 1107, 1106, 1100
  void RefreshLines();        // edits 1108, 1109, 1110
  // List 1222 in the view the selector shows. It reads the store only: the day's trade count
  // of the day goal is the engine's own (closed sets). Also called by the panel itself at the first
  // account refresh after the item is initialised and whenever a set has closed.
  void RefreshTradeHistory();
  // Before a start-up: the lists that grow are emptied and the figures cleared.
  void ResetDisplays();

  // Selector 1073 changed to `view` (kHistory*).
  void SelectHistoryView(int view);
  int history_view() const { return history_view_; }

  // Button 1273: writes list 1222 as shown to the export file; true when it was written.
  bool ExportHistory();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildLists();
  void SetHistoryColumns(bool statistics);
  void FillTradeList();
  void FillStatistics();
  void RecomputeTotal();
  void ShowClosedSets();

  PanelContext context_;
  CTvListCtrl* account_list_;
  CTvListCtrl* open_list_;
  CTvListCtrl* closed_list_;
  CTvListCtrl* history_list_;
  QLineEdit* total_edit_;        // 1101
  QLineEdit* average_edit_;      // 1102
  QLineEdit* goal_edit_;         // 1103
  QLineEdit* rate_edit_;         // 1104
  QLineEdit* day_total_edit_;    // 1105
  QLineEdit* buy_signal_edit_;   // 1107
  QLineEdit* sell_signal_edit_;  // 1106
  QLineEdit* exit_signal_edit_;  // 1100
  QLineEdit* previous_x_edit_;   // 1108
  QLineEdit* current_x_edit_;    // 1109
  QLineEdit* brick_edit_;        // 1110
  QComboBox* currency_list_;     // 1074
  QComboBox* history_selector_;  // 1073
  QPushButton* liquidate_button_;
  QPushButton* export_button_;
  QWidget* goal_area_;
  int history_view_ = 0;
  bool statistics_columns_ = false;
  int closed_shown_ = 0;
  // The history is listed once the item is initialised, then again whenever a set closed.
  bool history_pending_ = true;
  std::unique_ptr<TradeRow[]> trades_;
  std::unique_ptr<TradeStatRow[]> stats_;
};

}  // namespace trevik
