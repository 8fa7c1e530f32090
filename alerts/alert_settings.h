#pragma once

#include <string>
#include <string_view>

#include "alerts/alert.h"

namespace trevik {

class InstallationSettings;

// Where alerts go and which are sent.
struct AlertSettings {
  std::string webhook_url;       // http:// or https://; empty: no webhook
  std::string telegram_chat_id;  // non-empty: the webhook gets the chat form
  bool desktop = false;          // desktop notifications on the session bus
  AlertKindSet events = AllAlertKinds();

  bool any_channel() const { return !webhook_url.empty() || desktop; }
};

// Reads the alert values of the installation. A value that cannot be used is left out (an
// address that is not http(s), an unknown kind of event, an `alert_desktop` that is no yes or
// no) and the reason, never the address, is added to `notice`.
AlertSettings ReadAlertSettings(const InstallationSettings& installation, std::string& notice);

// `alert_events`: kind names separated by commas or blanks, or "all"; empty: all. Unknown
// names are left out and listed in `unknown`.
AlertKindSet ParseAlertEvents(std::string_view text, std::string& unknown);

// True when `url` is an http:// or https:// address with a host.
bool IsWebhookAddress(std::string_view url);

// The address for logs and output: scheme, host and port only. What may be a secret (a user
// and password, the path, which often holds a token, the query) is left out.
std::string DescribeWebhookAddress(std::string_view url);

// `text` with the parts of `url` that may be secret (user information, path, query) replaced by
// "…", for error texts that may quote the address.
std::string WithoutAddressSecrets(std::string text, std::string_view url);

}  // namespace trevik
