/*
 * Headless-program tests, built only when TREVIK_HEADLESS_PROGRAM is defined, that check where and
 * how the program sends its alerts. The fixture clears every alert-related environment variable in
 * SetUp and drops those guards in TearDown. KnownTrade writes a fixed tick and action file pair
 * and returns the options that replay it. Each test runs the program with RunAt in its own home,
 * then checks the exit code, stdout, stderr and the Log files against what a local HTTP server or
 * a session-bus notification service received. JsonField, EventsOfTheRunLog and EventsOfTheWebhook
 * reduce the run log and the webhook bodies to equal-form lists like "entry 12000.00", "exit
 * 12010.00", "close", so the two can be compared directly.
 */
#ifdef TREVIK_HEADLESS_PROGRAM

// The alerts of the headless program as a user sets them up: a replay's fills and closes
// reach a webhook on 127.0.0.1 in the order of the run log, the chat form goes to the address
// of trevik.conf, the address's token never shows in the output or the run log, a dead
// endpoint changes nothing in the run, and a session bus's notification service gets the
// desktop notifications.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "headless/program_fixture.h"
#include "headless/program_runner.h"
#include "headless/tick_texts.h"
#include "support/environment_guard.h"
#include "support/local_http_server.h"
#include "support/session_bus.h"

namespace trevik {
namespace {

using std::chrono::milliseconds;
using testing_support::CountLines;
using testing_support::DeadLocalPort;
using testing_support::EnvironmentGuard;
using testing_support::LocalHttpServer;
using testing_support::ProgramRun;
using testing_support::ReadWholeFile;
using testing_support::StepTickText;
using testing_support::SwingingTickText;
using testing_support::WriteWholeFile;

// A printf format taking the actions path and then the ticks path. Both order types are set to 0,
// as in the fault tests' market-order cases. The trailing blank lets callers append more options.
constexpr char kKnownTrade[] =
    "--set in_order_type=0 --set in_order_type2=0 --actions '%s' --ticks '%s' ";
// Each variable that could add, redirect or filter alerts, the session bus address included, so
// the tester's own environment cannot change what a run sends.
constexpr const char* kAlertVariables[] = {"TREVIK_ALERT_WEBHOOK_URL",
                                           "TREVIK_ALERT_TELEGRAM_CHAT_ID", "TREVIK_ALERT_DESKTOP",
                                           "TREVIK_ALERT_EVENTS", "DBUS_SESSION_BUS_ADDRESS"};

class HeadlessAlertsTest : public testing_support::HeadlessProgramFixture {
 protected:
  void SetUp() override {
    HeadlessProgramFixture::SetUp();
    // The tester's own alert settings and session bus stay out of the program.
    for (const char* name : kAlertVariables) {
      // One guard per variable, given no value. The guards stay alive in environment_ until
      // TearDown clears them, before the base fixture's teardown.
      environment_.push_back(std::make_unique<EnvironmentGuard>(name, std::nullopt));
    }
  }
  void TearDown() override {
    environment_.clear();
    HeadlessProgramFixture::TearDown();
  }

  // The operator buys at 09:20 and liquidates at 09:40 on a step from 12,000 to 12,010.
  std::string KnownTrade() const {
    const auto ticks = Write("ticks.csv", StepTickText());
    const auto actions = Write("actions.txt", "20201201092000,buy\n20201201094000,liquidate\n");
    char text[1024];
    std::snprintf(text, sizeof text, kKnownTrade, actions.c_str(), ticks.c_str());
    return text;
  }
  // Joins every regular file under home/Log at any depth. The error_code overload turns a missing
  // Log directory into an empty result instead of an exception.
  std::string RunLogFiles(const std::filesystem::path& home) const {
    std::string text;
    std::error_code code;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "Log", code)) {
      if (entry.is_regular_file()) {
        text += ReadWholeFile(entry.path());
      }
    }
    return text;
  }

  std::vector<std::unique_ptr<EnvironmentGuard>> environment_;
};

// The value of "key":"text" or "key":number in a flat JSON text; empty when absent.
std::string JsonField(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\":";
  const std::size_t at = json.find(marker);
  if (at == std::string::npos) {
    return "";
  }
  std::size_t start = at + marker.size();
  if (json[start] == '"') {
    return json.substr(start + 1, json.find('"', start + 1) - start - 1);
  }
  return json.substr(start, json.find_first_of(",}", start) - start);
}

