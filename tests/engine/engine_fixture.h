/*
 * Test doubles for the engine's display and request ports. RecordingDisplay stores each display
 * call as a "Name(value)" string and keeps run-log lines, messages, the trading state and a
 * scripted answer to the adoption offer. RecordingRequests keeps each posted request or real-time
 * stop in order. Tests compare that list with values built by Request and StopReal, and TakeAll
 * empties it, so each step checks only the requests it caused.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/item_master.h"
#include "engine/simulated_loop.h"
#include "engine/trading_engine.h"
#include "time_zone_guard.h"

namespace trevik {

// The main window as the engine sees it: remembers every call.
class RecordingDisplay final : public DisplayPort {
 public:
  // Run-log lines go to log whole and are not added to calls.
  void WriteRunLog(std::string_view text) override { log.emplace_back(text); }
  void RefreshStatusRow(int slot) override { Call("RefreshStatusRow", slot); }
  // The code is also kept in state, so GetTradingState returns the last value set.
  void SetTradingState(std::int32_t code) override {
    state = code;
    Call("SetTradingState", code);
  }
  std::int32_t GetTradingState() const override { return state; }
  void EnableTradingButtons(bool on) override { Call("EnableTradingButtons", on ? 1 : 0); }
  // The refused start-up's box: shown as a message, answered with `adopt_on_offer`.
  bool OfferBrokerageAdoption(std::string_view text) override {
    // The text goes through ShowMessage, so it lands in messages and can trigger on_message.
    ShowMessage(text);
    ++adoption_offers;
    return adopt_on_offer;
  }
  // The answer each adoption offer returns; a test sets it before a start-up that is refused.
  bool adopt_on_offer = false;
  int adoption_offers = 0;
  void ShowMessage(std::string_view text) override {
    messages.emplace_back(text);
    if (on_message) {
      // One shot: the callback may show another box, which must not run it again.
      const std::function<void()> callback = std::move(on_message);
      // The member is cleared before the call, so the callback can set a new on_message for a
      // later box.
      on_message = nullptr;
      callback();
    }
  }
  void PlaySoundCode(int code) override { Call("PlaySoundCode", code); }
  void ResetDisplays() override { Call("ResetDisplays", 0); }
  // Clock refreshes are only counted in clock_shown and do not appear in calls.
  void ShowClock() override { ++clock_shown; }
  void ShowAccountNumber() override { Call("ShowAccountNumber", 0); }
  void RefreshAccountPanel(int slot) override { Call("RefreshAccountPanel", slot); }
  void RefreshQuote(int slot) override { Call("RefreshQuote", slot); }
  void RefreshChart(int slot) override { Call("RefreshChart", slot); }
  void RefreshSettingsDisplay() override { Call("RefreshSettingsDisplay", 0); }
  void RefreshEntryExitPanel(int slot) override { Call("RefreshEntryExitPanel", slot); }
  void ClearManualStopLoss() override { Call("ClearManualStopLoss", 0); }
  void PostExitWhenFlat() override { Call("PostExitWhenFlat", 0); }
  void PostDayGoalReached() override { Call("PostDayGoalReached", 0); }
  void StartReserveRestartTimer(std::int32_t milliseconds) override {
    Call("StartReserveRestartTimer", milliseconds);
  }

  // Calls of an operation by name ("RefreshQuote"), or with its value ("RefreshQuote(0)").
  int Count(const std::string& name) const {
    // A name containing '(' must match a recorded call exactly, as in "RefreshChart(0)". A plain
    // name such as "RefreshChart" matches each call starting with "RefreshChart(", whatever its
    // value.
    const bool with_value = name.find('(') != std::string::npos;
    int count = 0;
    for (const std::string& call : calls) {
      // rfind with position 0 is a starts-with test; the added "(" keeps a name from matching a
      // longer name that begins the same way.
      count += with_value ? (call == name ? 1 : 0) : (call.rfind(name + "(", 0) == 0 ? 1 : 0);
    }
    return count;
  }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::vector<std::string> calls;
  std::int32_t state = 0;
  int clock_shown = 0;
  // Runs once, on the next ShowMessage, and is then cleared.
  std::function<void()> on_message;

 private:
  void Call(const char* name, int value) {
    // Booleans are recorded as 1 or 0, and operations without a value as 0.
    calls.push_back(std::string(name) + "(" + std::to_string(value) + ")");
  }
};

// What the engine posted to the request windows, in posting order.
struct PostedRequest {
  std::int32_t window;
  std::uint32_t code;  // kMsgTrRequest or kMsgTrStopReal
  std::int64_t wparam;
  std::int64_t lparam;
  // The defaulted comparison lets EXPECT_EQ compare whole vectors, and the operator<< below prints
  // each side readably on failure.
  bool operator==(const PostedRequest&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PostedRequest& r) {
  return out << "{" << r.window << "," << r.code << "," << r.wparam << "," << r.lparam << "}";
}

class RecordingRequests final : public RequestPort {
 public:
  void PostRequest(std::int32_t window, std::int64_t wparam, std::int64_t lparam) override {
    // Requests carry kMsgTrRequest; stops below carry kMsgTrStopReal with zero parameters,
    // matching what StopReal builds.
    posted.push_back({window, kMsgTrRequest, wparam, lparam});
  }
  void StopRealTime(std::int32_t window) override {
    posted.push_back({window, kMsgTrStopReal, 0, 0});
  }
  // Closing is only counted.
  void Close() override { ++closed; }
  std::vector<PostedRequest> TakeAll() {
    std::vector<PostedRequest> all;
    // The swap returns everything recorded so far and leaves posted empty.
    all.swap(posted);
    return all;
  }

  std::vector<PostedRequest> posted;
  int closed = 0;
};

// Parameters left out default to 0, matching a request posted without them.
inline PostedRequest Request(std::int32_t window, std::int64_t wparam = 0,
                             std::int64_t lparam = 0) {
  return {window, kMsgTrRequest, wparam, lparam};
}

inline PostedRequest StopReal(std::int32_t window) {
  return {window, kMsgTrStopReal, 0, 0};
}

}  // namespace trevik
