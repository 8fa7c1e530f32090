// The window program with a brokerage server listening on the default socket: it trades over
// the server instead of its own simulated brokerage, and says so in the run log.
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <cstdlib>
#include <cstring>

#include "base/home_folder.h"
#include "engine/clock_text.h"
#include "engine/time_zone_guard.h"
#include "persistence/settings_store.h"
#include "simbroker/child_process.h"
#include "support/environment_guard.h"
#include "ui/app/program_link.h"
#include "ui/app/qt_clock.h"
#include "ui/app/qt_message_loop.h"
#include "ui/app/remote_live_link.h"
#include "ui/login/login_dialog.h"
#include "ui/main_window/main_panels.h"
#include "ui/run_log/run_log_panel.h"
#include "window_fixture.h"
#include "wire/address.h"

namespace trevik::window_test {
namespace {

using testing_support::ChildProcess;
using testing_support::EnvironmentGuard;

// Holds every part of the window program; the link, engine and window are made inside the test and
// torn down in a fixed order.
class BrokerageServerWindowTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so runtime_ exists before runtime_guard_ reads its
  // path and home_ before database_ is opened in it.
  BrokerageServerWindowTest()
      : zone_("Asia/Seoul"),
        runtime_guard_("XDG_RUNTIME_DIR", (runtime_.path()).string()),
        database_(home_.path(), home_.path() / "key") {}

  // Teardown runs in reverse: the engine shuts down, the loop and display stop routing to the
  // window, then window, engine and link are destroyed in that order, the database closes, and the
  // server gets SIGTERM with up to 30 seconds to stop. engine_ is null when the test skipped or
  // failed before building it.
  void TearDown() override {
    if (engine_ != nullptr) {
      engine_->Shutdown();
    }
    loop_.SetReceiver(kMainWindow, nullptr);
    display_.Attach(nullptr);
    window_.reset();
    engine_.reset();
    link_.reset();
    database_.CloseAll();
    server_.Stop(SIGTERM, std::chrono::seconds(30));
  }

  bool Logged(const std::string& text) const {
    QListWidget* list = window_->run_log_panel()->list();
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->text().toStdString().find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  // Lets the window's loop run (the link's timer reads the server) until done or the bound.
  bool RunUntil(const std::function<bool()>& done, int max_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QTest::qWait(20);
    }
    // done() is asked once more, so a condition met right at the deadline still counts.
    return done();
  }

  TimeZoneGuard zone_;
  TempFolder runtime_;
  TempFolder server_home_;
  EnvironmentGuard runtime_guard_;
  TempFolder home_;
  CTradeDataBase database_;
  std::unique_ptr<TradeStore> store_;
  QtMessageLoop loop_;
  // The callback reaches the window, which is null before the test builds it and after TearDown
  // resets it.
  QtClock clock_{loop_, [this] {
                   if (window_ != nullptr) {
                     window_->EndProgram();
                   }
                 }};
  WindowDisplay display_{loop_};
  ScriptedPrompter prompter_;
  RecordingSounds sounds_;
  InstanceCount instances_{1};
  ChildProcess server_;
  std::unique_ptr<LiveLink> link_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<CTolvenDlg> window_;
};

TEST_F(BrokerageServerWindowTest, TheWindowTradesOverAListeningServer) {
  ::chmod(runtime_.path().c_str(), 0700);
  // The server is given its own home and the same XDG_RUNTIME_DIR and time zone as the test; when
  // it cannot start, the test is skipped, not failed.
  if (!server_.Start(TREVIK_SIMBROKER_PROGRAM,
                     {"--home", server_home_.path().string(), "--pace", "30"},
                     {"XDG_RUNTIME_DIR=" + runtime_.path().string(), "TZ=Asia/Seoul"},
                     server_home_.path() / "out.txt", server_home_.path() / "err.txt")) {
    GTEST_SKIP() << "trevik-simbroker cannot be started";
  }
  const std::string socket = wire::DefaultServerSocket();
  // Waits up to 20 seconds for a listener on the default server socket before any link is opened.
  ASSERT_TRUE(testing_support::WaitForListener(socket, std::chrono::seconds(20)));

  std::string error;
  ASSERT_TRUE(CreateHomeFolders(HomeFoldersOf(home_.path().string()), error)) << error;
  database_.CreateCommonTables();
  store_ = std::make_unique<TradeStore>(database_);
  link_ = OpenProgramLink(LinkParts{loop_, clock_, display_, home_.path(), nullptr, {}, {}}, error);
  ASSERT_NE(link_, nullptr) << error;
  // OpenProgramLink chose the link itself; the cast succeeds only if it picked the remote link.
  auto* remote = dynamic_cast<RemoteLiveLink*>(link_.get());
  ASSERT_NE(remote, nullptr) << "the listening server is used";
  engine_ = std::make_unique<TradingEngine>(
      EngineSetup{&display_, &link_->requests(), &clock_, store_.get(), home_.path(), {}});
  link_->Attach(*engine_, loop_);
  window_ = std::make_unique<CTolvenDlg>(MainWindowParts{
      *engine_, database_, link_->commands(), prompter_, sounds_, clock_, home_.path(), instances_,
      nullptr, QString(), CreateMainPanels, std::string()});
  // Display and loop are routed to the window only once it exists; TearDown removes both before
  // destroying it.
  display_.Attach(window_.get());
  loop_.SetReceiver(kMainWindow, window_.get());

  LoginValues login{};
  CLoginDialog dialog(database_, login, prompter_, instances_, [] { return false; });
  dialog.findChild<QCheckBox*>(QStringLiteral("1234"))->setChecked(true);
  dialog.Confirm();
  ASSERT_EQ(dialog.result(), kLoginConfirmed);
  window_->show();
  link_->LogIn(login);

  // Waits up to 90 seconds for kLoadPhaseReady; on failure the message shows the phase reached.
  ASSERT_TRUE(RunUntil([this] { return engine_->control().load_phase == kLoadPhaseReady; }, 90))
      << "load phase " << engine_->control().load_phase;
  EXPECT_FALSE(remote->link().startup_stopped());
  EXPECT_TRUE(Logged("증권사 서버 unix:"));
  // The engine's clock is the server's market clock, not the machine's.
  std::int64_t market = 0;
  ASSERT_TRUE(ParseLocalText(remote->remote().market_clock(), market));
  // The engine's clock may differ from the server's market clock by 5 seconds at most.
  EXPECT_LE(std::llabs(clock_.EpochSeconds() - market), 5);
  ASSERT_TRUE(RunUntil([this] { return Logged("과거차트 조회완료"); }, 60));
  const QString folder = QString::fromUtf8(TREVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(window_->grab().save(folder + QStringLiteral("/main_window_brokerage_server.png")));
}

}  // namespace
}  // namespace trevik::window_test
