/*
 * The window program's entry point. RunTrevik first handles the command-line actions that need no
 * window: a usage error, the settings-changed notice and the hand-off. It then builds the home
 * folders, alerts, database, message loop, clock, display, brokerage link and engine in that
 * order, each later part holding references to earlier ones. A login dialog runs with its own peer
 * channel. On confirmation, the main window claims its peer title and runs the Qt loop. Teardown
 * reverses the build.
 */
#include "ui/app/trevik_app.h"

#include <QApplication>
#include <QFont>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "alerts/alert_center.h"
#include "base/home_folder.h"
#include "base/installation_settings.h"
#include "engine/book/trade_store.h"
#include "engine/trading_engine.h"
#include "persistence/trade_database.h"
#include "ui/app/command_line.h"
#include "ui/app/instance_count.h"
#include "ui/app/peer_channel.h"
#include "ui/app/qt_clock.h"
#include "ui/app/qt_message_loop.h"
#include "ui/common/engine_commands.h"
#include "ui/common/program_icon.h"
#include "ui/common/prompter.h"
#include "ui/login/login_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/sounds.h"
#include "ui/main_window/window_display.h"

namespace trevik {
namespace {

constexpr const char* kDuplicateMessage =
    "매매프로그램을 중복실행할 수 없습니다.\n기존에 수행중인 프로그램을 종료하신 후 다시 "
    "실행해주세요.";

// How long the program's end waits for the alerts still queued (the last one included).
constexpr std::chrono::milliseconds kAlertEndLimit{3000};

// Runs with a QCoreApplication only, without a window. It exits 0 when a listener of this user
// under the main window's title took the message, and 1 otherwise.
int SendSettingsChanged(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool sent = PeerChannel::Send(QString::fromUtf8(kMainWindowTitle),
                                      PeerMessage{kMsgSettingsChanged, 0, QString()});
  if (!sent) {
    std::fputs("trevik: no running trevik of this user to tell\n", stderr);
  }
  return sent ? 0 : 1;
}

// Another trading program of this user runs: its window answers under either title.
bool OtherProgramRunning() {
  return PeerChannel::IsListening(QString::fromUtf8(kRunningProgramTitle)) ||
         PeerChannel::IsListening(QString::fromUtf8(kMainWindowTitle));
}

}  // namespace

int RunTrevik(int argc, char** argv, const AppWiring& wiring) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const CommandLine command = ParseCommandLine(arguments);
  switch (command.action) {
    case CommandLine::Action::kBadOption:
      std::fputs(
          "usage: trevik [--home DIR] [--sim-pace X] [norun | LAUNCHER_NAME]\n"
          "       trevik --settings-changed\n",
          stderr);
      // Refusals at the level of usage exit with 2; failures during start-up below exit with 1.
      return 2;
    case CommandLine::Action::kSettingsChanged:
      return SendSettingsChanged(argc, argv);
    case CommandLine::Action::kRefused:
      std::fputs("trevik: the hand-off names no program beside this one; nothing done\n", stderr);
      return 2;
    case CommandLine::Action::kHandoff: {
      // The launcher's new version replaces it; no login, no window, no engine start-up.
      if (!wiring.handoff) {
        std::fputs("trevik: this build takes no hand-off; nothing done\n", stderr);
        return 2;
      }
      const int code = wiring.handoff(command.program_name, command.home_option);
      // A negative result from the hand-off becomes 2, so the process never exits with a negative
      // code.
      return code >= 0 ? code : 2;
    }
    case CommandLine::Action::kRun:
      break;
  }

  QApplication app(argc, argv);
  QFont font(QStringLiteral("NanumGothic"));
  font.setPointSize(9);
  QApplication::setFont(font);
  QApplication::setWindowIcon(ProgramIcon());

