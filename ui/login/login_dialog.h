#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>

#include "engine/login_values.h"
#include "ui/login/login_rules.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace trevik {

class CTradeDataBase;
class Prompter;
struct InstanceCount;

inline constexpr const char* kLoginTitle =
    "벨카노증권 해외선물 트레빅 시스템2 - [QX금융투자 로그인]";
// The title whose window means another trading program runs.
inline constexpr const char* kRunningProgramTitle = "벨카노증권 해외선물 트레빅2 시스템";
inline constexpr int kTimerPeerConfirm = 2924;

// End results of the login dialog.
inline constexpr int kLoginCancelled = 0;
inline constexpr int kLoginConfirmed = 1;
inline constexpr int kLoginDuplicate = 2;

// The broker login dialog: offers the stored account of the chosen server type (on a first
// start the demo account of the simulated brokerage), checks the entries and the consent,
// refuses a second trading program and leaves the login values for the brokerage login.
class CLoginDialog : public QDialog {
  Q_OBJECT

 public:
  // `other_program_running` tells whether another trading program of this user runs.
  CLoginDialog(CTradeDataBase& store, LoginValues& values, Prompter& prompter,
               InstanceCount& instances, std::function<bool()> other_program_running,
               QWidget* parent = nullptr);

  // "확인".
  void Confirm();
  // Server change by radio 1103 (0) or 1104 (1).
  void ChooseServer(int server_type);
  // The peer reply (tag 3038) with its text.
  void ReceivePeerReply(const QString& text);
  int server_type() const { return server_type_; }

 private:
  void BuildControls();
  void LoadStoredAccount(int server_type);
  LoginTexts ReadTexts() const;
  void StoreValues(const LoginTexts& texts);

  CTradeDataBase& store_;
  LoginValues& values_;
  Prompter& prompter_;
  InstanceCount& instances_;
  std::function<bool()> other_program_running_;
  int server_type_ = 0;
  std::array<QLineEdit*, 5> edits_{};
  QRadioButton* real_ = nullptr;
  QRadioButton* mock_ = nullptr;
  QCheckBox* consent_ = nullptr;
  QTimer peer_timer_;
};

}  // namespace trevik
