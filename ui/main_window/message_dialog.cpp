/*
 * Builds a fixed-size modal notice laid out in dialog units: two labels stacked one above the
 * other, the title bold red at 22 pixels and the contents at 18, with two buttons along the
 * bottom. The constructor sets placeholder texts that SetTexts replaces. Callers construct the
 * dialog, call SetTexts and then exec(), as ShowDayGoalNotice does.
 */
#include "ui/main_window/message_dialog.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "ui/common/dialog_units.h"
#include "ui/controls/control_lookup.h"

namespace trevik {

CMessageDialog::CMessageDialog(QWidget* parent)
    : QDialog(parent),
      title_(new QLabel(QStringLiteral("TITLE"), this)),
      contents_(new QLabel(QStringLiteral("CONTENTS"), this)) {
  MarkTemplate(this, 181);
  setWindowTitle(QStringLiteral("Meridox2"));
  setFixedSize(Du(309), Du(77));
  SetControlId(title_, 1325);
  SetControlId(contents_, 1326);
  title_->setGeometry(DuRect(18, 9, 274, 12));
  contents_->setGeometry(DuRect(18, 33, 274, 12));
  QFont title_font(QStringLiteral("Tahoma"));
  title_font.setPixelSize(22);
  title_font.setBold(true);
  title_->setFont(title_font);
  title_->setStyleSheet(QStringLiteral("color: rgb(219,13,20);"));
  QFont contents_font(QStringLiteral("Tahoma"));
  contents_font.setPixelSize(18);
  contents_->setFont(contents_font);
  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  SetControlId(ok, 1);
  ok->setGeometry(DuRect(200, 57, 50, 14));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("취소"), this);
  SetControlId(cancel, 2);
  cancel->setGeometry(DuRect(254, 57, 50, 14));
  // With these connections, exec() returns Accepted only through "확인", or through Enter since it
  // is the default button. ShowDayGoalNotice ignores the result.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CMessageDialog::SetTexts(const QString& title, const QString& contents) {
  title_->setText(title);
  contents_->setText(contents);
}

}  // namespace trevik
