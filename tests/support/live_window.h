#pragma once

// The live window as the program puts it together: the main window with its real panels, the
// engine, the store in a home folder, and the link to the embedded simulated brokerage with
// its request thread. The market's time is moved by the caller (a test or a benchmark), never
// by the machine's clock. Shared by the window's live tests and the keeps-up benchmark.

#include <QCheckBox>
#include <QString>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/home_folder.h"
#include "engine/book/trade_store.h"
#include "engine/trading_engine.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "sim/sim_options.h"
#include "ui/app/instance_count.h"
#include "ui/app/qt_clock.h"
#include "ui/app/qt_message_loop.h"
#include "ui/app/sim_live_link.h"
#include "ui/common/prompter.h"
#include "ui/login/login_dialog.h"
#include "ui/main_window/main_panels.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/sounds.h"
#include "ui/main_window/window_display.h"

namespace trevik::test_support {

class LiveWindow {
 public:
  // `home` must exist; the prompter and the sounds stand for the person at the window.
  LiveWindow(const std::filesystem::path& home, Prompter& prompter, SoundSink& sounds)
      : home_(home), database_(home, home / "key"), prompter_(prompter), sounds_(sounds) {}

  ~LiveWindow() {
    if (engine_ != nullptr) {
      engine_->Shutdown();
    }
    loop_.SetReceiver(kMainWindow, nullptr);
    display_.Attach(nullptr);
    window_.reset();
    engine_.reset();
    link_.reset();
    database_.CloseAll();
  }

  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  // Makes the home's folders and tables and puts the pieces together as the program does.
  // `tick_file`: the trades the simulated market replays; empty for its generated day.
  bool Open(const std::filesystem::path& tick_file, std::string& error) {
    if (!CreateHomeFolders(HomeFoldersOf(home_.string()), error)) {
      return false;
    }
    database_.CreateCommonTables();
    store_ = std::make_unique<TradeStore>(database_);
    // The seconds are posted by MoveMarket, never by the machine's clock.
    clock_.SetSecondInterval(24 * 3600 * 1000);
    link_ = SimLiveLink::Open(SimLiveLink::Parts{loop_,
                                                 clock_,
                                                 display_,
                                                 home_,
                                                 [this] { return elapsed_ms_; },
                                                 0,
                                                 nullptr,
                                                 {},
                                                 tick_file},
                              error);
    if (link_ == nullptr) {
      return false;
    }
    engine_ = std::make_unique<TradingEngine>(
        EngineSetup{&display_, &link_->requests(), &clock_, store_.get(), home_, {}});
    link_->Attach(*engine_, loop_);
    window_ = std::make_unique<CTolvenDlg>(
        MainWindowParts{*engine_, database_, link_->commands(), prompter_, sounds_, clock_, home_,
                        instances_, nullptr, QString(), CreateMainPanels, std::string()});
    display_.Attach(window_.get());
    loop_.SetReceiver(kMainWindow, window_.get());
    return true;
  }

  // Logs in with the demo account as a person would, through the login dialog, with stored
  // settings whose trading window covers the simulated market's morning (the engine trades
  // once started); shows the window and logs the link in.
  bool LogInDemoAccount(std::string& error) {
    if (database_.OpenAccount(kSimDemoAccount) != 1) {
      error = "cannot open the demo account";
      return false;
    }
    StrategySettings settings;
    std::memcpy(settings.timer1_start_time, "0700", 5);
    std::memcpy(settings.timer1_end_time, "0600", 5);
    if (!SaveIndicatorSettings(database_, settings) || !SaveStrategySettings(database_, settings)) {
      error = "cannot store the settings";
      return false;
    }
    LoginValues login{};
    CLoginDialog dialog(database_, login, prompter_, instances_, [] { return false; });
    dialog.findChild<QCheckBox*>(QStringLiteral("1234"))->setChecked(true);
    dialog.Confirm();
    if (dialog.result() != kLoginConfirmed) {
      error = "the login dialog refused the demo account";
      return false;
    }
    window_->show();
    link_->LogIn(login);
    return true;
  }

  // Moves the market's time on by `ms`: the simulated brokerage raises what became due, and on
  // each whole second the engine's timer step is posted while its timer runs.
  void MoveMarket(std::int64_t ms) {
    const std::int64_t before = elapsed_ms_ / 1000;
    elapsed_ms_ += ms;
    link_->Pump();
    if (elapsed_ms_ / 1000 != before && clock_.timer_running()) {
      loop_.Post(Message{kMainWindow, kMsgTrDone, kEventTimer, -1});
    }
  }

  CTradeDataBase& database() { return database_; }
  QtClock& clock() { return clock_; }
  WindowDisplay& display() { return display_; }
  SimLiveLink& link() { return *link_; }
  TradingEngine& engine() { return *engine_; }
  CTolvenDlg& window() { return *window_; }

 private:
  std::filesystem::path home_;
  CTradeDataBase database_;
  std::unique_ptr<TradeStore> store_;
  QtMessageLoop loop_;
  QtClock clock_{loop_, [this] {
                   if (window_ != nullptr) {
                     window_->EndProgram();
                   }
                 }};
  WindowDisplay display_{loop_};
  std::int64_t elapsed_ms_ = 0;
  Prompter& prompter_;
  SoundSink& sounds_;
  InstanceCount instances_{1};
  std::unique_ptr<SimLiveLink> link_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<CTolvenDlg> window_;
};

}  // namespace trevik::test_support
