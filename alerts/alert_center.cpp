/*
 * Fans engine events out to the alert channels. The constructor builds one AlertSender per
 * configured channel: a webhook when an address is set, then the desktop. Each On* handler turns
 * its report into an Alert, and Send queues it on every sender. Finish closes the senders one
 * after another against a single shared deadline. finished_ is shared by Send and Finish, so
 * nothing is queued once Finish has run; the destructor calls Finish with a zero limit, which does
 * nothing when Finish already ran.
 */
#include "alerts/alert_center.h"

#include "alerts/alert_text.h"
#include "alerts/desktop_channel.h"
#include "alerts/webhook_channel.h"

namespace trevik {

// This order sets the order of senders_, so the webhook, when present, gets each alert first and
// is closed first in Finish.
AlertCenter::AlertCenter(Setup setup) : setup_(std::move(setup)) {
  if (!setup_.settings.webhook_url.empty()) {
    senders_.push_back(std::make_unique<AlertSender>(
        std::make_unique<WebhookChannel>(WebhookChannel::Setup{
            setup_.settings.webhook_url, setup_.settings.telegram_chat_id, setup_.program, {}}),
        setup_.limits, setup_.notes));
  }
  if (setup_.settings.desktop) {
    senders_.push_back(std::make_unique<AlertSender>(
        std::make_unique<DesktopChannel>(DesktopChannel::Setup{setup_.desktop_bus, setup_.program}),
        setup_.limits, setup_.notes));
  }
}

AlertCenter::~AlertCenter() {
  Finish(std::chrono::milliseconds(0));
}

// Every sender but the last gets a copy, and the last takes the alert by move, so with one channel
// the alert is never copied.
void AlertCenter::Send(Alert alert) {
  if (finished_ || !On(alert.kind)) {
    return;
  }
  for (std::size_t i = 0; i < senders_.size(); ++i) {
    if (i + 1 == senders_.size()) {
      senders_[i]->Submit(std::move(alert));
    } else {
      senders_[i]->Submit(alert);
    }
  }
}

void AlertCenter::OnFill(const FillReport& fill) {
  if (active()) {
    Send(FillAlert(fill));
  }
}

void AlertCenter::OnSetClosed(const SetClosedReport& closed) {
  if (active()) {
    Send(SetClosedAlert(closed));
  }
}

void AlertCenter::OnDayLimit(std::int32_t state, std::string_view text) {
  if (active()) {
    Send(DayLimitAlert(state, text, Clock()));
  }
}

void AlertCenter::OnStartupStopped(std::string_view text) {
  if (active()) {
    Send(StartupStoppedAlert(text, Clock()));
  }
}

void AlertCenter::OnConnection(bool connected, std::string_view text) {
  if (active()) {
    Send(ConnectionAlert(connected, text, Clock()));
  }
}

void AlertCenter::OnMessageBox(std::string_view text) {
  if (active()) {
    Send(MessageBoxAlert(text, Clock()));
  }
}

// The alert is built before any sender closes, so every sender queues the same text and clock.
void AlertCenter::Finish(std::chrono::milliseconds limit) {
  if (finished_) {
    return;
  }
  finished_ = true;
  const bool last_on = On(AlertKind::kProgramEnded);
  const Alert last = ProgramEndedAlert(setup_.program, Clock());
  // Every sender gets the same time: they stop together.
  const auto deadline = AlertClock::now() + limit;
  for (const std::unique_ptr<AlertSender>& sender : senders_) {
    // Example: with a 3000 ms limit, if the first sender takes 2500 ms the second gets 500 ms; a
    // sender reached after the deadline gets zero, never a negative time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(deadline - AlertClock::now(), AlertClock::duration::zero()));
    // When the kind is switched off, null is passed and the sender only works through what is
    // already queued.
    sender->Close(last_on ? &last : nullptr, left);
    const AlertSenderCounts counts = sender->counts();
    if (setup_.notes) {
      setup_.notes("alerts: " + sender->Describe() + ": " + std::to_string(counts.delivered) +
                   " delivered, " + std::to_string(counts.failed) + " not delivered, " +
                   std::to_string(counts.dropped) + " dropped (queue full), " +
                   std::to_string(counts.unsent_at_end) + " unsent at the end");
    }
  }
}

// Kinds are listed in enum order under their alert_events names, in the blank-separated form
// ParseAlertEvents reads.
std::string AlertCenter::Describe() const {
  if (senders_.empty()) {
    return "alerts: off";
  }
  std::string text = "alerts: ";
  for (std::size_t i = 0; i < senders_.size(); ++i) {
    text += (i == 0 ? "" : ", ") + senders_[i]->Describe();
  }
  text += "; events:";
  for (std::size_t i = 0; i < kAlertKindCount; ++i) {
    if (setup_.settings.events.test(i)) {
      text += ' ';
      text.append(AlertKindName(static_cast<AlertKind>(i)));
    }
  }
  return text;
}

// Sums each field over the senders; dropped comes from each sender's queue counter, read under
// that sender's lock.
AlertSenderCounts AlertCenter::counts() const {
  AlertSenderCounts total;
  for (const std::unique_ptr<AlertSender>& sender : senders_) {
    const AlertSenderCounts counts = sender->counts();
    total.delivered += counts.delivered;
    total.failed += counts.failed;
    total.dropped += counts.dropped;
    total.unsent_at_end += counts.unsent_at_end;
  }
  return total;
}

}  // namespace trevik
