/*
 * Compares a typed password with two stored ones and returns the result as the dialog's exit code.
 * The OK button and F8 both call Check, which ends the dialog with done(). Cancel ends it with
 * kAdminNone.
 */
#include "ui/dialogs/root_confirm_dlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "ui/common/dialog_units.h"
#include "ui/controls/control_lookup.h"
#include "ui/panels/panel_widgets.h"

namespace trevik {

int AdminCheckResult(std::string_view typed, std::string_view master_password,
                     std::string_view operator_password) {
  // The master password is tried first, so when both stored passwords are the same text the result
  // is kAdminMaster.
  if (!master_password.empty() && typed == master_password) {
    return kAdminMaster;
  }
  if (!operator_password.empty() && typed == operator_password) {
    return kAdminOperator;
  }
  return kAdminNone;
}

CRootConfirmDlg::CRootConfirmDlg(std::string master_password, std::string operator_password,
                                 QWidget* parent)
    : QDialog(parent),
      master_password_(std::move(master_password)),
      operator_password_(std::move(operator_password)) {
  MarkTemplate(this, 148);
  ApplyDialogFont(this);
  setWindowTitle(QStringLiteral("관리자 인증"));
  setFixedSize(Du(151), Du(50));
  AddLabel(this, QStringLiteral("PASSWORD :"), 7, 11);
  password_edit_ = AddEdit(this, 1100, 54, 10, 88, 12);
  password_edit_->setEchoMode(QLineEdit::Password);
  // At most kMaxTypedLength characters of typing ever reach the comparison.
  password_edit_->setMaxLength(kMaxTypedLength);
  QPushButton* ok = AddButton(this, 1, QStringLiteral("확인"), 25, 29, 50, 14);
  QPushButton* cancel = AddButton(this, 2, QStringLiteral("취소"), 79, 29, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { Check(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kAdminNone); });
  auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
  connect(f8, &QShortcut::activated, this, [this] { Check(); });
  password_edit_->setFocus();
}

CRootConfirmDlg::~CRootConfirmDlg() {
  // The typed text does not outlive the dialog in the edit's buffer.
  password_edit_->clear();
}

void CRootConfirmDlg::Check() {
  // done() closes the dialog and makes exec() return this code, which is 0 when neither password
  // matches.
  done(
      AdminCheckResult(password_edit_->text().toStdString(), master_password_, operator_password_));
}

}  // namespace trevik
