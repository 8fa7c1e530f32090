/*
 * Exercises the launcher window inside a real Qt application: the text progress bar's repaint
 * rules and drawing, the update window's labels for given progress values, a picture taken during
 * a real transfer from the fixture's server, and the whole RunLauncher flow. LauncherFlowTest
 * drives RunLauncher through a LauncherRun whose message and question sinks record what the
 * operator would see and return a set answer. Each case can then check the exit code, the texts
 * shown, the server's retrieval counts and the runs.log that the started program writes.
 */
#include "launcher/window/update_window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_messages.h"
#include "launcher/core/release_sequence.h"
#include "launcher/window/launcher_flow.h"
#include "launcher/window/text_progress_ctrl.h"
#include "tests/launcher/release_fixture.h"

namespace trevik {
namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

// A missing label yields "<missing id>" instead of a null dereference, so a failing expectation
// shows which id was absent.
QString LabelText(const QWidget& window, const char* id) {
  const auto* label = window.findChild<QLabel*>(id);
  return label == nullptr ? QString("<missing %1>").arg(id) : label->text();
}

TEST(TextProgressCtrlTest, RepaintsOnlyWhenTheFilledWidthChanges) {
  CTextProgressCtrl bar;
  bar.SetRange(0, 100);
  bar.resize(50, 20);
  // On a 50-pixel bar with range 0..100, the filled width is position*50/100, truncated: 1 gives
  // 0, 2 and 3 give 1, and 100 gives 50. A repaint is requested only when that width changes, and
  // a position above the maximum is shown as 0.
  const struct {
    int position;
    int shown_position;
    int filled_width;
    bool repaint;
  } steps[] = {
      {0, 0, 0, true},  // the first position after a resize always repaints
      {0, 0, 0, false},     {1, 1, 0, false},      {2, 2, 1, true},   {3, 3, 1, false},
      {100, 100, 50, true}, {100, 100, 50, false}, {101, 0, 0, true},  // above the maximum: shown
                                                                       // empty
  };
  for (const auto& step : steps) {
    const int before = bar.repaint_requests();
    bar.SetPos(step.position);
    EXPECT_EQ(bar.GetPos(), step.shown_position) << step.position;
    EXPECT_EQ(bar.FilledWidth(), step.filled_width) << step.position;
    EXPECT_EQ(bar.repaint_requests() - before, step.repaint ? 1 : 0) << step.position;
  }
  // After a resize the same width may need a new drawing, so the next SetPos repaints even at
  // position 0.
  bar.resize(60, 20);
  int before = bar.repaint_requests();
  bar.SetPos(0);
  EXPECT_EQ(bar.repaint_requests() - before, 1) << "a resize forces the next position";

  before = bar.repaint_requests();
  bar.SetWindowText("trevik");
  bar.SetWindowText("trevik");
  EXPECT_EQ(bar.repaint_requests() - before, 1) << "only a changed text repaints";
}

TEST(TextProgressCtrlTest, TextAndColours) {
  CTextProgressCtrl bar;
  bar.SetRange(0, 100);
  bar.resize(200, 24);
  bar.SetPos(40);
  // Without window text only the percentage is drawn; with text, two blanks separate the text from
  // the percentage.
  EXPECT_EQ(bar.BarText(), "40%");
  bar.SetWindowText("trevik");
  EXPECT_EQ(bar.BarText(), "trevik  40%");
  const QImage image = bar.grab().toImage();
  const QColor highlight = bar.palette().color(QPalette::Highlight);
  const QColor window = bar.palette().color(QPalette::Base);
  // At position 40 of 100 on a 200-pixel bar the filled part is 80 pixels wide, so x=78 is still
  // highlight and x=82 already the base colour.
  EXPECT_EQ(image.pixelColor(2, 2), highlight) << "filled part";
  EXPECT_EQ(image.pixelColor(78, 22), highlight);
  EXPECT_EQ(image.pixelColor(82, 2), window) << "empty part";
  EXPECT_EQ(image.pixelColor(197, 21), window);
}

TEST(UpdateWindowTest, ControlsCaptionAndProgressTexts) {
  COrvoLuncherDlg window;
  EXPECT_EQ(window.windowTitle().toStdString(), kUpdateWindowCaption);
  EXPECT_EQ(LabelText(window, "1003").toStdString(), kFileLabelInitial);
  EXPECT_EQ(LabelText(window, "1002").toStdString(), kProgressLabelInitial);
  ASSERT_NE(window.findChild<CTextProgressCtrl*>("1001"), nullptr);
  // The 1000 ms timer is created with the window, but it runs only once the window is shown.
  const auto* timer = window.findChild<QTimer*>("3024");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_FALSE(timer->isActive()) << "starts when the window is shown";

  DownloadProgress zero;
  zero.name = "/opt/trevik/trevik";
  window.OnDownloadProgress(zero);
  EXPECT_EQ(LabelText(window, "1003"), "/opt/trevik/trevik");
  // A progress value with only its name set shows zeros for the speed, the time left and both
  // sizes.
  EXPECT_EQ(LabelText(window, "1002").toStdString(), "속도 : 0KB/초 남은시간 : 0초 0/0 KB");
  EXPECT_EQ(window.progress_bar()->GetPos(), 0);

  // 3,000,000 of 10,000,000 bytes after 60,000 ms gives 30%. The speed is 3,000,000/60 = 50,000
  // bytes a second, shown truncated as 48 KB. The remaining 7,000,000 bytes take 140 s, shown as 2
  // minutes 20. The sizes are divided by 1024 and truncated to 2929 and 9765.
  const DownloadProgress middle =
      ComputeProgress("/opt/trevik/trevik", 10'000'000, 3'000'000, 60'000);
  window.OnDownloadProgress(middle);
  EXPECT_EQ(window.progress_bar()->GetPos(), 30);
  EXPECT_EQ(LabelText(window, "1002").toStdString(),
            "속도 : 48KB/초 남은시간 : 2분20초 2929/9765 KB");

  // ShowUpToDate fills the bar and replaces the progress text with kUpToDateText.
  window.ShowUpToDate("/opt/trevik/trevik");
  EXPECT_EQ(window.progress_bar()->GetPos(), 100);
  EXPECT_EQ(LabelText(window, "1002").toStdString(), kUpToDateText);
}

// The update window with a real download under way, saved as a picture.
class UpdateWindowDownloadTest : public testing_support::ReleaseFixture {};

// Passes each block's progress on to the window and counts the blocks. On the pump after the 40th
// block it saves a picture of the window and keeps the progress label's text, so the test can
// compare both once the download has ended.
class ForwardingReceiver : public ProgressReceiver {
 public:
  explicit ForwardingReceiver(COrvoLuncherDlg& window) : window_(window) {}
  void OnDownloadProgress(const DownloadProgress& progress) override {
    window_.OnDownloadProgress(progress);
    ++blocks_;
  }
  void PumpEvents() override {
    window_.PumpEvents();
    if (blocks_ == 40) {
      const QString folder = TREVIK_SCREENSHOT_DIR;
      QDir().mkpath(folder);
      saved_ = window_.grab().save(folder + "/launcher_update_window.png");
      shown_ = window_.findChild<QLabel*>("1002")->text();
    }
  }
  void ShowMessage(const std::string&) override {}

  COrvoLuncherDlg& window_;
  int blocks_ = 0;
  bool saved_ = false;
  QString shown_;
};

TEST_F(UpdateWindowDownloadTest, PictureInTheMiddleOfADownload) {
  // The remote program is exactly 100 blocks long, so the 40th block falls well inside the
  // transfer.
  WriteWholeFile(Remote("trevik"), std::string(100 * FtpDownloader::kBlockSize, 't'));
  COrvoLuncherDlg window;
  window.show();
  ForwardingReceiver receiver(window);
  FtpDownloader downloader;
  std::uint32_t tick = 0;
  downloader.SetTickSource([&tick] { return tick += 250; });  // four blocks a second
  ASSERT_TRUE(downloader.Connect(settings_.server, &receiver));
  ASSERT_TRUE(downloader.Download("/www/morab/solution/trevik", Installed("trevik")));
  EXPECT_TRUE(receiver.saved_);
  // The expected text implies 64 KB per block, since 100 blocks show as 6400 KB. After 40 blocks
  // 2560 KB have arrived, and 64 KB every 250 ticks makes 256 KB a second. The remaining 3840 KB
  // then take 15 s.
  EXPECT_EQ(receiver.shown_.toStdString(), "속도 : 256KB/초 남은시간 : 15초 2560/6400 KB");
  EXPECT_EQ(window.progress_bar()->GetPos(), 100);
}

class LauncherFlowTest : public testing_support::ReleaseFixture {
 public:
  // The fixture's settings with the control file set to "<base>/control.ocx".
  int RunFlow() {
    LauncherSettings settings = settings_;
    settings.control_file = base_ + "/control.ocx";
    return RunFlow(settings);
  }

  // A key of "-" means the fixture's public key, so callers can still pass "" to run without a
  // release key.
  int RunFlow(const LauncherSettings& settings, std::string key = "-") {
    LauncherRun run;
    run.settings = settings;
    run.folder = install_;
    run.public_key_hex = key == "-" ? public_ : key;
    run.home_option = home_option_;
    // Messages and questions are recorded instead of shown, and each question gets answer_ as its
    // reply.
    run.message_sink = [this](const QString& text) { messages_.push_back(text.toStdString()); };
    run.question_sink = [this](const QString& text) {
      questions_.push_back(text.toStdString());
      return answer_;
    };
    // on_window marks that a window was made and hands it to the optional hook, so a case can
    // attach timers or signals to it.
    run.on_window = [this](COrvoLuncherDlg& window) {
      window_seen_ = true;
      if (on_window_) {
        on_window_(window);
      }
    };
    return RunLauncher(run);
  }

  // Clears what one run recorded, so a test can run the flow again and check only the new run.
  void Reset() {
    messages_.clear();
    questions_.clear();
    window_seen_ = false;
  }

  std::vector<std::string> messages_;
  std::vector<std::string> questions_;
  bool answer_ = false;  // to "start the installed program?"
  std::string home_option_;
  bool window_seen_ = false;
  std::function<void(COrvoLuncherDlg&)> on_window_;
};

TEST_F(LauncherFlowTest, MissingTerminalEndsBeforeTheWindow) {
  Install("1,0,0,3", "1,0,0,12");
  // The control file at <base>/control.ocx was never written, so the flow stops with the terminal
  // message, makes no window and starts nothing.
  EXPECT_EQ(RunFlow(), 1);
  EXPECT_EQ(messages_, std::vector<std::string>{kTerminalMissingMessage});
  EXPECT_FALSE(window_seen_);
  EXPECT_FALSE(std::filesystem::exists(install_ + "/runs.log"));
}

// A fresh installation: no settings file, only the update server from the environment. The
// control file is the simulated terminal's, put in place by the launcher.
TEST_F(LauncherFlowTest, DefaultInstallationPassesTheTerminalCheck) {
  Install("1,0,0,12", "1,0,0,12");
  Publish("1,0,0,12");
  LauncherSettings settings;
  std::string error_text;
  ASSERT_TRUE(LoadLauncherSettings(home_, ReadLauncherEnvironment(), settings, error_text))
      << error_text;
  // The home folder does not exist yet; the flow itself must create it together with the simulated
  // terminal's control file.
  ASSERT_FALSE(std::filesystem::exists(home_));
  EXPECT_EQ(RunFlow(settings), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(window_seen_);
  EXPECT_TRUE(std::filesystem::is_regular_file(home_ + "/sim/QXOpenApiW.ocx"));
  // The started program records its first argument, and norun is the argument given when no new
  // launcher was downloaded.
  EXPECT_EQ(WaitForRuns(1), "program norun\n");
}

TEST_F(LauncherFlowTest, CheckRunsOnTheTimerAndStartsTheProgramWithItsHome) {
  WriteWholeFile(base_ + "/control.ocx", "");
  Install("1,0,0,12", "1,0,0,2");
  Publish("1,0,0,12");
  // With a home option, the started program also gets --home and records it.
  home_option_ = home_;
  EXPECT_EQ(RunFlow(), 0);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(WaitForRuns(1), "program norun home=" + home_ + "\n");
}

// The server being down must not stop trading: the operator may start the installed
// program, provided it is the one accepted last.
TEST_F(LauncherFlowTest, FailedCheckOffersTheInstalledVerifiedProgram) {
  WriteWholeFile(base_ + "/control.ocx", "");
  // In every case the run ends with the same single question about starting the installed program.
  // The operator's answer and the state of the installed files decide whether it is started or
  // refused, and the installed program is never changed or downloaded.
  const struct {
    const char* what;
    std::function<void(LauncherFlowTest&)> prepare;
    bool answer;
    bool started;
    const char* message;  // "" : none
    int program_transfers;
  } cases[] = {
      {"no manifest, declined", [](LauncherFlowTest&) {}, false, false, "", 0},
      {"server down, declined", [](LauncherFlowTest& t) { t.server_.Stop(); }, false, false, "", 0},
      {"server down, fresh installation started", [](LauncherFlowTest& t) { t.server_.Stop(); },
       true, true, "", 0},
      {"server down, verified program started",
       [](LauncherFlowTest& t) {
         // Runs the flow once against a live server so a signed manifest is accepted and kept in
         // the installation, then clears the traces of that run and takes the server down.
         t.Publish("1,0,0,12");
         std::filesystem::copy_file(t.Remote("trevik"), t.Installed("trevik"),
                                    std::filesystem::copy_options::overwrite_existing);
         ASSERT_EQ(t.RunFlow(), 0);  // accepts and keeps the manifest
         ASSERT_EQ(t.WaitForRuns(1), "program norun\n");
         std::filesystem::remove(t.install_ + "/runs.log");
         t.Reset();
         t.server_.Stop();
       },
       true, true, "", 0},
      {"server down, tampered program refused",
       [](LauncherFlowTest& t) {
         t.Publish("1,0,0,12");
         std::filesystem::copy_file(t.Remote("trevik"), t.Installed("trevik"),
                                    std::filesystem::copy_options::overwrite_existing);
         ASSERT_EQ(t.RunFlow(), 0);
         ASSERT_EQ(t.WaitForRuns(1), "program norun\n");
         std::filesystem::remove(t.install_ + "/runs.log");
         t.Reset();
         // The appended line makes the installed program differ from the kept manifest, so the
         // start is refused even though the operator agrees.
         std::ofstream(t.Installed("trevik"), std::ios::app) << "# changed\n";
         t.server_.Stop();
       },
       true, false, kInstalledProgramRefusedMessage, 0},
      {"program changed on the server",
       [](LauncherFlowTest& t) {
         // The server's program no longer matches its new manifest, so the check fails and asks;
         // the answer is no.
         t.Publish("1,0,0,13");
         std::ofstream(t.Remote("trevik"), std::ios::app) << "#\n";
       },
       false, false, "", 0},
      {"manifest older than the one accepted before",
       [](LauncherFlowTest& t) {
         t.Publish("1,0,0,13");
         std::string error_text;
         // Records a sequence one above the fixture's, so the freshly published manifest is older
         // than the accepted one and is refused.
         ASSERT_TRUE(AcceptReleaseSequence(t.install_, t.sequence_ + 1, error_text)) << error_text;
       },
       false, false, "", 0},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(install_);
    std::filesystem::create_directories(install_);
    std::filesystem::remove_all(remote_);
    std::filesystem::create_directories(remote_);
    sequence_ = 0;
    Install("1,0,0,12", "1,0,0,2");
    // Earlier cases stop the server, so each case brings it back before preparing.
    ASSERT_TRUE(server_.Restart()) << c.what;  // up again after "server down"
    Reset();
    c.prepare(*this);
    const std::string installed = ReadWholeFile(Installed("trevik"));
    const int transfers_before = server_.RetrievalsOf("trevik");
    answer_ = c.answer;
    EXPECT_EQ(RunFlow(), c.started ? 0 : 1) << c.what;
    EXPECT_EQ(questions_, std::vector<std::string>{kStartInstalledQuestion}) << c.what;
    EXPECT_EQ(messages_,
              *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(server_.RetrievalsOf("trevik") - transfers_before, c.program_transfers) << c.what;
    // The installed program's bytes must be identical before and after the run in every case.
    EXPECT_EQ(ReadWholeFile(Installed("trevik")), installed) << c.what;
    if (c.started) {
      EXPECT_EQ(WaitForRuns(1), "program norun\n") << c.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(install_ + "/runs.log")) << c.what;
    }
  }
}

// Every fresh installation has no update server, and a build may have no release key: the
// installed program is started without trying, and the window says why.
TEST_F(LauncherFlowTest, WithoutAServerOrAKeyTheInstalledProgramStarts) {
  WriteWholeFile(base_ + "/control.ocx", "");
  const struct {
    const char* what;
    bool server_set;
    std::string key;
    const char* note;
  } cases[] = {
      {"no update server", false, "-", kNoUpdateServerNote},
      {"no release key", true, "", kNoReleaseKeyNote},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(install_);
    std::filesystem::create_directories(install_);
    Install("1,0,0,12", "1,0,0,2");
    Publish("1,0,0,13");
    Reset();
    LauncherSettings settings = settings_;
    settings.control_file = base_ + "/control.ocx";
    if (!c.server_set) {
      settings.server.host.clear();
    }
    QString note;
    // The note is read when the dialog finishes, while the window still exists and shows its last
    // label text.
    on_window_ = [&note](COrvoLuncherDlg& window) {
      QObject::connect(&window, &QDialog::finished,
                       [&note, &window] { note = LabelText(window, "1002"); });
    };
    const int transfers_before = server_.RetrievalsOf("trevik");
    EXPECT_EQ(RunFlow(settings, c.key), 0) << c.what;
    EXPECT_TRUE(messages_.empty()) << c.what;
    EXPECT_TRUE(questions_.empty()) << c.what;
    EXPECT_EQ(note.toStdString(), c.note) << c.what;
    EXPECT_EQ(server_.RetrievalsOf("trevik") - transfers_before, 0) << c.what;
    // Not even the manifest was fetched: without a server or a key, no update is tried.
    EXPECT_EQ(server_.RetrievalsOf("release.txt"), 0) << c.what << ": no update attempt";
    EXPECT_EQ(WaitForRuns(1), "program norun\n") << c.what;
    std::filesystem::remove(install_ + "/runs.log");
  }
}

// Closing the window while the check waits for a silent server breaks it off at once and
// starts nothing.
TEST_F(LauncherFlowTest, ClosingTheWindowCancelsTheCheck) {
  WriteWholeFile(base_ + "/control.ocx", "");
  Install("1,0,0,12", "1,0,0,2");
  Publish("1,0,0,12");
  server_.Pause();
  LauncherSettings settings = settings_;
  settings.control_file = base_ + "/control.ocx";
  // Long connect and stall limits keep the paused server waiting, so only closing the window can
  // end the check before the 30-second deadline.
  settings.server.connect_timeout_s = 3600;
  settings.server.stall_timeout_s = 3600;
  settings.update_deadline_s = 30;  // a test that fails does not wait for ever
  bool running_when_closed = false;
  on_window_ = [&running_when_closed](COrvoLuncherDlg& window) {
    // The window is the timer's context object, so the callback is dropped if the window goes
    // first. After 1.5 s the callback records whether the check was still running and closes the
    // window.
    QTimer::singleShot(1500, &window, [&running_when_closed, &window] {
      running_when_closed = window.check_running();
      window.close();
    });
  };
  EXPECT_EQ(RunFlow(settings), 1);
  EXPECT_TRUE(running_when_closed) << "closed while the check waited for the server";
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(std::filesystem::exists(install_ + "/runs.log"));
}

TEST_F(LauncherFlowTest, ProgramThatFailsToStartIsReported) {
  WriteWholeFile(base_ + "/control.ocx", "");
  Install("1,0,0,12", "1,0,0,12");
  Publish("1,0,0,12");
  // 0644 clears the execute bits. The file stays current, so nothing is downloaded and only the
  // start fails.
  ASSERT_EQ(chmod(Installed("trevik").c_str(), 0644), 0);  // current, but cannot be run
  EXPECT_EQ(RunFlow(), 1);
  ASSERT_EQ(messages_.size(), 1u);
  // rfind with position 0 matches only at the start, so the message must begin with the fixed text
  // and may carry detail after it.
  EXPECT_EQ(messages_[0].rfind(kProgramStartFailedMessage, 0), 0u) << messages_[0];
}

// A server's reply is shown as it is, never read as markup.
TEST(LauncherMessagesTest, TextsAreShownAsPlainText) {
  QString shown;
  Qt::TextFormat format = Qt::AutoText;
  // A zero-delay timer fires inside the message box's own event loop. It finds the open box,
  // records its text and format, and accepts it, which lets ShowPlainWarning return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->text();
    format = box->textFormat();
    box->accept();
  });
  ShowPlainWarning(nullptr, "title", "550 <a href=\"http://x\">click</a>");
  EXPECT_EQ(shown, "550 <a href=\"http://x\">click</a>");
  EXPECT_EQ(format, Qt::PlainText);
  COrvoLuncherDlg window;
  for (const char* id : {"1002", "1003"}) {
    // Both labels, including the one that shows file names, use plain text as well.
    EXPECT_EQ(window.findChild<QLabel*>(id)->textFormat(), Qt::PlainText) << id;
  }
}

}  // namespace
}  // namespace trevik
