#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "ui/common/panel_context.h"

class QLabel;

namespace trevik {

class CTvListCtrl;
struct Candle;

// The second tab, "지표현황": the account row, the entry and exit conditions as "O"/"X" marks
// of each evaluation, the trend indicators of each completed candle and the base-chart lines
// of each brick, newest on top. It computes nothing.
class CTab2Panel : public QWidget {
  Q_OBJECT

 public:
  // Rows kept per growing list: an evaluation can add a row on every tick, and only the
  // newest rows are in view, so the oldest go once a list holds this many.
  static constexpr int kRowCap = 500;

  explicit CTab2Panel(const PanelContext& context, QWidget* parent = nullptr);

  void RefreshAccountRows();  // list 1202
  void RefreshEntryStatus();  // a row on top of list 1200
  void RefreshExitStatus();   // a row on top of list 1201
  void RefreshIndicators();   // a row on top of list 1175 for the newest completed trend candle
  void RefreshLines();        // a row on top of list 1169 for the newest brick
  // Before a start-up: every list but the account row is emptied.
  void ResetDisplays();

  // A row for a given candle or brick (the refreshes above use the engine's newest).
  void AddIndicatorRow(const Candle& candle);
  void AddLineRow(const Candle& brick);

 private:
  PanelContext context_;
  CTvListCtrl* account_list_;
  CTvListCtrl* entry_list_;
  CTvListCtrl* exit_list_;
  CTvListCtrl* trend_list_;
  CTvListCtrl* line_list_;
  QLabel* line_title_;  // "[ 매매 보조지표 현황 ]", moved with list 1169

  void PlaceIndicatorLists();
  // The last candle and brick listed, so a refresh without a new one adds no row.
  struct ListedKey {
    std::string stamp;  // date and time
    double close = 0.0;
    std::int32_t direction = 0;
    bool operator==(const ListedKey&) const = default;
  };
  ListedKey listed_candle_;
  ListedKey listed_brick_;
  // The engine's evaluation counts the newest rows of lists 1200 and 1201 show.
  std::int64_t listed_entry_evaluation_ = 0;
  std::int64_t listed_exit_evaluation_ = 0;
};

}  // namespace trevik
