/*
 * Drives the launcher from the terminal check through the update window to the start of the
 * trading program. RunLauncher builds the window and hands it a check callback. With a key and a
 * server, the callback runs CheckForUpdates; otherwise it falls back to InstalledProgramMayStart.
 * The outcome then decides whether StartTradingProgram runs, and the window closes. Operator sends
 * every message and question either to the sinks set in LauncherRun or to message boxes.
 */
#include "launcher/window/launcher_flow.h"

#include <QMessageBox>
#include <chrono>
#include <cstdio>

#include "base/release_signature.h"
#include "launcher/core/launcher_messages.h"
#include "launcher/core/terminal_check.h"
#include "launcher/core/updater.h"
#include "launcher/window/update_window.h"

namespace trevik {
namespace {

void Log(const std::string& text) {
  std::fprintf(stderr, "trevik_launcher: %s\n", text.c_str());
}

class Operator {
 public:
  explicit Operator(const LauncherRun& run) : run_(run) {}

  void Tell(const QString& text, QWidget* parent) const {
    if (run_.message_sink) {
      run_.message_sink(text);
    } else {
      ShowPlainWarning(parent, QString::fromUtf8(kUpdateWindowCaption), text);
    }
  }

  bool Ask(const QString& text, QWidget* parent) const {
    if (run_.question_sink) {
      return run_.question_sink(text);
    }
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kUpdateWindowCaption), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Plain text, so the question is never read as rich-text markup.
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
  }

 private:
  const LauncherRun& run_;
};

// The update check proper; `outcome.start_program` says whether to start.
UpdateOutcome CheckForUpdates(const LauncherRun& run, COrvoLuncherDlg& window) {
  UpdateOutcome outcome;
  LauncherSettings settings = run.settings;
  // The deadline is set once from now, and the same settings go to Updater, so one budget covers
  // both the manifest and the downloads. With update_deadline_s at 60, both must end within a
  // minute of the check starting.
  settings.server.deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(settings.update_deadline_s);
  SignedManifest release;
  if (!FetchReleaseManifest(settings, run.folder, run.public_key_hex, release, outcome.error_text,
                            &window)) {
    outcome.cancelled = window.CancelRequested();
    return outcome;
  }
  Updater updater(settings, run.folder, run.public_key_hex, &window);
  return updater.Run(release);
}

// The installed program, started without an update: it must be the one accepted last.
bool InstalledProgramMayStart(const LauncherRun& run, const Operator& person, QWidget* parent,
                              UpdateOutcome& outcome) {
  std::string error_text;
  // kUnverified, a folder that never accepted a manifest, is let through like kVerified.
  if (CheckInstalledProgram(run.folder, run.public_key_hex, error_text) ==
      InstalledProgram::kRefused) {
    Log("the installed program is refused: " + error_text);
    person.Tell(QString::fromUtf8(kInstalledProgramRefusedMessage), parent);
    return false;
  }
  outcome.program_path = run.folder + "/trevik";
  outcome.argument = "norun";
  outcome.start_program = true;
  return true;
}

}  // namespace

int RunLauncher(const LauncherRun& run) {
  const Operator person(run);
  if (std::string error_text; !CheckTerminal(run.settings, error_text)) {
    Log(error_text);
    person.Tell(QString::fromUtf8(kTerminalMissingMessage), nullptr);
    return 1;
  }
  for (const std::string& note : run.settings.notes) {
    Log(note);
  }
  COrvoLuncherDlg window;
  if (run.message_sink) {
    window.SetMessageSink(run.message_sink);
  }
  int exit_code = 1;
  window.SetCheck([&] {
    UpdateOutcome outcome;
    ReleasePublicKey key{};
    const bool have_key = ParseReleasePublicKey(run.public_key_hex, key);
    if (!have_key || run.settings.server.host.empty()) {
      // A missing key takes precedence: with neither a key nor a host, the note is
      // kNoReleaseKeyNote.
      const char* note = have_key ? kNoUpdateServerNote : kNoReleaseKeyNote;
      Log(note);
      window.ShowNote(note);
      InstalledProgramMayStart(run, person, &window, outcome);
    } else {
      outcome = CheckForUpdates(run, window);
      // The operator is asked only when the check failed on its own. A closed window leads to no
      // question.
      if (!outcome.start_program && !outcome.cancelled) {
        Log("update failed: " + outcome.error_text);
        if (person.Ask(QString::fromUtf8(kStartInstalledQuestion), &window)) {
          InstalledProgramMayStart(run, person, &window, outcome);
        }
      }
    }
    std::string error_text;
    // CancelRequested is checked again because the window may be closed after the outcome was
    // settled, for example during the question.
    if (outcome.cancelled || window.CancelRequested()) {
      Log("the update window was closed; nothing is started");
    } else if (!outcome.start_program) {
      // refused or declined; already told
    } else if (StartTradingProgram(outcome, run.folder, run.home_option, error_text) != 0) {
      Log(error_text);
      person.Tell(
          QString::fromUtf8(kProgramStartFailedMessage) + "\n" + QString::fromStdString(error_text),
          &window);
    } else {
      exit_code = 0;
    }
    // done ends window.exec below, so exit_code is final when RunLauncher returns it. It stays 1
    // on every path except a successful start.
    window.done(exit_code == 0 ? QDialog::Accepted : QDialog::Rejected);
  });
  if (run.on_window) {
    run.on_window(window);
  }
  window.exec();
  return exit_code;
}

}  // namespace trevik
