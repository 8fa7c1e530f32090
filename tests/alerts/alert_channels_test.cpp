// The two channels against real parts: a local HTTP server on 127.0.0.1 for the webhook, a
// private session bus with a notification service stand-in for the desktop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "alerts/alert_center.h"
#include "alerts/alert_text.h"
#include "alerts/desktop_channel.h"
#include "alerts/webhook_channel.h"
#include "engine/quiet_display.h"
#include "support/local_http_server.h"
#include "support/session_bus.h"

namespace trevik {
namespace {

using std::chrono::milliseconds;
using testing_support::DeadLocalPort;
using testing_support::LocalHttpServer;
using testing_support::NotificationStandIn;
using testing_support::SessionBus;

// The time point is fixed when In is called, so every call of the returned source gives the same
// deadline instead of one that moves later.
DeadlineSource In(milliseconds wait) {
  const AlertClock::time_point at = AlertClock::now() + wait;
  return [at] { return at; };
}

TEST(WebhookChannelTest, PostsTheJsonOrTheChatForm) {
  LocalHttpServer server;
  ASSERT_TRUE(server.Start()) << "no local socket";
  const Alert alert = MessageBoxAlert("청산 주문이 거부되었습니다.", "20201201100000");
  // An empty second field gives the JSON body; a chat id gives the chat form, whose text is the
  // alert prefixed with the program name in brackets.
  WebhookChannel own({server.Url("/hook/SECRET"), "", "trevik", milliseconds(2000)});
  WebhookChannel chat({server.Url("/botSECRET/sendMessage"), "77", "trevik", milliseconds(2000)});
  std::string error;
  ASSERT_TRUE(own.Deliver(alert, In(milliseconds(5000)), error)) << error;
  ASSERT_TRUE(chat.Deliver(alert, In(milliseconds(5000)), error)) << error;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/hook/SECRET");
  EXPECT_EQ(requests[0].body, WebhookJson(alert, "trevik"));
  EXPECT_EQ(requests[1].path, "/botSECRET/sendMessage");
  EXPECT_EQ(requests[1].body,
            "{\"chat_id\":\"77\",\"text\":\"[trevik] 청산 주문이 거부되었습니다.\"}");
  // Describe must leave out the URL path, since a path can carry an access token.
  EXPECT_EQ(own.Describe().find("SECRET"), std::string::npos);
  EXPECT_NE(chat.Describe().find("chat form"), std::string::npos);
}

TEST(WebhookChannelTest, AnErrorAnswerADeadPortAndASlowServerFailWithoutTheSecret) {
  // The first server answers with status 500; the second delays its answer by 10 s, far past the
  // 700 ms deadline used below.
  LocalHttpServer refusing(milliseconds(0), 500);
  LocalHttpServer slow(milliseconds(10000));
  ASSERT_TRUE(refusing.Start() && slow.Start()) << "no local socket";
  const Alert alert = MessageBoxAlert("x", "");
  struct Case {
    std::string url;
    const char* error_part;
  };
  const Case cases[] = {
      {refusing.Url("/SECRET"), "HTTP 500"},
      {"http://127.0.0.1:" + std::to_string(DeadLocalPort()) + "/SECRET", ""},
      {slow.Url("/SECRET"), ""},
  };
  for (const Case& c : cases) {
    WebhookChannel channel({c.url, "", "trevik", milliseconds(2000)});
    std::string error;
    const auto started = AlertClock::now();
    // The 700 ms deadline is shorter than the channel's own 2000 ms setting, so the elapsed-time
    // check shows the deadline limits the attempt; 200 ms is the allowed margin.
    EXPECT_FALSE(channel.Deliver(alert, In(milliseconds(700)), error));
    const auto took = std::chrono::duration_cast<milliseconds>(AlertClock::now() - started);
    EXPECT_LT(took.count(), 700 + 200) << c.url;
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
  }
}

TEST(DesktopChannelTest, NotificationsReachTheServiceOnTheSessionBus) {
  SessionBus bus;
  std::string why;
  // Environments that cannot start a private bus skip the test instead of failing it.
  if (!bus.Start(why)) {
    GTEST_SKIP() << "no session bus: " << why;
  }
  NotificationStandIn service;
  if (!service.Start(bus.address(), why)) {
    GTEST_SKIP() << "no notification stand-in: " << why;
  }
  DesktopChannel channel({bus.address(), "trevik-headless"});
  std::string error;
  const FillReport fill{true, 2, 1, 1, "12000.00", 0.0, "NQZ20", "20201201092000"};
  ASSERT_TRUE(channel.Deliver(FillAlert(fill), In(milliseconds(3000)), error)) << error;
  // The byte 0xff is not valid UTF-8; the notification body below expects it replaced by a
  // question mark.
  ASSERT_TRUE(channel.Deliver(MessageBoxAlert("bad \xff text", ""), In(milliseconds(3000)), error))
      << error;
  const auto notes = service.notifications();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].app_name, "trevik-headless");
  EXPECT_EQ(notes[0].summary, "trevik-headless: 진입체결");
  EXPECT_EQ(notes[0].body, FillAlert(fill).text);
  EXPECT_EQ(notes[1].body, "bad ? text");
}

