#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wire/frame.h"

namespace trevik::wire {

// The first frame of a connection names the protocol and its version; a server that speaks
// another version refuses the connection with a reason.
inline constexpr char kMagic[] = "trevik-brokerage";
inline constexpr std::int32_t kProtocolVersion = 1;

struct Hello {
  std::int32_t version = kProtocolVersion;
  std::string account;  // the account the connection trades
  std::string token;    // the server's token (TCP only); never logged
};

Frame HelloFrame(const Hello& hello);
bool ReadHello(const Frame& frame, Hello& hello, std::string& error);

Frame WelcomeFrame(std::string_view market_clock);
// The server's clock (YYYYMMDDHHMMSS) from a welcome.
bool ReadWelcome(const Frame& frame, std::string& market_clock, std::string& error);

Frame RefusedFrame(std::string_view reason);
Frame ClockFrame(std::string_view market_clock);
// A clock text from a clock frame: 14 digits.
bool ReadClock(const Frame& frame, std::string& market_clock, std::string& error);

// The control's calls, by their name in the frame's first field. The log-in call carries the
// log-in and certificate passwords, the registration call the account's password; no other
// frame carries a password.
enum class CallKind {
  kLogIn,            // user, password, certificate password, server
  kRegisterAccount,  // key, account, password
  kSetInput,         // key, field name, value
  kRequestTr,        // key, request name, TR code, continuation key, screen
  kPlaceOrder,       // key, request, screen, account, kind, item, quantity, price, stop
                     // price, price type, cancelled order number, account again
  kReleaseScreen,    // key, screen
};

struct Call {
  CallKind kind = CallKind::kLogIn;
  std::vector<std::string> args;  // without the name
  std::string_view name() const;
  // The integer argument at `index` (server, kind, quantity); checked by ReadCall.
  std::int32_t Number(std::size_t index) const;
};

Frame CallFrame(CallKind kind, std::vector<std::string> args);
// A call with its name known, the right number of arguments and numbers where numbers go.
bool ReadCall(Frame frame, Call& call, std::string& error);

// The control's events with what the program reads during them: the rows of an answer, the
// fields of a live record or an order notice.
enum class EventKind { kConnect, kTrData, kReal, kOrder, kTrMessage, kServerMessage };

using AnswerRow = std::vector<std::pair<std::string, std::string>>;
using NumberedFields = std::vector<std::pair<std::int32_t, std::string>>;

struct ControlEvent {
  EventKind kind = EventKind::kConnect;
  // The event's texts in the order of its handler (up to seven); a status code, and the
  // ignored number of an order event, in `number`.
  std::vector<std::string> texts;
  std::int32_t number = 0;
  std::vector<AnswerRow> rows;  // an answer's rows
  NumberedFields fields;        // a live record's or an order notice's fields

  bool operator==(const ControlEvent&) const = default;
};

// Texts each kind of event has.
std::size_t EventTextCount(EventKind kind);

// False when the event does not fit in a frame (an answer over the size limit).
bool EventFrame(const ControlEvent& event, Frame& frame);
bool ReadEvent(const Frame& frame, ControlEvent& event, std::string& error);

// A whole decimal number, nothing else; false when the text is not one or does not fit.
bool ReadWhole(std::string_view text, std::int32_t& value);

}  // namespace trevik::wire
