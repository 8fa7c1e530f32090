/*
 * Shared helpers for the simulated brokerage tests: conversions between UTF-8 and CP949, a sink
 * that records every event, and a fixture that gives each test its own home folder. RecordingSink
 * registers itself with the SimBrokerage it is built with. Inside each event it reads back the
 * rows, real-time fields or order fields that event refers to, since those reads are made while
 * the event is raised. SimTest opens the simulator from its options, and its static helpers drive
 * it, Connect first and then Request, Order or Cancel. Recorded events appear in the sink only
 * after DeliverEvents, which Connect and Request call themselves.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "base/text_encoding.h"
#include "broker/control/broker_control.h"
#include "sim/sim_brokerage.h"

namespace trevik {

// A failed conversion is reported as a non-fatal test failure, so the test goes on and whatever
// the conversion left in text is still returned.
inline std::string ToCp949(std::string_view utf8) {
  std::string text;
  EXPECT_TRUE(Utf8ToCp949(utf8, text)) << utf8;
  return text;
}

inline std::string ToUtf8(std::string_view cp949) {
  std::string text;
  EXPECT_TRUE(Cp949ToUtf8(cp949, text));
  return text;
}

// One event as the sink saw it; texts converted to UTF-8. For order events `fields` holds
// every listed field read back with GetOrderField during the event.
struct SeenEvent {
  std::string name;  // "connect", "data", "real", "order", "message", "server"
  // The connection status for connect events, the answer's row count for data events, 1 for order
  // events of kind "1" and 0 for all other events.
  std::int32_t number = 0;
  std::vector<std::string> texts;
  std::map<std::int32_t, std::string> fields;
};

// Records the events of the simulated brokerage and reads what each event points at while
// it is raised, as the link would.
class RecordingSink final : public BrokerControlEvents {
 public:
  // The sink registers itself here, so it must be built after sim and must outlive every delivery
  // sim makes.
  explicit RecordingSink(SimBrokerage& sim) : sim_(sim) { sim.SetEventSink(this); }

  void OnConnectStatus(std::string_view key, std::int32_t status) override {
    events.push_back({"connect", status, {std::string(key)}, {}});
  }
  void OnTrData(std::string_view t1, std::string_view screen, std::string_view name,
                std::string_view t4, std::string_view t5, std::string_view key,
                std::string_view t7) override {
    // The number is the answer's row count, read with t1, t4 and name in the same order that
    // Output later passes them to GetOutput.
    events.push_back({"data",
                      sim_.GetRowCount(t1, t4, name),
                      {std::string(t1), std::string(screen), std::string(name), std::string(t4),
                       std::string(t5), std::string(key), std::string(t7)},
                      {}});
  }
  void OnRealData(std::string_view t1, std::string_view code, std::string_view feed,
                  std::string_view) override {
    // Only the feed is converted to UTF-8, and fields 22, 20 and 10 are read while the event is
    // being raised, as the link would read them.
    SeenEvent e{"real", 0, {std::string(t1), std::string(code), ToUtf8(feed)}, {}};
    for (const std::int32_t field : {22, 20, 10}) {
      e.fields[field] = sim_.GetRealField(t1, feed, field);
    }
    events.push_back(std::move(e));
  }
  void OnOrderEvent(std::string_view t1, std::string_view kind, std::int32_t,
                    std::string_view list) override {
    SeenEvent e{
        "order", kind == "1" ? 1 : 0, {std::string(t1), std::string(kind), std::string(list)}, {}};
    // The list is read as numbers each followed by ';', so "913;930;" yields fields 913 and 930.
    // Text after the last ';' is ignored, and a piece that is not a number makes std::stoi throw.
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t semicolon = rest.find(';');
      if (semicolon == std::string_view::npos) {
        break;
      }
      const std::int32_t field = std::stoi(std::string(rest.substr(0, semicolon)));
      e.fields[field] = sim_.GetOrderField(t1, field);
      rest.remove_prefix(semicolon + 1);
    }
    events.push_back(std::move(e));
  }
  void OnTrMessage(std::string_view t1, std::string_view screen, std::string_view, std::string_view,
                   std::string_view message) override {
    events.push_back({"message", 0, {std::string(t1), std::string(screen), ToUtf8(message)}, {}});
  }
  void OnServerMessage(std::string_view t1, std::string_view type,
                       std::string_view message) override {
    events.push_back({"server", 0, {std::string(t1), ToUtf8(type), ToUtf8(message)}, {}});
  }

  // Order events only, in order: "0:<status>" for order reports, "1:<930>" for balance reports.
  std::vector<std::string> OrderTrail() const {
    std::vector<std::string> trail;
    for (const SeenEvent& e : events) {
      if (e.name == "order") {
        // at() throws if the event's list did not name 913 or 930, so a report without its field
        // fails the test instead of adding an empty entry.
        trail.push_back(e.number == 0 ? "0:" + e.fields.at(913) : "1:" + e.fields.at(930));
      }
    }
    return trail;
  }
  std::size_t Count(std::string_view name) const {
    std::size_t n = 0;
    for (const SeenEvent& e : events) {
      n += e.name == name ? 1U : 0U;
    }
    return n;
  }

  std::vector<SeenEvent> events;

 private:
  SimBrokerage& sim_;
};

// A home folder of its own for each test.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, which keeps concurrent runs and
    // different tests apart. It is removed first so leftovers from an earlier run with the same
    // name do not leak in.
    home_ = std::filesystem::temp_directory_path() /
            ("trevik_sim_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(home_);
    options_.home = home_;
    options_.history_days = 3;
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  std::unique_ptr<SimBrokerage> OpenSim() {
    std::string error;
    std::unique_ptr<SimBrokerage> sim = SimBrokerage::Open(options_, error);
    // A failed open is only a non-fatal failure, so callers get nullptr back and must check it
    // before use.
    EXPECT_TRUE(sim) << error;
    return sim;
  }

  // Logs in and registers the demo account; the connection events are cleared.
  static void Connect(SimBrokerage& sim, RecordingSink& sink) {
    sim.LogIn("user", "pw", "cert", 1);
    sim.RegisterAccount(kSimConnectionKey, kSimDemoAccount, kSimDemoPassword);
    sim.DeliverEvents();
    // Clearing here leaves only the events caused by the test's own later calls.
    sink.events.clear();
  }

  // Sends a request with its inputs (UTF-8 names and values) and returns its answer event.
  static SeenEvent Request(SimBrokerage& sim, RecordingSink& sink, std::string_view tr,
                           std::string_view screen,
                           const std::vector<std::pair<std::string, std::string>>& inputs,
                           std::string_view key = "", std::string_view name = "0") {
    // Names and values are converted to CP949 before SetInput, so tests can write them in UTF-8.
    for (const auto& [field, value] : inputs) {
      sim.SetInput(kSimConnectionKey, ToCp949(field), ToCp949(value));
    }
    sink.events.clear();
    sim.RequestTr(kSimConnectionKey, name, tr, key, screen);
    sim.DeliverEvents();
    // Only the first data event is returned; messages and other events raised with it stay in
    // sink.events for the test to inspect.
    for (const SeenEvent& e : sink.events) {
      if (e.name == "data") {
        return e;
      }
    }
    // Without an answer the test fails but continues with an empty SeenEvent, whose texts are
    // empty, so Output must not be called with it.
    ADD_FAILURE() << "no answer to " << tr;
    return SeenEvent{};
  }

  static std::string Output(SimBrokerage& sim, const SeenEvent& answer, std::int32_t row,
                            std::string_view field) {
    // texts[0], texts[3] and texts[2] are the t1, t4 and name that OnTrData recorded, in the order
    // RecordingSink also uses for GetRowCount.
    return sim.GetOutput(answer.texts[0], answer.texts[3], answer.texts[2], row, ToCp949(field));
  }

  static void Order(SimBrokerage& sim, std::int32_t side, std::string_view code,
                    std::int32_t quantity, std::string_view price = "0.000000",
                    std::string_view type = "1") {
    // Order and Cancel differ in the third argument, "14" against "17". Cancel also passes
    // quantity 0 and puts the order number in the slot Order leaves empty.
    sim.PlaceOrder(kSimConnectionKey, "0", "14", kSimDemoAccount, side, code, quantity, price, "",
                   type, "", kSimDemoAccount);
  }

  static void Cancel(SimBrokerage& sim, std::int32_t kind, std::string_view code,
                     std::string_view number) {
    sim.PlaceOrder(kSimConnectionKey, "0", "17", kSimDemoAccount, kind, code, 0, "", "", "", number,
                   kSimDemoAccount);
  }

  std::filesystem::path home_;
  SimOptions options_;
};

}  // namespace trevik
