/*
 * Posts each alert as JSON over http or https with libcurl. Deliver builds the program's own body,
 * or the chat form when a chat id is set, and puts a single easy handle into a multi handle. It
 * drives that handle with a perform-and-poll loop that checks the caller's deadline on every turn.
 * A delivery counts only when the transfer ends without a curl error and the answer is a 2xx
 * status. The constructor runs libcurl's global start-up once per process.
 */
#include "alerts/webhook_channel.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "alerts/alert_settings.h"
#include "alerts/alert_text.h"

namespace trevik {
namespace {

// The longest single poll wait, so the loop notices a passed deadline at most about this late.
constexpr int kPollMilliseconds = 50;

// The server's answer is read and discarded. Returning the full size tells curl the data was
// taken; a smaller value would abort the transfer.
std::size_t DiscardAnswer(char* /*data*/, std::size_t size, std::size_t count, void* /*user*/) {
  return size * count;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Floored at 1 because 0 in curl's timeout options means no timeout at all. A deadline 30 ms in
// the past gives 1.
long MillisecondsUntil(AlertClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - AlertClock::now()).count();
  return static_cast<long>(std::max<std::int64_t>(left, 1));
}

}  // namespace

// curl_global_init must not run concurrently with other curl use, so a static once_flag runs it a
// single time.
void InitialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

WebhookChannel::WebhookChannel(Setup setup) : setup_(std::move(setup)) {
  InitialiseCurlOnce();
}

std::string WebhookChannel::Describe() const {
  return "webhook " + DescribeWebhookAddress(setup_.url) +
         (setup_.chat_id.empty() ? "" : " (chat form)");
}

bool WebhookChannel::Deliver(const Alert& alert, const DeadlineSource& deadline,
                             std::string& error) {
  // CURLOPT_POSTFIELDS does not copy the data, so body must stay alive until the transfer ends, as
  // it does within this function.
  const std::string body = setup_.chat_id.empty() ? WebhookJson(alert, setup_.program)
                                                  : ChatJson(alert, setup_.program, setup_.chat_id);
  const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
  if (!easy || !multi || !headers) {
    error = "libcurl could not start a transfer";
    return false;
  }
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, setup_.url.c_str());
  // Only http and https are allowed, and redirects are not followed.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, DiscardAnswer);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "trevik-alerts");
  // The connect timeout is the smaller of the setup's value and the time left: with 3000 ms
  // configured and 1200 ms left, it is 1200.
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   std::min<long>(static_cast<long>(setup_.connect_timeout.count()),
                                  MillisecondsUntil(deadline())));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, MillisecondsUntil(deadline()));
  curl_multi_add_handle(multi.get(), e);

  int running = 1;
  CURLcode result = CURLE_OK;
  bool finished = false;
  while (!finished) {
    curl_multi_perform(multi.get(), &running);
    int queued = 0;
    // Drains every queued message, and only a DONE message carries the transfer's result.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        finished = true;
      }
    }
    // If nothing is running but no DONE message came, result stays CURLE_OK and the status check
    // below decides.
    if (finished || running == 0) {
      finished = true;
      break;
    }
    // The caller's deadline ends the loop even if curl's own timeouts have not fired yet, and it
    // is reported as a timeout.
    if (AlertClock::now() >= deadline()) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
  }
  curl_multi_remove_handle(multi.get(), e);
  if (result != CURLE_OK) {
    // curl's error text goes through WithoutAddressSecrets together with the url before it becomes
    // the error.
    error = WithoutAddressSecrets(curl_easy_strerror(result), setup_.url);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A status of 0, meaning no answer was recorded, also fails here.
  if (status < 200 || status > 299) {
    error = "the server answered HTTP " + std::to_string(status);
    return false;
  }
  return true;
}

}  // namespace trevik