// The fill and close events the run log shows, in order, with their prices: "entry 12000.00",
// "exit 12010.00", "close".
std::vector<std::string> EventsOfTheRunLog(const std::string& output) {
  std::vector<std::string> events;
  const std::regex entry("^포지션 진입체결: 진입가:([0-9.]+),.*");
  const std::regex exit("^포지션 청산체결: 청산가:([0-9.]+) .*");
  const std::regex closed("^[0-9]+ 차 포지션 청산체결:.*");
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) {
      end = output.size();
    }
    const std::string line = output.substr(start, end - start);
    std::smatch match;
    if (std::regex_match(line, match, entry)) {
      events.push_back("entry " + match[1].str());
    } else if (std::regex_match(line, match, exit)) {
      events.push_back("exit " + match[1].str());
    } else if (std::regex_match(line, closed)) {
      events.push_back("close");
    }
    start = end + 1;
  }
  return events;
}

// Maps the webhook event names onto the run log's forms and skips other events. `last` still takes
// every request's event, so it ends as the final request's event of any kind.
std::vector<std::string> EventsOfTheWebhook(const LocalHttpServer& server, std::string& last) {
  std::vector<std::string> events;
  for (const auto& request : server.requests()) {
    const std::string event = JsonField(request.body, "event");
    if (event == "entry_filled") {
      events.push_back("entry " + JsonField(request.body, "price"));
    } else if (event == "exit_filled") {
      events.push_back("exit " + JsonField(request.body, "price"));
    } else if (event == "set_closed") {
      events.push_back("close");
    }
    last = event;
  }
  return events;
}

// The day loss limit is raised so the swinging replay keeps trading; at least two set closes are
// required. The webhook list must equal the run-log list item for item, and the final request must
// be program_ended. Every request must go to /hook and name the program, and stderr must report
// none undelivered or dropped.
TEST_F(HeadlessAlertsTest, AReplaysFillsAndClosesReachTheWebhookInTheOrderOfTheRunLog) {
  LocalHttpServer server;
  ASSERT_TRUE(server.Start()) << "no local socket";
  const auto ticks = Write("swing.csv", SwingingTickText(3));
  const ProgramRun run =
      RunAt(home_, "--ticks '" + ticks.string() +
                       "' --start-trading --set day_loss_limit=2000000 --alert-webhook '" +
                       server.Url("/hook") + "'");
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  const std::vector<std::string> logged = EventsOfTheRunLog(run.output);
  ASSERT_GE(CountLines(run.output, "차 포지션 청산체결"), 2) << "the replay should trade";
  std::string last;
  const std::vector<std::string> sent = EventsOfTheWebhook(server, last);
  EXPECT_EQ(sent, logged);
  EXPECT_EQ(last, "program_ended");
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.path, "/hook");
    EXPECT_EQ(JsonField(request.body, "program"), "trevik-headless");
  }
  EXPECT_NE(run.errors.find(" delivered, 0 not delivered, 0 dropped"), std::string::npos)
      << run.errors;
}

// The conf restricts events to set_closed and program_ended, so exactly two requests are expected.
// The file is made readable only by its owner before the run. The token is checked in full and by
// its digits alone, in stdout, stderr and every Log file. stderr may only show the address with
// its path elided.
TEST_F(HeadlessAlertsTest, TheChatFormGoesToTheAddressOfTrevikConfWhoseTokenNeverShows) {
  LocalHttpServer server;
  ASSERT_TRUE(server.Start()) << "no local socket";
  std::filesystem::create_directories(home_);
  const std::string token = "bot4242:TOKENabcdef";
  const std::filesystem::path conf = home_ / "trevik.conf";
  WriteWholeFile(conf, "alert_webhook_url = " + server.Url("/" + token + "/sendMessage") +
                           "\nalert_telegram_chat_id = -1001\n"
                           "alert_events = set_closed, program_ended\n");
  ASSERT_EQ(::chmod(conf.c_str(), 0600), 0);
  const ProgramRun run = RunAt(home_, KnownTrade());
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.path, "/" + token + "/sendMessage");
    EXPECT_EQ(request.body.rfind("{\"chat_id\":\"-1001\",\"text\":\"[trevik-headless] ", 0), 0u)
        << request.body;
  }
  EXPECT_NE(requests[0].body.find("1차 세트 청산: 매수 1계약 12000.00 → 12009.75, 손익 195.00$"),
            std::string::npos)
      << requests[0].body;
  EXPECT_NE(requests[1].body.find("trevik-headless 종료"), std::string::npos);
  // Said where it goes, but never with the token.
  EXPECT_NE(run.errors.find("webhook http://127.0.0.1:" + std::to_string(server.port()) +
                            "/… (chat form)"),
            std::string::npos)
      << run.errors;
  for (const std::string& seen : {run.output, run.errors, RunLogFiles(home_)}) {
    EXPECT_EQ(seen.find("TOKENabcdef"), std::string::npos);
    EXPECT_EQ(seen.find("4242"), std::string::npos);
  }
}

