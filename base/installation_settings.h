#pragma once

#include <filesystem>
#include <string>

namespace trevik {

// Settings of the installation that have no built-in value. They are read from
// "<home>/trevik.conf" ("key = value" lines; a line whose first character other than a blank
// is "#" is a comment); a non-empty environment value wins over the file. None of them is ever
// written to a log.
//
//   user_guide_address      TREVIK_USER_GUIDE_ADDRESS      the user guide's web address
//   master_admin_password   TREVIK_MASTER_ADMIN_PASSWORD   the master administrator password
//   alert_webhook_url       TREVIK_ALERT_WEBHOOK_URL       where alerts are posted (JSON)
//   alert_telegram_chat_id  TREVIK_ALERT_TELEGRAM_CHAT_ID  posts alerts in the chat form
//   alert_desktop           TREVIK_ALERT_DESKTOP           1: alerts as desktop notifications
//   alert_events            TREVIK_ALERT_EVENTS            the kinds of alert sent (a list)
//
// The alert values are kept as written; the alerts read them. The webhook address may hold a
// token: like the master password it is taken from the file only when the file is private.
//   sim_faults              TREVIK_SIM_FAULTS              faults of the simulated brokerage
//   sim_pace                TREVIK_SIM_PACE                the live simulated market's pace
//
// The master administrator password is empty unless installed; an empty one unlocks nothing.
// It is taken from the file only when the file belongs to this user and nobody else may read
// it (mode without group and other bits); otherwise the file's value is ignored and the
// reason is kept in `notice()`.
class InstallationSettings {
 public:
  // Reads the file of `home` (a missing file gives empty settings) and the environment.
  static InstallationSettings Read(const std::filesystem::path& home);

  // The user guide's address; empty: the menu item opens nothing.
  const std::string& user_guide_address() const { return user_guide_address_; }
  // The master administrator password of this installation; empty when none is installed.
  const std::string& master_admin_password() const { return master_admin_password_; }
  bool has_master_admin_password() const { return !master_admin_password_.empty(); }
  // The alert settings as written (empty when not set).
  const std::string& alert_webhook_url() const { return alert_webhook_url_; }
  const std::string& alert_telegram_chat_id() const { return alert_telegram_chat_id_; }
  const std::string& alert_desktop() const { return alert_desktop_; }
  const std::string& alert_events() const { return alert_events_; }
  // Faults the simulated brokerage switches on, in the form of the headless program's --fault
  // and --faults values, separated by commas or blanks; empty: none.
  const std::string& sim_faults() const { return sim_faults_; }
  // How many times faster than the wall clock the live simulated market runs, as written
  // (checked where it is used); empty: the wall clock's pace.
  const std::string& sim_pace() const { return sim_pace_; }
  // Why a value of the file was not taken (never the value itself); empty when all was taken.
  const std::string& notice() const { return notice_; }

 private:
  std::string user_guide_address_;
  std::string master_admin_password_;
  std::string alert_webhook_url_;
  std::string alert_telegram_chat_id_;
  std::string alert_desktop_;
  std::string alert_events_;
  std::string sim_faults_;
  std::string sim_pace_;
  std::string notice_;
};

}  // namespace trevik
