#pragma once

#include <memory>

#include "ui/common/panel_set.h"

namespace trevik {

// The real panels of the main window: the trades panel, the indicator panel and the settings
// column, driven through the window's PanelSet.
std::unique_ptr<PanelSet> CreateMainPanels(const PanelContext& context, QWidget* settings_parent);

}  // namespace trevik
