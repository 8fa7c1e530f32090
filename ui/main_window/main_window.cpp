#include "ui/main_window/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>

#include "engine/trading_engine.h"
#include "engine/trading_states.h"
#include "persistence/trade_database.h"
#include "ui/chart/live_chart.h"
#include "ui/common/dialog_units.h"
#include "ui/common/engine_commands.h"
#include "ui/common/program_icon.h"
#include "ui/common/prompter.h"
#include "ui/controls/control_lookup.h"
#include "ui/main_window/sounds.h"
#include "ui/main_window/status_row.h"
#include "ui/main_window/trend_picture.h"
#include "ui/run_log/run_log_panel.h"

// The main window's construction and its display operations: what the engine and the panels
// ask it to show. Its controls are built in main_window_layout.cpp, the messages it receives
// are handled in main_window_messages.cpp and the operator's commands in
// main_window_commands.cpp.

namespace trevik {
namespace {

constexpr int kStatusRefreshMs = 50;  // at most 20 repaints a second

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Builds the main window and carries out the display requests of the engine and the panels,
// turning each into updates of the header edits, the status row, the tab panels, the chart and the
// sounds. Panel work passes through panels_, which stays null when no factory was given, so each
// forward checks it first. Status-row refreshes are coalesced by a single-shot timer.
// Trading-state changes repaint the trading buttons and lock or unlock them and the tabs. Message
// boxes go through the prompter and sounds through the sound sink, both borrowed from
// MainWindowParts.
CTolvenDlg::CTolvenDlg(MainWindowParts parts, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)) {
  MarkTemplate(this, 102);
  setWindowTitle(QString());
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // The menu comes first: BuildControls places the client area below the menu bar's height, and
  // the fixed size below adds that height as well.
  BuildMenu();
  BuildControls();
  BuildShortcuts();
  setFixedSize(Du(window_template::kWidth),
               Du(window_template::kHeight) + menu_->sizeHint().height());
  status_timer_.setObjectName(QStringLiteral("status_refresh"));
  status_timer_.setSingleShot(true);
  status_timer_.setInterval(kStatusRefreshMs);
  connect(&status_timer_, &QTimer::timeout, this, &CTolvenDlg::FlushStatusRow);
  reserve_timer_.setParent(this);
  reserve_timer_.setObjectName(QString::number(kTimerReserveRestart));
  connect(&reserve_timer_, &QTimer::timeout, this, &CTolvenDlg::ReserveRestartTimerFired);
  // Always on top from the start.
  topmost_box_->setChecked(true);
  // setChecked does not emit clicked, which is the signal SetTopmost is connected to, so the flag
  // is applied here directly.
  SetTopmost(true);
}

CTolvenDlg::~CTolvenDlg() {
  // A peer title was recorded, so that peer is sent kMsgPeerAttach with wparam -1 as the window
  // goes away. Nothing is sent when there is no title or no peer channel.
  if (!peer_title_.isEmpty() && parts_.peers != nullptr) {
    parts_.peers->SendToWindow(peer_title_, kMsgPeerAttach, -1, QString());
  }
}

// ---- display operations ----

void CTolvenDlg::WriteRunLog(std::string_view text) {
  // Lines that arrive while no run-log panel exists are not shown in the list.
  if (run_log_panel_ == nullptr) {
    return;
  }
  run_log_panel_->WriteLine(text, parts_.engine.clock_text(), parts_.clock.Now());
}

void CTolvenDlg::LogOperatorLine(std::string_view text) {
  // The engine writes every line: to this window's list (WriteRunLog) and to the day's file.
  parts_.engine.WriteRunLog(text);
}

// This only records the slot and arms the timer. Calls within 50 ms collapse into one
// FlushStatusRow that draws the last slot asked for. A running timer is not restarted, so a steady
// stream of calls still repaints every 50 ms.
void CTolvenDlg::RefreshStatusRow(int slot) {
  status_slot_ = slot;
  status_dirty_ = true;
  if (!status_timer_.isActive()) {
    status_timer_.start();
  }
}

void CTolvenDlg::FlushStatusRow() {
  // The timer is stopped first because FlushStatusRow may also be called directly; otherwise a
  // pending timeout would repaint a second time.
  status_timer_.stop();
  status_dirty_ = false;
  const StatusRow row = BuildStatusRow(parts_.engine, status_slot_, trading_state_);
  for (int column = 0; column < kStatusColumnCount; ++column) {
    QTableWidgetItem* item = status_list_->item(0, column);
    const StatusCell& cell = row.cells[static_cast<std::size_t>(column)];
    item->setText(cell.text);
    item->setForeground(cell.text_colour.isValid() ? QBrush(cell.text_colour) : QBrush());
    item->setBackground(cell.background.isValid() ? QBrush(cell.background) : QBrush());
  }
  // Column 2 gets the picture value under kTrendPictureRole, for the delegate installed on that
  // column.
  status_list_->item(0, 2)->setData(kTrendPictureRole, row.picture);
  // A sound plays only on a change: a new positive picture plays code 8 and a new negative one
  // code 9. A change to 0 plays nothing but is still remembered, so a later return to the same
  // sign sounds again.
  if (row.picture != last_picture_) {
    if (row.picture > 0) {
      PlaySoundCode(8);
    } else if (row.picture < 0) {
      PlaySoundCode(9);
    }
    last_picture_ = row.picture;
  }
}

void CTolvenDlg::SetTradingState(std::int32_t code) {
  trading_state_ = code;
  ApplyStateSideEffects();
  update();
}

void CTolvenDlg::ApplyStateSideEffects() {
  // The buttons take their colours from trading_state_ through their style providers, so each is
  // repainted after a state change.
  for (OwnerDrawnButton* button : trading_buttons_) {
    button->update();
  }
  // Trading re-enables the buttons and tabs unless the engine is stopped. At time-over the run-log
  // tab is selected before the tabs are disabled, so the log stays in view. Any other state leaves
  // the enabled state as it was.
  if (trading_state_ == kStateTrading && !EngineStopped()) {
    EnableTradingButtons(true);
    tabs_->setEnabled(true);
  } else if (trading_state_ == kStateTradingTimeOver) {
    tabs_->setCurrentWidget(run_log_panel_);
    EnableTradingButtons(false);
    tabs_->setEnabled(false);
  }
}

void CTolvenDlg::EnableTradingButtons(bool on) {
  for (OwnerDrawnButton* button : trading_buttons_) {
    button->setEnabled(on);
  }
}

void CTolvenDlg::ShowAccountNumber() {
  account_edit_->setText(QString::fromUtf8(parts_.engine.login().account_number));
}

void CTolvenDlg::ShowCounter() {
  const TradingEngine& engine = parts_.engine;
  const ItemSlot& slot = engine.slot(0);
  std::int64_t value = 0;
  // Only slot 0 is read. Choice 0 shows the tick count of the chart the trade type uses: trend
  // ticks for type 2 and brick ticks otherwise. Choice 1 shows distance, and any other choice
  // shows pull-back.
  if (counter_choice_ == 0) {
    value = engine.settings().trade_type == 2 ? slot.chart.trend_tick_count
                                              : slot.chart.brick_tick_count;
  } else if (counter_choice_ == 1) {
    value = engine.signals().distance;
  } else {
    value = engine.signals().pull_back;
  }
  counter_edit_->setText(QString::number(value));
}

void CTolvenDlg::ShowClock() {
  const QString clock = QString::fromLatin1(parts_.engine.clock_text());
  // The first 14 characters are split 4-2-2 into the date edit and 2-2-2 into the time edit. A
  // shorter text leaves both edits as they were.
  if (clock.size() < 14) {
    return;
  }
  date_edit_->setText(clock.mid(0, 4) + '-' + clock.mid(4, 2) + '-' + clock.mid(6, 2));
  time_edit_->setText(clock.mid(8, 2) + ':' + clock.mid(10, 2) + ':' + clock.mid(12, 2));
}

void CTolvenDlg::ClearManualStopLoss() {
  if (panels_) {
    panels_->ClearManualStopLoss();
  }
}

void CTolvenDlg::PlaySoundCode(int code) {
  // The Sound Off box sets sound_off_. While it is on, every code is dropped, including the
  // trend-change sounds of FlushStatusRow.
  if (!sound_off_) {
    parts_.sounds.Play(code);
  }
}

void CTolvenDlg::FillSettingsPanel() {
  // Until the engine's settings are loaded, no control is touched, because there are no stored
  // values to show.
  if (!parts_.engine.settings().loaded) {
    return;
  }
  // The item list is filled from the store if it is empty, then selected, before the time base and
  // counter lists are set.
  PutItemListOnCurrent();
  time_base_list_->setCurrentIndex(parts_.engine.settings().kor_time_base);
  counter_list_->setCurrentIndex(counter_choice_);
  if (panels_) {
    panels_->FillSettingsPanel();
  }
}

void CTolvenDlg::ShowEngineMessage(std::string_view text) {
  parts_.prompter.Inform(Text(text));
}

bool CTolvenDlg::OfferBrokerageAdoption(std::string_view text) {
  const QString question =
      Text(text) + QStringLiteral(
                       "\n\n증권사 잔고를 장부로 채택하고 계속하시겠습니까?\n(예: 저장된 "
                       "포지션을 증권사 잔고로 대체하고 내역을 로그에 남깁니다)");
  return parts_.prompter.Ask(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CTolvenDlg::ResetDisplays() {
  if (panels_) {
    panels_->ResetDisplays();
  }
}

void CTolvenDlg::RefreshAccountPanel(int slot) {
  if (panels_) {
    panels_->RefreshAccountPanel(slot);
  }
}

void CTolvenDlg::RefreshQuote(int slot) {
  if (panels_) {
    panels_->RefreshQuote(slot);
  }
  // The counter edit is refreshed on every quote, even when there are no panels.
  ShowCounter();
}

void CTolvenDlg::RefreshChart(int slot) {
  if (panels_) {
    panels_->RefreshChart(slot);
  }
  // The chart is told about the change in addition to the panels.
  if (live_chart_ != nullptr) {
    live_chart_->EngineChanged(slot);
  }
}

void CTolvenDlg::RefreshEntryExitPanel(int slot) {
  if (panels_) {
    panels_->RefreshEntryExitPanel(slot);
  }
}

void CTolvenDlg::StartReserveRestartTimer(std::int32_t milliseconds) {
  // start() restarts a running timer with the new interval. The timer is not single-shot;
  // ReserveRestartTimerFired stops it, so each start leads to one firing.
  reserve_timer_.start(milliseconds);
}

// ---- what the panels ask of the window ----

void CTolvenDlg::ShowMessage(const QString& text) {
  parts_.prompter.Inform(text);
}

bool CTolvenDlg::AskYesNo(const QString& text) {
  return parts_.prompter.Ask(text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CTolvenDlg::LiquidateNewestSet() {
  if (!EngineStopped()) {
    parts_.commands.LiquidateNewestSet();
  }
}

void CTolvenDlg::RequestTradeHistoryRefresh() {
  if (panels_) {
    panels_->RefreshTradeHistory();
  }
}

void CTolvenDlg::RequestAccountRowsRefresh() {
  RefreshAccountPanel(0);
}

void CTolvenDlg::RecomputeTradingWindow() {
  parts_.commands.RecomputeTradingWindow();
}

void CTolvenDlg::ItemListChanged() {
  // Emptying the list makes PutItemListOnCurrent reload the stored names before it selects the
  // current item.
  item_list_->clear();
  PutItemListOnCurrent();
}

std::filesystem::path CTolvenDlg::ExportFolder() const {
  return parts_.home;
}

LocalTime CTolvenDlg::LocalNow() const {
  return parts_.clock.Now();
}

}  // namespace trevik
