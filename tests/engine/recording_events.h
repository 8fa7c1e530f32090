/*
 * Turns each TradeEventPort callback into one text line appended to `lines`. A test can then
 * compare the sequence of fills, closed sets, day-limit states, startup stops and connection
 * changes as a plain vector of strings. Nothing is filtered or merged, so repeated calls give
 * repeated lines.
 */
#pragma once

// An event port that keeps what the engine and the link tell it, one line per call.

#include <string>
#include <string_view>
#include <vector>

#include "engine/ports.h"

namespace trevik {

class RecordingEvents final : public TradeEventPort {
 public:
  void OnFill(const FillReport& fill) override {
    // For example, an entry with order side 1, quantity 2 and price text "101.25" becomes "entry 1
    // 2 @101.25".
    lines.push_back(std::string(fill.entry ? "entry " : "exit ") + std::to_string(fill.order_side) +
                    " " + std::to_string(fill.quantity) + " @" + std::string(fill.price));
  }
  void OnSetClosed(const SetClosedReport& closed) override {
    lines.push_back("closed " + std::to_string(closed.set_number));
  }
  // The state is written as a number ahead of the text.
  void OnDayLimit(std::int32_t state, std::string_view text) override {
    lines.push_back("limit " + std::to_string(state) + " " + std::string(text));
  }
  void OnStartupStopped(std::string_view text) override {
    lines.push_back("startup stopped " + std::string(text));
  }
  void OnConnection(bool connected, std::string_view text) override {
    lines.push_back(std::string(connected ? "connected " : "lost ") + std::string(text));
  }
  // Public so tests can read it directly; its order is the order of the calls.
  std::vector<std::string> lines;
};

}  // namespace trevik
