#pragma once

#include "ui/list/tv_list_ctrl.h"

class QWidget;

namespace trevik {

class TradingEngine;

// The account row both trade panels show under their "[ 계좌현황 ]" label: one row 3 pixels
// taller than the default, its ten columns, its colours and its contents from the engine.

// Places the label at (11,7) and the list at (7,20) with the given size in dialog units.
CTvListCtrl* AddAccountRow(QWidget* parent, int id, int width, int height);
CellColourRule AccountRowColourRule();
void FillAccountRow(CTvListCtrl* list, const TradingEngine& engine);

}  // namespace trevik