// Runs the same trade without alerts and with a webhook on a port from DeadLocalPort. Everything
// before "--- 요약" must be identical. stderr must count four undelivered alerts, and the alerted
// run must finish within 20 s.
TEST_F(HeadlessAlertsTest, ADeadEndpointChangesNothingInTheRunAndNeverShowsItsToken) {
  const std::string trade = KnownTrade();
  const ProgramRun quiet = RunAt(root_ / "quiet", trade);
  const std::string dead =
      "http://127.0.0.1:" + std::to_string(DeadLocalPort()) + "/hook/TOKENdead";
  const auto started = std::chrono::steady_clock::now();
  const ProgramRun alerted = RunAt(home_, trade + "--alert-webhook '" + dead + "'");
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(quiet.exit_code, 0) << quiet.errors;
  ASSERT_EQ(alerted.exit_code, 0) << alerted.errors;
  // The same run, apart from the wall-clock figure of the summary.
  const auto without_wall = [](const std::string& output) {
    return output.substr(0, output.find("--- 요약"));
  };
  EXPECT_EQ(without_wall(alerted.output), without_wall(quiet.output));
  EXPECT_NE(alerted.errors.find("not delivered (Couldn't connect to server)"), std::string::npos)
      << alerted.errors;
  EXPECT_NE(alerted.errors.find("0 delivered, 4 not delivered"), std::string::npos)
      << alerted.errors;
  EXPECT_LT(std::chrono::duration_cast<milliseconds>(took).count(), 20000);
  for (const std::string& seen : {alerted.output, alerted.errors, RunLogFiles(home_)}) {
    EXPECT_EQ(seen.find("TOKENdead"), std::string::npos);
  }
}

// Exit code 2, and home_ is never created, so the refusal comes before anything is written. The
// error names the option but not the address or its token.
TEST_F(HeadlessAlertsTest, AWebhookThatIsNoHttpAddressIsRefusedWithoutRepeatingIt) {
  const ProgramRun run = RunAt(home_, "--alert-webhook 'ftp://host/TOKENftp'");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.errors.find("--alert-webhook needs an http:// or https:// address"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("TOKENftp"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(home_));
}

// Skips, rather than fails, when no session bus or notification service can be started. The
// variables are set after the fixture cleared them, so only these reach the program. The chosen
// events yield four notifications in order: entry fill, exit fill, set close and program end. The
// test waits up to 2000 ms for them.
TEST_F(HeadlessAlertsTest, TheDesktopNotificationsReachTheNotificationServiceOfTheSessionBus) {
  testing_support::SessionBus bus;
  std::string why;
  if (!bus.Start(why)) {
    GTEST_SKIP() << "no session bus: " << why;
  }
  testing_support::NotificationStandIn service;
  if (!service.Start(bus.address(), why)) {
    GTEST_SKIP() << "no notification stand-in: " << why;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  ::setenv("TREVIK_ALERT_DESKTOP", "1", 1);
  ::setenv("TREVIK_ALERT_EVENTS", "fill set_closed program_ended", 1);
  const ProgramRun run = RunAt(home_, KnownTrade());
  ASSERT_EQ(run.exit_code, 0) << run.errors;
  ASSERT_TRUE(service.WaitFor(4, milliseconds(2000))) << run.errors;
  const auto notes = service.notifications();
  ASSERT_EQ(notes.size(), 4u);
  const char* summaries[] = {"trevik-headless: 진입체결", "trevik-headless: 청산체결",
                             "trevik-headless: 세트 청산", "trevik-headless: 프로그램 종료"};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].app_name, "trevik-headless");
    EXPECT_EQ(notes[i].summary, summaries[i]);
  }
  // The entry body is checked whole. The exit body is checked only for the sell of 1 contract at
  // 12009.75.
  EXPECT_EQ(notes[0].body, "[NQZ20] 1차 진입체결: 매수 1계약 12000.00, 세트손익 0.00$");
  EXPECT_NE(notes[1].body.find("매도 1계약 12009.75"), std::string::npos) << notes[1].body;
}

}  // namespace
}  // namespace trevik

#endif  // TREVIK_HEADLESS_PROGRAM
