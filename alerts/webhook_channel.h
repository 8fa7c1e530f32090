#pragma once

#include <chrono>
#include <string>

#include "alerts/alert_channel.h"

namespace trevik {

// Alerts as JSON posted to an http(s) address with libcurl: the program's own form, or the
// chat form (`chat_id`, `text`) when a chat id is given. A 2xx answer is a delivery.
class WebhookChannel final : public AlertChannel {
 public:
  struct Setup {
    std::string url;      // may hold a token: never logged
    std::string chat_id;  // empty: the program's own form
    std::string program;  // "trevik", "trevik-headless"
    std::chrono::milliseconds connect_timeout{3000};
  };
  explicit WebhookChannel(Setup setup);
  std::string Describe() const override;
  bool Deliver(const Alert& alert, const DeadlineSource& deadline, std::string& error) override;

 private:
  Setup setup_;
};

// Makes libcurl ready once per process (before any thread uses it).
void InitialiseCurlOnce();

}  // namespace trevik
