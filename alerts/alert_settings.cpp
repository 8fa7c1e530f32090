/*
 * Checks and masks webhook addresses and reads the alert settings from the installation values.
 * SplitUrl is the one parser. IsWebhookAddress accepts exactly what it accepts,
 * DescribeWebhookAddress keeps only its scheme and host_port, and WithoutAddressSecrets replaces
 * the parts it finds. ReadAlertSettings collects each rejected value's reason into notice, joined
 * by "; ".
 */
#include "alerts/alert_settings.h"

#include "base/installation_settings.h"

namespace trevik {
namespace {

struct UrlParts {
  std::string_view scheme;    // "http" or "https"
  std::string_view userinfo;  // before "@", may be empty
  std::string_view host_port;
  std::string_view rest;  // path, query and fragment, from the first "/", "?" or "#"
};

bool SplitUrl(std::string_view url, UrlParts& parts) {
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) {
    return false;
  }
  parts.scheme = url.substr(0, colon);
  if (parts.scheme != "http" && parts.scheme != "https") {
    return false;
  }
  std::string_view after = url.substr(colon + 3);
  const std::size_t rest_at = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, rest_at);
  parts.rest = rest_at == std::string_view::npos ? std::string_view() : after.substr(rest_at);
  // The last "@" before the path splits off userinfo, so a password may itself contain "@".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    parts.userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  parts.host_port = authority;
  return !authority.empty() && authority.find_first_of(" \t\r\n") == std::string_view::npos;
}

bool IsBlankOrComma(char c) {
  return c == ',' || c == ' ' || c == '\t';
}

void ReplaceAll(std::string& text, std::string_view part, std::string_view by) {
  if (part.empty()) {
    return;
  }
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + by.size())) {
    text.replace(at, part.size(), by);
  }
}

}  // namespace

bool IsWebhookAddress(std::string_view url) {
  UrlParts parts;
  return SplitUrl(url, parts);
}

std::string DescribeWebhookAddress(std::string_view url) {
  UrlParts parts;
  if (!SplitUrl(url, parts)) {
    return "(not an http or https address)";
  }
  std::string text = std::string(parts.scheme) + "://" + std::string(parts.host_port);
  if (!parts.rest.empty() || !parts.userinfo.empty()) {
    text += "/…";
  }
  return text;
}

std::string WithoutAddressSecrets(std::string text, std::string_view url) {
  UrlParts parts;
  if (!SplitUrl(url, parts)) {
    ReplaceAll(text, url, "…");
    return text;
  }
  // The full address is replaced first, so it turns into its short form in one piece before its
  // parts are searched for.
  ReplaceAll(text, url, DescribeWebhookAddress(url));
  // A rest of a lone "/" is kept, since replacing it would hit every slash in the text.
  ReplaceAll(text, parts.rest.size() > 1 ? parts.rest : std::string_view(), "/…");
  ReplaceAll(text, parts.userinfo, "…");
  return text;
}

AlertKindSet ParseAlertEvents(std::string_view text, std::string& unknown) {
  AlertKindSet kinds;
  bool any_name = false;
  std::size_t at = 0;
  // Example: "fill, bogus  day_limit" sets fill and day_limit and adds "bogus" to unknown.
  while (at < text.size()) {
    while (at < text.size() && IsBlankOrComma(text[at])) {
      ++at;
    }
    std::size_t end = at;
    while (end < text.size() && !IsBlankOrComma(text[end])) {
      ++end;
    }
    if (end == at) {
      break;
    }
    const std::string_view name = text.substr(at, end - at);
    any_name = true;
    AlertKind kind{};
    if (name == "all") {
      kinds.set();
    } else if (AlertKindOfName(name, kind)) {
      kinds.set(AlertKindIndex(kind));
    } else {
      unknown += unknown.empty() ? "" : ", ";
      unknown.append(name);
    }
    at = end;
  }
  // Only an empty text or one of blanks and commas means all kinds; a text of unknown names alone
  // gives no kinds.
  return any_name ? kinds : AllAlertKinds();
}

AlertSettings ReadAlertSettings(const InstallationSettings& installation, std::string& notice) {
  const auto note = [&notice](const std::string& text) {
    notice += notice.empty() ? "" : "; ";
    notice += text;
  };
  AlertSettings settings;
  const std::string& url = installation.alert_webhook_url();
  if (!url.empty()) {
    if (IsWebhookAddress(url)) {
      settings.webhook_url = url;
    } else {
      // The note names the setting, never the address.
      note("alert_webhook_url is not an http:// or https:// address: no webhook");
    }
  }
  settings.telegram_chat_id = installation.alert_telegram_chat_id();
  const std::string& desktop = installation.alert_desktop();
  // Only these exact lowercase words count, so "Yes" falls through to the note.
  if (desktop == "1" || desktop == "yes" || desktop == "true" || desktop == "on") {
    settings.desktop = true;
  } else if (!(desktop.empty() || desktop == "0" || desktop == "no" || desktop == "false" ||
               desktop == "off")) {
    note("alert_desktop is neither 1 nor 0: no desktop notifications");
  }
  std::string unknown;
  settings.events = ParseAlertEvents(installation.alert_events(), unknown);
  if (!unknown.empty()) {
    note("alert_events names no such kind: " + unknown);
  }
  return settings;
}

}  // namespace trevik
