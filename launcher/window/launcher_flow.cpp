#include "launcher/window/launcher_flow.h"

#include <QMessageBox>
#include <cstdio>

#include "launcher/core/launcher_messages.h"
#include "launcher/core/terminal_check.h"
#include "launcher/core/updater.h"
#include "launcher/window/update_window.h"

namespace trevik {

int RunLauncher(const LauncherRun& run) {
  const auto show = [&run](const QString& text, QWidget* parent) {
    if (run.message_sink) {
      run.message_sink(text);
    } else {
      QMessageBox::warning(parent, QString::fromUtf8(kUpdateWindowCaption), text);
    }
  };
  if (std::string error_text; !CheckTerminal(run.settings, error_text)) {
    std::fprintf(stderr, "trevik_launcher: %s\n", error_text.c_str());
    show(QString::fromUtf8(kTerminalMissingMessage), nullptr);
    return 1;
  }
  COrvoLuncherDlg window;
  if (run.message_sink) {
    window.SetMessageSink(run.message_sink);
  }
  int exit_code = 1;
  window.SetCheck([&] {
    UpdateInfo info;
    std::string error_text;
    UpdateOutcome outcome;
    if (!FetchUpdateInfo(run.settings, run.public_key_hex, info, error_text)) {
      outcome.error_text = error_text;
      window.ShowMessage(kDownloadFailedMessage);
    } else {
      Updater updater(run.settings, run.folder, run.public_key_hex, &window);
      outcome = updater.Run(info);
    }
    if (!outcome.start_program) {
      std::fprintf(stderr, "trevik_launcher: update failed: %s\n", outcome.error_text.c_str());
    } else if (StartTradingProgram(outcome, run.folder, error_text) != 0) {
      std::fprintf(stderr, "trevik_launcher: %s\n", error_text.c_str());
      show(
          QString::fromUtf8(kProgramStartFailedMessage) + "\n" + QString::fromStdString(error_text),
          &window);
    } else {
      exit_code = 0;
    }
    window.done(exit_code == 0 ? QDialog::Accepted : QDialog::Rejected);
  });
  if (run.on_window) {
    run.on_window(window);
  }
  window.exec();
  return exit_code;
}

}  // namespace trevik
