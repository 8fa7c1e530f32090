#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/messages.h"
#include "engine/ports.h"
#include "ui/common/owner_drawn_button.h"
#include "ui/common/panel_set.h"
#include "ui/panels/panel_host.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QTabWidget;
class QTableWidget;

namespace trevik {

class CTab4Panel;
class LiveChart;
class CTradeDataBase;
class EngineCommands;
class OwnerDrawnButton;
class Prompter;
class SoundSink;
class TradingEngine;
struct InstanceCount;

inline constexpr const char* kMainWindowTitle = "벨카노증권 해외선물 트레빅 시스템2";
// The login window of a peer program that receives the peer reply.
inline constexpr const char* kPeerLoginTitle = "해외선물자동매매 - [QX금융투자 로그인]";
inline constexpr std::uint32_t kMsgSettingsChanged = 3034;
inline constexpr std::uint32_t kMsgPeerQuery = 3037;
inline constexpr std::uint32_t kMsgPeerReply = 3038;
inline constexpr std::uint32_t kMsgPeerAttach = 3039;

// Where the window sends the messages of other programs (the peer reply, the detach notice).
class PeerSender {
 public:
  virtual ~PeerSender() = default;
  // False when no program of this user listens under that window title.
  virtual bool SendToWindow(const QString& title, std::uint32_t code, std::int64_t wparam,
                            const QString& text) = 0;
};

// Everything the main window works with; it owns none of it.
struct MainWindowParts {
  TradingEngine& engine;
  CTradeDataBase& store;
  EngineCommands& commands;
  Prompter& prompter;
  SoundSink& sounds;
  ClockPort& clock;            // local time for run-log lines before the engine clock is set
  std::filesystem::path home;  // the program's home folder (exports)
  InstanceCount& instances;
  PeerSender* peers;           // may be null: no peer channel
  QString user_guide_address;  // empty: the menu item opens nothing
  PanelFactory panels;         // may be empty: the two tabs stay blank
  // The installation's master administrator password for the strategy dialog's lock; empty:
  // none installed, and nothing is unlocked by it.
  std::string master_admin_password;
};

// The three ways out of the program.
enum class ExitVariant { kClose, kMenu, kFlat };

// The trading program's only top-level window.
class CTolvenDlg : public QDialog, public MessageReceiver, public PanelHost {
  Q_OBJECT

 public:
  explicit CTolvenDlg(MainWindowParts parts, QWidget* parent = nullptr);
  ~CTolvenDlg() override;

  // ---- display operations of the engine ----
  void WriteRunLog(std::string_view text);
  void RefreshStatusRow(int slot);
  void SetTradingState(std::int32_t code);
  std::int32_t GetTradingState() const { return trading_state_; }
  void EnableTradingButtons(bool on);
  void ShowAccountNumber();
  void ShowCounter();
  void ShowClock();
  void ClearManualStopLoss();
  void PlaySoundCode(int code);
  void FillSettingsPanel();
  void ShowEngineMessage(std::string_view text);
  // The refused start-up's message with the choice to take the brokerage's position as the
  // book's (Yes); true when the operator chose it.
  bool OfferBrokerageAdoption(std::string_view text);
  void ResetDisplays();
  void RefreshAccountPanel(int slot);
  void RefreshQuote(int slot);
  void RefreshChart(int slot);
  void RefreshEntryExitPanel(int slot);
  void StartReserveRestartTimer(std::int32_t milliseconds);

  // ---- what the panels ask of the window ----
  void ShowMessage(const QString& text) override;
  bool AskYesNo(const QString& text) override;
  void LiquidateNewestSet() override;
  void RequestTradeHistoryRefresh() override;
  void RequestAccountRowsRefresh() override;
  void RecomputeTradingWindow() override;
  void ItemListChanged() override;
  std::filesystem::path ExportFolder() const override;
  LocalTime LocalNow() const override;

  // ---- messages (2526, 2533, 2535, 3034, 3037, 3039) ----
  void Receive(const Message& message) override;
  // A message of another program of the same user (3034, 3037, 3039).
  void ReceivePeer(std::uint32_t code, std::int64_t wparam, const QString& text);

  // ---- commands ----
  void Start();
  void Pause();
  void Stop();
  void LiquidateAll();
  void CancelPendingEntry();
  void UserEntry(std::int32_t side);
  void Exit(ExitVariant variant);
  void ReserveRestartTimerFired();
  // Puts list 1303 on the engine's current item, filling it first when empty.
  void PutItemListOnCurrent();

  // Applies the coalesced status-row refresh now (the timer does it otherwise).
  void FlushStatusRow();
  // The program has ended: the engine is shut down and the window closes.
  bool program_ended() const { return program_ended_; }
  bool sound_off() const { return sound_off_; }
  std::int32_t last_trend_picture() const { return last_picture_; }
  QTableWidget* status_list() const { return status_list_; }
  CTab4Panel* run_log_panel() const { return run_log_panel_; }
  LiveChart* live_chart() const { return live_chart_; }
  QTabWidget* tabs() const { return tabs_; }
  // Ends the program from outside a command (the engine's quit, a fatal link status).
  void EndProgram();

 Q_SIGNALS:
  void ProgramEnded();
  // The stored settings were reloaded into the engine after a notice from outside (3034).
  void SettingsReloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // A line of the operator's own (a command): to the run-log list and the day's file.
  void LogOperatorLine(std::string_view text);
  void BuildControls();
  void BuildMenu();
  void BuildShortcuts();
  void ApplyStateSideEffects();
  void ItemChosen(int index);
  void Reset();
  void ApplySettings();
  void SettingsChanged();
  void PeerReply();
  void ShowDayGoalNotice();
  void SetTopmost(bool on);
  bool EngineStopped() const;
  void OpenAbout();
  void OpenUserGuide();
  ButtonStyle StartStyle() const;

  MainWindowParts parts_;
  std::unique_ptr<PanelSet> panels_;

  std::int32_t trading_state_ = 1;
  bool always_on_top_ = true;
  bool sound_off_ = false;
  std::int32_t counter_choice_ = 0;
  std::int32_t last_picture_ = 0;
  std::int32_t current_item_index_ = 0;
  QString peer_title_;
  bool program_ended_ = false;
  bool end_after_cancel_ = false;
  bool status_dirty_ = false;
  int status_slot_ = 0;

  QWidget* client_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QLineEdit* account_edit_ = nullptr;
  QComboBox* time_base_list_ = nullptr;
  QLineEdit* date_edit_ = nullptr;
  QLineEdit* time_edit_ = nullptr;
  QComboBox* item_list_ = nullptr;
  QComboBox* counter_list_ = nullptr;
  QLineEdit* counter_edit_ = nullptr;
  QCheckBox* sound_off_box_ = nullptr;
  QCheckBox* topmost_box_ = nullptr;
  QTableWidget* status_list_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  CTab4Panel* run_log_panel_ = nullptr;
  LiveChart* live_chart_ = nullptr;
  std::array<OwnerDrawnButton*, 8> trading_buttons_{};
  OwnerDrawnButton* buy_ = nullptr;
  OwnerDrawnButton* sell_ = nullptr;
  OwnerDrawnButton* liquidate_ = nullptr;
  OwnerDrawnButton* cancel_all_ = nullptr;
  OwnerDrawnButton* reset_ = nullptr;
  OwnerDrawnButton* start_ = nullptr;
  OwnerDrawnButton* pause_ = nullptr;
  OwnerDrawnButton* stop_ = nullptr;
  QTimer status_timer_;
  QTimer reserve_timer_;
};

}  // namespace trevik
