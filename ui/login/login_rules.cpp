/*
 * Login helpers: check that the dialog's texts are filled for the chosen server type, read the
 * count from a peer's reply text, and build the demo account record for the mock server.
 */
#include "ui/login/login_rules.h"

#include "base/leading_number.h"
#include "sim/sim_options.h"

namespace trevik {

bool LoginTextsComplete(const LoginTexts& texts, int server_type) {
  if (texts.user_id.isEmpty() || texts.password.isEmpty() || texts.account_number.isEmpty()) {
    return false;
  }
  // Server type 1 needs only the first three texts; any other type also needs both extra
  // passwords.
  if (server_type == 1) {
    return true;
  }
  return !texts.certificate_password.isEmpty() && !texts.account_password.isEmpty();
}

std::int32_t PeerReplyCount(const QString& text) {
  // lastIndexOf gives -1 without a '|', so mid(0) parses the whole text; "acct|3" yields "3".
  const qsizetype bar = text.lastIndexOf(QLatin1Char('|'));
  const QByteArray count = text.mid(bar + 1).toUtf8();
  return LeadingInteger(
      std::string_view(count.constData(), static_cast<std::size_t>(count.size())));
}

AccountRecord DemoAccount() {
  AccountRecord account;
  account.id = "demo";
  account.password = "demo";
  account.account_number = kSimDemoAccount;
  account.account_password = kSimDemoPassword;
  account.server_type = 1;
  return account;
}

}  // namespace trevik
