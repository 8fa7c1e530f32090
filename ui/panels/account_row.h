#pragma once

#include "ui/list/tv_list_ctrl.h"

namespace trevik {

class TradingEngine;

// The account row both panels show: its columns (row 3 pixels taller), its colours and its
// contents from the engine.
void BuildAccountColumns(CTvListCtrl* list);
CellColourRule AccountRowColourRule();
void FillAccountRow(CTvListCtrl* list, const TradingEngine& engine);

}  // namespace trevik
