/*
 * Builds the fixed-size update dialog (a file label, a percentage bar and a progress label) and
 * turns the UpdateView calls into updates of those controls. A timer started on the first show
 * runs the injected check once. During the check, PumpEvents lets paints and close requests
 * through. reject and closeEvent then only set cancel_requested_, which CancelRequested reports,
 * so the dialog stays open until the check returns.
 */
#include "launcher/window/update_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "launcher/core/launcher_messages.h"
#include "launcher/window/text_progress_ctrl.h"

namespace trevik {
namespace {

// Dialog units to pixels.
constexpr double kDialogUnit = 1.5;

// Scales by 1.5 and truncates, so the dialog's 256 by 75 units become 384 by 112 pixels.
int Units(int dialog_units) {
  return static_cast<int>(dialog_units * kDialogUnit);
}

}  // namespace

// Plain text keeps markup-like characters literal; exec blocks in a nested event loop until Ok is
// pressed.
void ShowPlainWarning(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

COrvoLuncherDlg::COrvoLuncherDlg(QWidget* parent)
    : QDialog(parent),
      file_label_(new QLabel(QString::fromUtf8(kFileLabelInitial), this)),
      bar_(new CTextProgressCtrl(this)),
      progress_label_(new QLabel(QString::fromUtf8(kProgressLabelInitial), this)),
      check_timer_(new QTimer(this)) {
  setObjectName("102");
  setWindowTitle(QString::fromUtf8(kUpdateWindowCaption));
  setFixedSize(Units(256), Units(75));
  for (QLabel* label : {file_label_, progress_label_}) {
    label->setTextFormat(Qt::PlainText);
  }
  file_label_->setObjectName("1003");
  file_label_->setGeometry(Units(7), Units(7), Units(242), Units(12));
  bar_->setObjectName("1001");
  bar_->setGeometry(Units(7), Units(23), Units(242), Units(16));
  bar_->SetRange(0, 100);
  progress_label_->setObjectName("1002");
  progress_label_->setGeometry(Units(7), Units(45), Units(242), Units(12));
  check_timer_->setObjectName(QString::number(kCheckTimerId));
  // Because OnCheckTimer stops the timer on its first tick, the check runs once, about a second
  // after the first show.
  check_timer_->setInterval(1000);
  connect(check_timer_, &QTimer::timeout, this, &COrvoLuncherDlg::OnCheckTimer);
}

void COrvoLuncherDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // timer_started_ is never cleared, so a later hide and show does not start the timer again.
  if (!timer_started_) {
    timer_started_ = true;
    check_timer_->start();
  }
}

void COrvoLuncherDlg::OnCheckTimer() {
  check_timer_->stop();  // the check runs once; downloads pump events, so stop it first
  // A cancel that arrived before the tick skips the check entirely.
  if (check_ && !cancel_requested_) {
    check_running_ = true;
    check_();
    check_running_ = false;
  }
}

void COrvoLuncherDlg::reject() {
  cancel_requested_ = true;
  // While the check runs, only the flag is set and the dialog stays open, so the check can see the
  // request through CancelRequested.
  if (!check_running_) {
    QDialog::reject();
  }
}

void COrvoLuncherDlg::closeEvent(QCloseEvent* event) {
  cancel_requested_ = true;
  if (check_running_) {
    event->ignore();  // the check returns soon, broken off, and ends the window
    return;
  }
  QDialog::closeEvent(event);
}

void COrvoLuncherDlg::ShowNote(const std::string& text) {
  progress_label_->setText(QString::fromStdString(text));
}

void COrvoLuncherDlg::OnDownloadProgress(const DownloadProgress& progress) {
  bar_->SetPos(progress.percent);
  file_label_->setText(QString::fromStdString(progress.name));
  progress_label_->setText(QString::fromStdString(ProgressText(progress)));
}

void COrvoLuncherDlg::PumpEvents() {
  // Already-posted events are delivered first, then pending window-system events such as paints
  // and close requests are handled, which keeps the bar moving during a long check.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void COrvoLuncherDlg::ShowMessage(const std::string& text) {
  const QString message = QString::fromStdString(text);
  if (sink_) {
    sink_(message);
  } else {
    ShowPlainWarning(this, windowTitle(), message);
  }
}

void COrvoLuncherDlg::ShowUpToDate(const std::string& program_path) {
  bar_->SetPos(100);
  file_label_->setText(QString::fromStdString(program_path));
  progress_label_->setText(QString::fromUtf8(kUpToDateText));
  repaint();
}

}  // namespace trevik
