#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "launcher/core/updater.h"

class QLabel;
class QTimer;

namespace trevik {

class CTextProgressCtrl;

// The launcher's update window (dialog 102): label 1003 (file being written), progress bar
// 1001 and label 1002 (speed and remaining time). When it has been shown, timer 3024 runs
// the check once, one second later. Each control's objectName is its id.
// A warning box whose text is shown as it is: a server's reply is never read as markup.
void ShowPlainWarning(QWidget* parent, const QString& title, const QString& text);

class COrvoLuncherDlg : public QDialog, public UpdateView {
  Q_OBJECT

 public:
  // The progress of a download reaches the window as message 7707, handled at once.
  static constexpr int kDownloadProgressMessage = 7707;
  static constexpr int kCheckTimerId = 3024;

  explicit COrvoLuncherDlg(QWidget* parent = nullptr);

  // What the first tick of timer 3024 runs.
  void SetCheck(std::function<void()> check) { check_ = std::move(check); }
  // How messages reach the operator; a message box unless set.
  void SetMessageSink(std::function<void(const QString&)> sink) { sink_ = std::move(sink); }

  void OnDownloadProgress(const DownloadProgress& progress) override;
  void PumpEvents() override;
  void ShowMessage(const std::string& text) override;
  void ShowUpToDate(const std::string& program_path) override;
  bool CancelRequested() override { return cancel_requested_; }

  // A line under the bar that needs no answer (the check was skipped, and why).
  void ShowNote(const std::string& text);

  CTextProgressCtrl* progress_bar() const { return bar_; }
  bool check_running() const { return check_running_; }

  // Closing the window (or Escape) while the check runs breaks the download off; the
  // window closes once the check has returned, and nothing is started.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnCheckTimer();

  QLabel* file_label_;
  CTextProgressCtrl* bar_;
  QLabel* progress_label_;
  QTimer* check_timer_;
  bool timer_started_ = false;
  bool check_running_ = false;
  bool cancel_requested_ = false;
  std::function<void()> check_;
  std::function<void(const QString&)> sink_;
};

}  // namespace trevik
