#pragma once

#include <QObject>
#include <vector>

#include "persistence/settings_conversions.h"
#include "persistence/strategy_settings.h"
#include "ui/common/panel_context.h"
#include "ui/common/settings_bindings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace trevik {

// The settings column of the main window: the strategy settings changed most often, applied
// to the running engine and saved with the strategy group. Its controls are children of the
// main window's client area at their places there.
class CSettingsPanel : public QObject {
  Q_OBJECT

 public:
  CSettingsPanel(const PanelContext& context, QWidget* settings_parent);

  // Sets every control from the engine's settings; nothing happens until they are loaded.
  void FillSettingsPanel();
  // "적용" and F12: asks, reads every control into the engine, saves the strategy group and
  // has the window recomputed when its times changed. Nothing happens before the panel was
  // filled from loaded settings (it would save zeros over every key).
  void ApplySettings();
  // The stored settings were rewritten elsewhere: reload them, check the base chart, follow
  // changed window times, tell the operator; then SettingsReloaded.
  void ReloadSettings();
  // The engine's manual stop closed everything: uncheck 1194.
  void ClearManualStopLoss();

  bool filled() const { return filled_; }

 Q_SIGNALS:
  void SettingsReloaded();

 private:
  void Build(QWidget* parent);
  void FollowWindowTimes();

  PanelContext context_;
  SettingsBindings bindings_;
  QLineEdit* manual_stop_edit_ = nullptr;   // 1302, a price
  QCheckBox* manual_stop_check_ = nullptr;  // 1194
  QComboBox* start_hour_ = nullptr;
  QComboBox* start_minute_ = nullptr;
  QComboBox* end_hour_ = nullptr;
  QComboBox* end_minute_ = nullptr;
  bool filled_ = false;
};

}  // namespace trevik
