#pragma once

#include <QDialog>
#include <string>
#include <string_view>

class QLineEdit;

namespace trevik {

// Results of the administrator check.
inline constexpr int kAdminNone = 0;
inline constexpr int kAdminOperator = 1;  // the operator's administrator password
inline constexpr int kAdminMaster = 2;    // the installation's master password

// The check itself: the master password when it is set and equal, else the operator's when it
// is set and equal, else none. Comparisons are exact; an empty password never matches.
int AdminCheckResult(std::string_view typed, std::string_view master_password,
                     std::string_view operator_password);

// "관리자 인증": one password edit of at most 20 characters; exec() returns the check result
// (0 for "취소", Esc and the close box).
class CRootConfirmDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxTypedLength = 20;

  CRootConfirmDlg(std::string master_password, std::string operator_password,
                  QWidget* parent = nullptr);
  ~CRootConfirmDlg() override;

 private:
  void Check();

  std::string master_password_;
  std::string operator_password_;
  QLineEdit* password_edit_;
};

}  // namespace trevik
