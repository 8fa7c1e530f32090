#pragma once

#include <QRect>
#include <memory>

#include "ui/common/panel_set.h"

namespace trevik {

// Where a control of the settings column, laid out in the panels' dialog units (an 8-point
// dialog font), stands in the main window: the same dialog units in the window's scale.
QRect SettingsColumnPlace(const QRect& panel_pixels);

// The real panels of the main window: the trades panel, the indicator panel and the settings
// column, driven through the window's PanelSet.
std::unique_ptr<PanelSet> CreateMainPanels(const PanelContext& context, QWidget* settings_parent);

}  // namespace trevik
