#include "alerts/alert_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/installation_settings.h"
#include "support/environment_guard.h"

namespace trevik {
namespace {

TEST(AlertSettingsTest, EventListsNameKindsOrAll) {
  struct Case {
    const char* text;
    AlertKindSet kinds;
    const char* unknown;
  };
  const AlertKindSet fill_and_end = AlertKindSet()
                                        .set(AlertKindIndex(AlertKind::kFill))
                                        .set(AlertKindIndex(AlertKind::kProgramEnded));
  const Case cases[] = {
      {"", AllAlertKinds(), ""},
      {"  ", AllAlertKinds(), ""},
      {"all", AllAlertKinds(), ""},
      {"fill,program_ended", fill_and_end, ""},
      {" fill  program_ended ,", fill_and_end, ""},
      {"fill, fills, program_ended", fill_and_end, "fills"},
      {"nothing", AlertKindSet(), "nothing"},
  };
  for (const Case& c : cases) {
    std::string unknown;
    EXPECT_EQ(ParseAlertEvents(c.text, unknown), c.kinds) << c.text;
    EXPECT_EQ(unknown, c.unknown) << c.text;
  }
}

TEST(AlertSettingsTest, AnAddressIsDescribedWithoutItsSecretParts) {
  struct Case {
    const char* url;
    bool valid;
    const char* described;
  };
  const Case cases[] = {
      {"https://api.example.org/bot123456:SECRET/sendMessage", true, "https://api.example.org/…"},
      {"http://127.0.0.1:8080/hook?token=SECRET", true, "http://127.0.0.1:8080/…"},
      {"https://user:SECRET@hooks.example.org", true, "https://hooks.example.org/…"},
      {"http://hooks.example.org", true, "http://hooks.example.org"},
      {"ftp://hooks.example.org/SECRET", false, "(not an http or https address)"},
      {"hooks.example.org/SECRET", false, "(not an http or https address)"},
      {"http:///SECRET", false, "(not an http or https address)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWebhookAddress(c.url), c.valid) << c.url;
    const std::string described = DescribeWebhookAddress(c.url);
    EXPECT_EQ(described, c.described);
    EXPECT_EQ(described.find("SECRET"), std::string::npos);
    const std::string error =
        WithoutAddressSecrets(std::string("failed: ") + c.url + " and the path alone", c.url);
    EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
  }
}

using testing_support::EnvironmentGuard;

// A null text: the variable is removed.
std::optional<std::string> Value(const char* text) {
  return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

TEST(AlertSettingsTest, TrevikConfAndTheEnvironmentGiveTheAlertSettings) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("trevik_alert_conf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home);
  const std::filesystem::path conf = home / "trevik.conf";
  std::ofstream(conf) << "alert_webhook_url = https://api.example.org/botSECRET/sendMessage\n"
                         "alert_telegram_chat_id = 42\n"
                         "alert_desktop = 1\n"
                         "alert_events = fill, set_closed, bogus\n";
  struct Case {
    const char* name;
    mode_t mode;
    const char* environment_url;
    const char* environment_events;
    bool webhook;
    bool expect_notice_of_file;
    std::size_t kinds;
  };
  const Case cases[] = {
      {"private file", 0600, nullptr, nullptr, true, false, 2},
      // A file others may read: its address (which may hold a token) is not taken.
      {"readable file", 0644, nullptr, nullptr, false, true, 2},
      {"environment over a readable file", 0644, "http://127.0.0.1:1/hook", "all", true, false,
       kAlertKindCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(conf.c_str(), c.mode), 0);
    EnvironmentGuard url("TREVIK_ALERT_WEBHOOK_URL", Value(c.environment_url));
    EnvironmentGuard events("TREVIK_ALERT_EVENTS", Value(c.environment_events));
    EnvironmentGuard chat("TREVIK_ALERT_TELEGRAM_CHAT_ID", std::nullopt);
    EnvironmentGuard desktop("TREVIK_ALERT_DESKTOP", std::nullopt);
    const InstallationSettings installation = InstallationSettings::Read(home);
    std::string notice = installation.notice();
    const AlertSettings settings = ReadAlertSettings(installation, notice);
    EXPECT_EQ(!settings.webhook_url.empty(), c.webhook);
    EXPECT_EQ(settings.telegram_chat_id, "42");
    EXPECT_TRUE(settings.desktop);
    EXPECT_EQ(settings.events.count(), c.kinds);
    EXPECT_EQ(notice.find("webhook address of trevik.conf is ignored") != std::string::npos,
              c.expect_notice_of_file)
        << notice;
    EXPECT_EQ(notice.find("bogus") != std::string::npos, c.environment_events == nullptr) << notice;
    EXPECT_EQ(notice.find("SECRET"), std::string::npos) << notice;
  }
  {
    EnvironmentGuard url("TREVIK_ALERT_WEBHOOK_URL", "file:///etc/SECRET");
    EnvironmentGuard desktop("TREVIK_ALERT_DESKTOP", "maybe");
    std::string notice;
    const AlertSettings settings = ReadAlertSettings(InstallationSettings::Read(home), notice);
    EXPECT_TRUE(settings.webhook_url.empty());
    EXPECT_FALSE(settings.desktop);
    EXPECT_NE(notice.find("alert_webhook_url is not an http"), std::string::npos) << notice;
    EXPECT_NE(notice.find("alert_desktop"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("SECRET"), std::string::npos) << notice;
  }
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace trevik
