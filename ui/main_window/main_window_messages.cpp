#include "engine/messages.h"
#include "engine/trading_engine.h"
#include "ui/app/instance_count.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/message_dialog.h"

// The messages the main window receives: the engine's events, its notices and those of other
// programs of the same user.

namespace trevik {

// ---- messages ----

void CTolvenDlg::Receive(const Message& message) {
  switch (message.code) {
    case kMsgTrDone:
      parts_.engine.HandleEvent(static_cast<std::int32_t>(message.wparam), message.lparam);
      break;
    case kMsgExitWhenFlat:
      Exit(ExitVariant::kFlat);
      break;
    case kMsgDayGoalReached:
      ShowDayGoalNotice();
      break;
    case kMsgSettingsChanged:
    case kMsgPeerQuery:
    case kMsgPeerAttach:
      ReceivePeer(message.code, message.wparam, QString());
      break;
    default:
      break;
  }
}

void CTolvenDlg::ReceivePeer(std::uint32_t code, std::int64_t wparam, const QString& text) {
  switch (code) {
    case kMsgSettingsChanged:
      SettingsChanged();
      break;
    case kMsgPeerQuery:
      PeerReply();
      break;
    case kMsgPeerAttach:
      if (wparam > 0) {
        ++parts_.instances.value;
        peer_title_ = text;
      } else {
        --parts_.instances.value;
        peer_title_.clear();
      }
      break;
    default:
      break;
  }
}

void CTolvenDlg::ShowDayGoalNotice() {
  CMessageDialog dialog(this);
  dialog.SetTexts(QStringLiteral("오늘의 목표수익이 달성되었습니다."),
                  QStringLiteral("축하합니다."));
  dialog.exec();
}

void CTolvenDlg::SettingsChanged() {
  // Before the first load there are no settings in force to replace.
  if (!parts_.engine.settings().loaded || EngineStopped()) {
    return;
  }
  if (panels_) {
    panels_->ReloadSettings();
  }
  // The panel and an open strategy dialog show what is now in force, so a later "적용"
  // cannot bring old values back.
  FillSettingsPanel();
  Q_EMIT SettingsReloaded();
}

void CTolvenDlg::PeerReply() {
  if (parts_.peers == nullptr) {
    return;
  }
  const QString reply = QString::fromUtf8(parts_.engine.login().account_number) + '|' +
                        QString::number(parts_.instances.value);
  parts_.peers->SendToWindow(QString::fromUtf8(kPeerLoginTitle), kMsgPeerReply, 0, reply);
}

}  // namespace trevik
