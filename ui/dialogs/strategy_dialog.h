#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "persistence/settings_conversions.h"
#include "persistence/strategy_settings.h"
#include "ui/common/panel_context.h"
#include "ui/common/settings_bindings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace trevik {

// "매매전략 설정": the full editor of the strategy settings. Its apply writes the controls into
// the engine and saves both groups. The day-goal controls and the administrator password
// stay locked until the administrator check passes, again after every apply or "취소".
class CStrategyDialog : public QDialog {
  Q_OBJECT

 public:
  // master_password: the installation's master administrator password ("" unlocks nothing).
  CStrategyDialog(const PanelContext& context, std::string master_password,
                  QWidget* parent = nullptr);

  // Loads every control from the engine again and locks the administrator controls; apply is
  // enabled once the engine's settings are loaded.
  void ReloadFromEngine();
  // "적용" / F12. True when the values were taken and saved.
  bool Apply();
  // "관리자모드" / F9: runs the administrator check.
  void EnterAdministratorMode();
  int admin_state() const { return admin_state_; }

 protected:
  // The administrator check as a dialog; a test replaces it.
  virtual int RunAdministratorCheck();

 private:
  using Kind = SettingsBindings::Kind;

  void Build();
  QCheckBox* Check(int id, const QString& text, int x, int y, int width,
                   std::int32_t StrategySettings::*member);
  QLineEdit* Edit(int id, int x, int y, int width, std::int32_t StrategySettings::*member,
                  Kind kind = Kind::kEdit);
  void List(int id, int x, int y, int width, const QStringList& entries,
            std::int32_t StrategySettings::*member, ListMapping mapping);
  void LoadControls();
  void LockAdministratorControls();

  PanelContext context_;
  std::string master_password_;
  SettingsBindings bindings_;
  std::vector<QWidget*> locked_;  // 1134, 1208, 1137, 1209, 1135
  QLineEdit* password_edit_ = nullptr;
  QRadioButton* direction_buttons_[3] = {};
  QPushButton* apply_button_ = nullptr;
  int direction_ = 0;
  int admin_state_ = 0;
};

}  // namespace trevik
