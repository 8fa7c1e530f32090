/*
 * Provides shared fixtures for window tests. WindowFixture builds the real CTolvenDlg over a real
 * TradingEngine, trade database and store in simulated time, with recording fakes for commands,
 * prompts, sounds, requests and panels. RealPanelsWindowTest builds the same window with its real
 * panels and holds its store by value. In both fixtures, member order puts the temporary home
 * folder before the database that lives in it. The destructors detach the display, then destroy
 * the window and then the engine. The free helpers read a folder's single file as UTF-8 and create
 * a throwaway folder under /tmp.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/text_encoding.h"
#include "base/whole_file.h"
#include "engine/book/trade_store.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "persistence/trade_database.h"
#include "ui/app/instance_count.h"
#include "ui/common/engine_commands.h"
#include "ui/common/prompter.h"
#include "ui/controls/control_lookup.h"
#include "ui/main_window/main_panels.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/sounds.h"
#include "ui/main_window/window_display.h"

namespace trevik::window_test {

// The whole text of the only file in `folder`, as UTF-8.
inline std::string OnlyFileText(const std::filesystem::path& folder) {
  std::filesystem::path file;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    file = entry.path();
    ++count;
  }
  // Any count other than one comes back as text, so a comparison against the expected content
  // fails with the count in its message.
  if (count != 1) {
    return "files: " + std::to_string(count);
  }
  std::string cp949;
  if (!ReadWholeFile(file, cp949)) {
    return "unreadable: " + file.string();
  }
  std::string utf8;
  // The file is read as CP949 bytes and converted, so tests can compare it against UTF-8 literals.
  Cp949ToUtf8(cp949, utf8);
  return utf8;
}

// A temporary folder removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp fills in the XXXXXX within the array and returns it; path_ copies the name before
    // the array goes out of scope.
    char pattern[] = "/tmp/trevik-ui-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing if the removal fails.
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Answers the window's questions from a script and remembers every text shown.
class ScriptedPrompter final : public Prompter {
 public:
  // Records every question. When no scripted answer is left it answers Cancel, so an unscripted
  // question is declined.
  QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons) override {
    questions.push_back(text.toStdString());
    if (answers.empty()) {
      return QMessageBox::Cancel;
    }
    const QMessageBox::StandardButton answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Inform(const QString& text) override { notices.push_back(text.toStdString()); }

  std::deque<QMessageBox::StandardButton> answers;
  std::vector<std::string> questions;
  std::vector<std::string> notices;
};

class RecordingSounds final : public SoundSink {
 public:
  void Play(int code) override { played.push_back(code); }
  std::vector<int> played;
};

// The engine operations as the window calls them.
class RecordingCommands final : public EngineCommands {
 public:
  // liquidate_result lets a test make LiquidateAll report failure.
  bool LiquidateAll() override {
    calls.push_back("LiquidateAll");
    return liquidate_result;
  }
  bool LiquidateNewestSet() override {
    calls.push_back("LiquidateNewestSet");
    return true;
  }
  void CancelPendingEntry() override { calls.push_back("CancelPendingEntry"); }
  void UserEntry(std::int32_t side) override {
    calls.push_back("UserEntry(" + std::to_string(side) + ")");
  }
  bool ResetBook() override {
    calls.push_back("ResetBook");
    return true;
  }
  void EndAfterEntryCancel() override { calls.push_back("EndAfterEntryCancel"); }
  void RecomputeTradingWindow() override { calls.push_back("RecomputeTradingWindow"); }

  std::vector<std::string> calls;
  bool liquidate_result = true;
};

class CountingRequests final : public RequestPort {
 public:
  // Only counts posts; tests compare `posted` before and after an action to see whether anything
  // was sent.
  void PostRequest(std::int32_t, std::int64_t, std::int64_t) override { ++posted; }
  void StopRealTime(std::int32_t) override {}
  void Close() override { ++closed; }
  int posted = 0;
  int closed = 0;
};

// The panels as the window drives them.
class RecordingPanels final : public PanelSet {
 public:
  explicit RecordingPanels(std::vector<std::string>& calls) : calls_(calls) {}
  // Each call returns a new empty page, so the tabs exist without real panel content.
  QWidget* TradesPage() override { return new QWidget(); }
  QWidget* IndicatorPage() override { return new QWidget(); }
  void ResetDisplays() override { calls_.push_back("ResetDisplays"); }
  void RefreshAccountPanel(int) override { calls_.push_back("RefreshAccountPanel"); }
  void RefreshQuote(int) override { calls_.push_back("RefreshQuote"); }
  void RefreshChart(int) override { calls_.push_back("RefreshChart"); }
  void RefreshEntryExitPanel(int) override { calls_.push_back("RefreshEntryExitPanel"); }
  void RefreshTradeHistory() override { calls_.push_back("RefreshTradeHistory"); }
  void FillSettingsPanel() override { calls_.push_back("FillSettingsPanel"); }
  void ApplySettings() override { calls_.push_back("ApplySettings"); }
  void ReloadSettings() override { calls_.push_back("ReloadSettings"); }
  void ClearManualStopLoss() override { calls_.push_back("ClearManualStopLoss"); }

 private:
  // Refers to the fixture's panel_calls_, which therefore has to outlive these panels.
  std::vector<std::string>& calls_;
};

// The real main window over a real engine and store, in simulated time.
class WindowFixture : public ::testing::Test {
 protected:
  // The loop starts at a fixed epoch second, so simulated time is the same on each run; the
  // database and its key file sit in the temporary home.
  WindowFixture() : loop_(1'700'000'000), database_(home_.path(), home_.path() / "key") {
    // The tables are created before the store and the engine are built over the database.
    database_.CreateCommonTables();
    store_ = std::make_unique<TradeStore>(database_);
    engine_ = std::make_unique<TradingEngine>(
        EngineSetup{&display_, &requests_, &loop_.clock(), store_.get(), home_.path(), {}});
    instances_.value = 1;
    window_ = std::make_unique<CTolvenDlg>(
        MainWindowParts{*engine_, database_, commands_, prompter_, sounds_, loop_.clock(),
                        home_.path(), instances_, nullptr, QString(),
                        [this](const PanelContext&, QWidget*) {
                          return std::unique_ptr<PanelSet>(new RecordingPanels(panel_calls_));
                        },
                        std::string()});
    // The display is attached only once the window exists, and the destructor detaches it again
    // before the window is destroyed.
    display_.Attach(window_.get());
  }
  // The window is given the engine when it is built, so it is destroyed first and the engine after
  // it.
  ~WindowFixture() override {
    display_.Attach(nullptr);
    window_.reset();
    engine_.reset();
  }

  // Newest run-log line first.
  std::vector<std::string> RunLog() const;
  // The main window's own control `id` (the panels in its tabs have ids of their own).
  template <typename T>
  T* Control(int id) const {
    return FindControl<T>(*window_, id);
  }

  // Declaration order is construction order: home_ precedes database_, and loop_ precedes
  // display_, both of which use them in their initialisers.
  TempFolder home_;
  SimulatedLoop loop_;
  CTradeDataBase database_;
  std::unique_ptr<TradeStore> store_;
  WindowDisplay display_{loop_};
  CountingRequests requests_;
  RecordingCommands commands_;
  ScriptedPrompter prompter_;
  RecordingSounds sounds_;
  InstanceCount instances_;
  std::vector<std::string> panel_calls_;
  // engine_ and window_ are declared last and reset explicitly in the destructor, so they go
  // before the parts they were given.
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<CTolvenDlg> window_;
};

// The main window with its real panels and settings column over a real engine and store.
class RealPanelsWindowTest : public ::testing::Test {
 protected:
  RealPanelsWindowTest()
      : loop_(1'700'000'000), database_(home_.path(), home_.path() / "key"), store_(database_) {
    database_.CreateCommonTables();
    engine_ = std::make_unique<TradingEngine>(
        EngineSetup{&display_, &requests_, &loop_.clock(), &store_, home_.path(), {}});
    window_ = std::make_unique<CTolvenDlg>(MainWindowParts{
        *engine_, database_, commands_, prompter_, sounds_, loop_.clock(), home_.path(), instances_,
        nullptr, QString(), CreateMainPanels, std::string()});
    display_.Attach(window_.get());
  }
  ~RealPanelsWindowTest() override {
    display_.Attach(nullptr);
    window_.reset();
    engine_.reset();
  }

  // The main window's own control `id` (the panels in its tabs have ids of their own).
  template <typename T>
  T* Control(int id) const {
    return FindControl<T>(*window_, id);
  }

  TempFolder home_;
  SimulatedLoop loop_;
  CTradeDataBase database_;
  TradeStore store_;
  WindowDisplay display_{loop_};
  CountingRequests requests_;
  RecordingCommands commands_;
  ScriptedPrompter prompter_;
  RecordingSounds sounds_;
  InstanceCount instances_;
  std::unique_ptr<TradingEngine> engine_;
  std::unique_ptr<CTolvenDlg> window_;
};

}  // namespace trevik::window_test