TEST(DesktopChannelTest, WithoutABusNothingIsDeliveredAndTheReasonIsGiven) {
  // The address points to a path that does not exist, so the connection must fail and the error
  // must name the session bus.
  DesktopChannel channel({"unix:path=/nonexistent/trevik-test-bus", "trevik"});
  std::string error;
  EXPECT_FALSE(channel.Deliver(MessageBoxAlert("x", ""), In(milliseconds(500)), error));
  EXPECT_NE(error.find("session bus"), std::string::npos) << error;
}

// The alert center hands each kind that is switched on to every channel, in order, and the
// program's end comes last.
TEST(AlertCenterTest, KindsSwitchedOffAreNotSentAndTheEndComesLast) {
  LocalHttpServer server;
  ASSERT_TRUE(server.Start()) << "no local socket";
  AlertCenter::Setup setup;
  setup.settings.webhook_url = server.Url("/hook");
  std::string unknown;
  // Only these three kinds are switched on, so the set-closed, day-limit, connection and
  // startup-stopped calls below send nothing.
  setup.settings.events = ParseAlertEvents("fill message_box program_ended", unknown);
  setup.program = "trevik";
  AlertCenter center(std::move(setup));
  // A fixed clock makes the message box request carry a known time.
  center.SetClock([] { return std::string("20201201120000"); });
  ASSERT_TRUE(center.active());
  center.OnFill({true, 2, 1, 1, "12000.00", 0.0, "NQZ20", "20201201092000"});
  center.OnSetClosed({1, 2, 1, "12000.00", "12010.00", 200.0, 4.98, 0, 1, "NQZ20", ""});
  center.OnDayLimit(7, "일 목표수익 달성");
  center.OnConnection(false, "미접속상태입니다");
  center.OnStartupStopped("x");
  QuietDisplay window;
  // AlertingDisplay shows the message in the wrapped window and also passes it to the center, as
  // the window's count of 1 confirms.
  AlertingDisplay display(window, center);
  display.ShowMessage("상자");  // shown and sent
  EXPECT_EQ(window.messages, 1);
  // Finish sends the end alert last; the message box after it must not add a fourth request.
  center.Finish(milliseconds(3000));
  center.OnMessageBox("after the end");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].body.find("\"event\":\"entry_filled\""), std::string::npos);
  EXPECT_NE(requests[1].body.find("\"event\":\"message_box\""), std::string::npos);
  EXPECT_NE(requests[1].body.find("\"time\":\"20201201120000\""), std::string::npos);
  EXPECT_NE(requests[2].body.find("\"event\":\"program_ended\""), std::string::npos);
  EXPECT_EQ(center.counts().delivered, 3u);
}

}  // namespace
}  // namespace trevik
