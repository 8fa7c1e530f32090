#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevik {

// The kinds of alert, each switched on or off on its own (`alert_events`).
enum class AlertKind : std::uint8_t {
  kFill,            // an entry or an exit filled
  kSetClosed,       // a set closed, with the day's result
  kDayLimit,        // the day goal, the day loss limit or the profit reserve was reached
  kMessageBox,      // a message box was shown
  kConnection,      // the brokerage connection was lost or made again
  kStartupStopped,  // the start-up stopped
  kProgramEnded,    // the program ended
};
inline constexpr std::size_t kAlertKindCount = 7;
using AlertKindSet = std::bitset<kAlertKindCount>;

// The name of a kind in `alert_events` ("fill", "set_closed", "day_limit", "message_box",
// "connection", "startup_stopped", "program_ended").
std::string_view AlertKindName(AlertKind kind);
// False for a name that is no kind.
bool AlertKindOfName(std::string_view name, AlertKind& kind);
inline AlertKindSet AllAlertKinds() {
  return AlertKindSet().set();
}
inline std::size_t AlertKindIndex(AlertKind kind) {
  return static_cast<std::size_t>(kind);
}

// One alert as it is sent: the same for every channel.
struct Alert {
  AlertKind kind = AlertKind::kMessageBox;
  std::string event;   // what happened, the JSON "event" ("entry_filled", "set_closed", ...)
  std::string title;   // a short title (the desktop notification's summary)
  std::string text;    // one line for a person
  std::string clock;   // the engine clock, YYYYMMDDHHMMSS; empty when unknown
  std::string fields;  // further JSON members, rendered ("\"side\":\"buy\",..."); may be empty
};

}  // namespace trevik
