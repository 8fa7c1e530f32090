#include <QCloseEvent>
#include <QComboBox>

#include "engine/trading_engine.h"
#include "engine/trading_states.h"
#include "persistence/item_list.h"
#include "persistence/trade_database.h"
#include "ui/common/engine_commands.h"
#include "ui/common/prompter.h"
#include "ui/main_window/main_window.h"

// The operator's commands: start, pause, stop, liquidation, entries, reset, the ways out of the
// program and the change of item.

namespace trevik {

// ---- commands ----

bool CTolvenDlg::EngineStopped() const {
  const RunControl& control = parts_.engine.control();
  return control.shut_down || control.shutting_down || program_ended_;
}

void CTolvenDlg::Start() {
  if (EngineStopped()) {
    return;  // a stopped engine never trades again
  }
  parts_.engine.Start();
  SetTradingState(kStateTrading);
  RefreshStatusRow(0);
}

void CTolvenDlg::Pause() {
  if (EngineStopped()) {
    return;
  }
  parts_.engine.Pause();
  SetTradingState(kStatePaused);
  RefreshStatusRow(0);
}

void CTolvenDlg::Stop() {
  if (EngineStopped()) {
    return;
  }
  parts_.engine.Stop();
  SetTradingState(kStateStopped);
  RefreshStatusRow(0);
}

void CTolvenDlg::LiquidateAll() {
  if (!EngineStopped()) {
    parts_.commands.LiquidateAll();
  }
}

void CTolvenDlg::CancelPendingEntry() {
  if (!EngineStopped()) {
    parts_.commands.CancelPendingEntry();
  }
}

void CTolvenDlg::UserEntry(std::int32_t side) {
  if (!EngineStopped()) {
    parts_.commands.UserEntry(side);
  }
}

void CTolvenDlg::Reset() {
  LogOperatorLine("리셋 대기 작동");
  if (parts_.prompter.Ask(QStringLiteral("현재 매매정보를 초기화 하시겠습니까?"),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
      !EngineStopped()) {
    parts_.commands.ResetBook();
  }
}

void CTolvenDlg::ApplySettings() {
  if (panels_ && !EngineStopped()) {
    panels_->ApplySettings();
  }
}

void CTolvenDlg::ReserveRestartTimerFired() {
  reserve_timer_.stop();
  if (EngineStopped()) {
    return;
  }
  parts_.engine.EndReserveWait();
  // A stop or pause pressed during the wait holds in the engine: show its state, whatever it is.
  SetTradingState(parts_.engine.control().trading_state);
  RefreshStatusRow(0);
}

void CTolvenDlg::Exit(ExitVariant variant) {
  if (program_ended_) {
    return;
  }
  switch (variant) {
    case ExitVariant::kClose:
      LogOperatorLine("종료 대기 작동");
      break;
    case ExitVariant::kMenu:
      LogOperatorLine("메뉴 종료항목 클릭");
      break;
    case ExitVariant::kFlat:
      LogOperatorLine("런처종료 대기 작동");
      break;
  }
  TradingEngine& engine = parts_.engine;
  const bool engine_running = !engine.control().shut_down && !engine.control().shutting_down;
  if (engine_running && engine.slot(0).position.quantity > 0) {
    const QMessageBox::StandardButton answer = parts_.prompter.Ask(
        QStringLiteral("현재 미결제 잔고가 있습니다. 그래도 바로 종료하시겠습니까?\n\n'예' 클릭시 "
                       "바로 종료\n\n'아니오' 클릭시 현재잔고 청산후 종료"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel || program_ended_) {
      return;
    }
    if (answer == QMessageBox::No) {
      engine.control().state_announced = true;
      engine.SetCloseWhenFlat(true);
      if (!parts_.commands.LiquidateAll()) {
        engine.SetCloseWhenFlat(false);  // nothing could be sent: no flat notice will come
      }
      return;  // the program ends with message 2533 once flat
    }
  }
  // An entry order is out: its cancel is asked for and the program ends once it is
  // confirmed, whether or not a position is held (the flat notice would never come while
  // one is). Asked a second time, the program ends at once.
  if (engine_running && engine.slot(0).orders.pending_entry_set >= 1 && !end_after_cancel_) {
    end_after_cancel_ = true;
    engine.control().state_announced = true;
    engine.SetCloseWhenFlat(true);
    parts_.commands.EndAfterEntryCancel();
    return;
  }
  EndProgram();
}

void CTolvenDlg::EndProgram() {
  if (program_ended_) {
    return;
  }
  // Every way out shuts the engine down before it is destroyed; a second call does nothing.
  parts_.engine.Shutdown();
  program_ended_ = true;
  status_timer_.stop();
  reserve_timer_.stop();
  Q_EMIT ProgramEnded();
  done(QDialog::Accepted);
}

void CTolvenDlg::closeEvent(QCloseEvent* event) {
  if (program_ended_) {
    event->accept();
    return;
  }
  event->ignore();
  Exit(ExitVariant::kClose);
}

void CTolvenDlg::reject() {
  // Escape does not end the program; the close box goes through closeEvent.
  if (program_ended_) {
    QDialog::reject();
  }
}

void CTolvenDlg::ItemChosen(int index) {
  if (index == current_item_index_) {
    return;  // the item already traded
  }
  const ItemSlot& slot = parts_.engine.slot(0);
  const bool yes = parts_.prompter.Ask(QStringLiteral("현재 종목을 변경하시겠습니까?"),
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  // Notices of a pending entry or of open sets would be lost with the item.
  const bool busy =
      slot.position.quantity >= 1 || slot.orders.pending_entry_set >= 1 || slot.book.open_count > 0;
  if (!yes || busy || EngineStopped()) {
    parts_.prompter.Inform(QStringLiteral("현재 종목의 잔고를 청산 후 종목을 변경해 주세요."));
    PutItemListOnCurrent();
    return;
  }
  LogOperatorLine("종목변경 시작");
  current_item_index_ = index;
  parts_.store.SetCurrentItem(index);
  parts_.engine.ChangeItem(index);
}

void CTolvenDlg::PutItemListOnCurrent() {
  if (item_list_->count() == 0) {
    // The list as stored: the defaults for an empty first code are the start-up's to write
    // (the item list promises them for the next start), never a refill's.
    ItemList list;
    const int stored = parts_.store.LoadItems(list);
    if (stored >= 0) {
      current_item_index_ = stored;
    }
    for (int i = 0; i < kShownItemCount; ++i) {
      if (list.entries[i].name[0] == '\0') {
        break;
      }
      item_list_->addItem(QString::fromUtf8(list.entries[i].name));
    }
  }
  item_list_->setCurrentIndex(current_item_index_);
}

}  // namespace trevik