  // Folders, store, engine, instance count, main window.
  const std::string home = ResolveHomeFolder(command.home_option, ReadHomeEnvironment());
  std::string error;
  if (home.empty() || !CreateHomeFolders(HomeFoldersOf(home), error)) {
    std::fprintf(stderr, "trevik: cannot prepare the home folder: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path home_path(home);
  EnsureSoundFiles(home_path / "Sounds");
  const InstallationSettings installation = InstallationSettings::Read(home_path);
  std::string notice = installation.notice();
  AlertCenter::Setup alert_setup;
  alert_setup.settings = ReadAlertSettings(installation, notice);
  alert_setup.program = "trevik";
  alert_setup.notes = [](std::string_view line) {
    std::fprintf(stderr, "trevik: %.*s\n", static_cast<int>(line.size()), line.data());
  };
  if (!notice.empty()) {
    std::fprintf(stderr, "trevik: %s\n", notice.c_str());
  }
  AlertCenter alerts(std::move(alert_setup));
  if (alerts.active()) {
    std::fprintf(stderr, "trevik: %s\n", alerts.Describe().c_str());
  }
  auto database = std::make_unique<CTradeDataBase>(home_path);
  database->CreateCommonTables();
  TradeStore store(*database);

  QtMessageLoop loop;
  // The quit callback is made before the window exists. It reads this pointer, which is set only
  // while the window lives, so a quit outside that span does nothing.
  CTolvenDlg* window_for_quit = nullptr;
  QtClock clock(loop, [&window_for_quit] {
    if (window_for_quit != nullptr) {
      window_for_quit->EndProgram();
    }
  });
  WindowDisplay window_display(loop);
  AlertingDisplay display(window_display, alerts);
  std::unique_ptr<LiveLink> link =
      wiring.link(LinkParts{loop, clock, display, home_path, &alerts, installation.sim_faults(),
                            command.sim_pace.empty() ? installation.sim_pace() : command.sim_pace},
                  error);
  if (link == nullptr) {
    std::fprintf(stderr, "trevik: cannot open the brokerage: %s\n", error.c_str());
    return 1;
  }
  EngineSetup engine_setup{&display, &link->requests(), &clock, &store, home_path, {}};
  engine_setup.events = &alerts;
  auto engine = std::make_unique<TradingEngine>(engine_setup);
  // The engine is kept until after alerts.Finish, so the alert clock never reads a destroyed
  // engine.
  const TradingEngine* clock_source = engine.get();
  alerts.SetClock([clock_source] { return std::string(clock_source->clock_text()); });
  link->Attach(*engine, loop);
  InstanceCount instances;
  instances.value = 1;

  MessageBoxPrompter prompter(nullptr);
  SoundPlayer sounds(home_path / "Sounds");
  PeerChannel peers;
  int exit_code = 0;
  {
    // The window lives in this block, so it is destroyed before the alerts are finished and before
    // the engine and link are released.
    CTolvenDlg window(MainWindowParts{*engine, *database, link->commands(), prompter, sounds, clock,
                                      home_path, instances, &peers,
                                      QString::fromStdString(installation.user_guide_address()),
                                      wiring.panels, installation.master_admin_password()});
    prompter.set_parent(&window);
    window_for_quit = &window;
    window_display.Attach(&window);
    // Registering the window as the kMainWindow receiver routes the clock's ticks and other posted
    // messages to it.
    loop.SetReceiver(kMainWindow, &window);

    LoginValues login{};
    PeerChannel login_channel;
    CLoginDialog dialog(*database, login, prompter, instances, OtherProgramRunning);
    // The login channel listens under the login title only while the dialog runs. It passes peer
    // replies to the dialog and ignores every other code.
    QObject::connect(&login_channel, &PeerChannel::Received, &dialog,
                     [&dialog](const PeerMessage& message) {
                       if (message.code == kMsgPeerReply) {
                         dialog.ReceivePeerReply(message.text);
                       }
                     });
    login_channel.Listen(QString::fromUtf8(kLoginTitle));
    const int result = dialog.exec();
    login_channel.Close();
    bool run = result == kLoginConfirmed;
    // A duplicate result shows the notice and leaves run false, so the Qt loop never starts and
    // the exit code stays 0.
    if (result == kLoginDuplicate) {
      prompter.Inform(QString::fromUtf8(kDuplicateMessage));
    }
    // Our own channel: a second program finds this one even when both passed the login.
    if (run &&
        peers.Listen(QString::fromUtf8(kMainWindowTitle)) == PeerChannel::ListenResult::kInUse) {
      // Only kInUse stops the run; kListening and kFailed both go on to the window.
      prompter.Inform(QString::fromUtf8(kDuplicateMessage));
      run = false;
    }
    if (run) {
      QObject::connect(&peers, &PeerChannel::Received, &window,
                       [&window](const PeerMessage& message) {
                         window.ReceivePeer(message.code, message.wparam, message.text);
                       });
      window.setWindowTitle(QString::fromUtf8(kMainWindowTitle));
      window.show();
      link->LogIn(login);
      // The connection is queued, so quit reaches the application loop only after the handler that
      // emitted ProgramEnded has returned.
      QObject::connect(&window, &CTolvenDlg::ProgramEnded, &app, &QCoreApplication::quit,
                       Qt::QueuedConnection);
      exit_code = app.exec();
    }
    // Every way out shuts the engine down before it goes; a second call does nothing.
    engine->Shutdown();
    // The receivers are detached before the window is destroyed at the end of this block. A
    // message still posted, such as a timer tick, then finds no receiver instead of a freed
    // window.
    loop.SetReceiver(kMainWindow, nullptr);
    window_display.Attach(nullptr);
    window_for_quit = nullptr;
  }
  // The window is gone; the alerts still queued, and the last one, get a short while.
  alerts.Finish(kAlertEndLimit);
  // The engine goes before the link whose request port it holds.
  engine.reset();
  link.reset();
  database->CloseAll();
  return exit_code;
}

}  // namespace trevik
