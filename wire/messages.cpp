/*
 * Builds and reads the typed messages carried in frames: the client's greeting, the server's
 * welcome or refusal, clock ticks, calls of the control and the control's events. The tables
 * kCallShapes and kEventShapes give each kind its wire name and field count and are indexed by
 * enum value, so their order must follow CallKind and EventKind. Each Read function checks the
 * frame type and field count before touching any field, and reports only its first problem through
 * error. Numbers travel as decimal text and are checked with ReadWhole.
 */
#include "wire/messages.h"

#include <charconv>
#include <utility>

namespace trevik::wire {
namespace {

// args counts the arguments after the call's name; only the first args entries of number are
// looked at, and those set must parse as whole numbers.
struct CallShape {
  CallKind kind;
  std::string_view name;
  std::size_t args;
  std::array<bool, 12> number;  // which arguments are whole numbers
};

// LogIn's fourth argument and PlaceOrder's fifth and seventh are checked as numbers; the calls
// with {} have every flag false and take their arguments as text.
constexpr std::array<CallShape, 6> kCallShapes = {{
    {CallKind::kLogIn, "LogIn", 4, {false, false, false, true}},
    {CallKind::kRegisterAccount, "RegisterAccount", 3, {}},
    {CallKind::kSetInput, "SetInput", 3, {}},
    {CallKind::kRequestTr, "RequestTr", 5, {}},
    {CallKind::kPlaceOrder,
     "PlaceOrder",
     12,
     {false, false, false, false, true, false, true, false, false, false, false, false}},
    {CallKind::kReleaseScreen, "ReleaseScreen", 2, {}},
}};

// texts is how many fixed text fields follow the event's name, before its number.
struct EventShape {
  EventKind kind;
  std::string_view name;
  std::size_t texts;
};

constexpr std::array<EventShape, 6> kEventShapes = {{
    {EventKind::kConnect, "connect", 1},
    {EventKind::kTrData, "data", 7},
    {EventKind::kReal, "real", 4},
    {EventKind::kOrder, "order", 4},
    {EventKind::kTrMessage, "message", 5},
    {EventKind::kServerMessage, "server", 3},
}};

// Indexes by the enum's value, so an entry out of step with the enum would give another kind's
// name and shape.
const CallShape& ShapeOf(CallKind kind) {
  return kCallShapes[static_cast<std::size_t>(kind)];
}

const EventShape& ShapeOf(EventKind kind) {
  return kEventShapes[static_cast<std::size_t>(kind)];
}

// Reads a non-negative count at index at; a missing field, non-numeric text or a negative value
// all fail with the same message.
bool ReadCount(const std::vector<std::string>& fields, std::size_t at, std::size_t& count,
               std::string& error) {
  std::int32_t value = 0;
  if (at >= fields.size() || !ReadWhole(fields[at], value) || value < 0) {
    error = "a count is missing or not a number";
    return false;
  }
  count = static_cast<std::size_t>(value);
  return true;
}

// Returns true when the frame does not fit, having set error, so callers read it as "stop".
bool WrongShape(const Frame& frame, FrameType type, std::size_t fields, std::string_view what,
                std::string& error) {
  if (frame.type != type || frame.fields.size() != fields) {
    error = std::string("not a ") + std::string(what) + " frame";
    return true;
  }
  return false;
}

}  // namespace

// The whole text must be a decimal int32: "-5" is accepted, while " 5", "5x" and "2147483648"
// fail.
bool ReadWhole(std::string_view text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, code] = std::from_chars(text.data(), end, value);
  return !text.empty() && code == std::errc{} && ptr == end;
}

// Field order is magic, version, account, token, the order ReadHello checks.
Frame HelloFrame(const Hello& hello) {
  return Frame{FrameType::kHello,
               {kMagic, std::to_string(hello.version), hello.account, hello.token}};
}

bool ReadHello(const Frame& frame, Hello& hello, std::string& error) {
  if (WrongShape(frame, FrameType::kHello, 4, "greeting", error)) {
    return false;
  }
  if (frame.fields[0] != kMagic) {
    error = "not a trevik brokerage client";
    return false;
  }
  if (!ReadWhole(frame.fields[1], hello.version) || hello.version != kProtocolVersion) {
    // At most 16 characters of the peer's version text go into the message, however long the field
    // is.
    error = "protocol version " + frame.fields[1].substr(0, 16) + " is not served (this is " +
            std::to_string(kProtocolVersion) + ")";
    return false;
  }
  hello.account = frame.fields[2];
  hello.token = frame.fields[3];
  return true;
}

Frame WelcomeFrame(std::string_view market_clock) {
  return Frame{FrameType::kWelcome, {std::to_string(kProtocolVersion), std::string(market_clock)}};
}

bool ReadWelcome(const Frame& frame, std::string& market_clock, std::string& error) {
  // A refusal in place of the welcome hands back its reason as the error.
  if (frame.type == FrameType::kRefused && frame.fields.size() == 1) {
    error = frame.fields[0];
    return false;
  }
  std::int32_t version = 0;
  if (WrongShape(frame, FrameType::kWelcome, 2, "welcome", error)) {
    return false;
  }
  if (!ReadWhole(frame.fields[0], version) || version != kProtocolVersion) {
    error = "the server speaks protocol version " + frame.fields[0].substr(0, 16);
    return false;
  }
  // The clock field is wrapped in a clock frame so the 14-digit check of ReadClock is reused.
  Frame clock{FrameType::kClock, {frame.fields[1]}};
  return ReadClock(clock, market_clock, error);
}

Frame RefusedFrame(std::string_view reason) {
  return Frame{FrameType::kRefused, {std::string(reason)}};
}

Frame ClockFrame(std::string_view market_clock) {
  return Frame{FrameType::kClock, {std::string(market_clock)}};
}

bool ReadClock(const Frame& frame, std::string& market_clock, std::string& error) {
  if (WrongShape(frame, FrameType::kClock, 1, "clock", error)) {
    return false;
  }
  const std::string& text = frame.fields[0];
  // A text that is not exactly 14 characters starts false and stays false; otherwise one character
  // outside '0' to '9' is enough to fail.
  bool digits = text.size() == 14;
  for (const char c : text) {
    digits = digits && c >= '0' && c <= '9';
  }
  if (!digits) {
    error = "the market clock is not 14 digits";
    return false;
  }
  market_clock = text;
  return true;
}

std::string_view Call::name() const {
  return ShapeOf(kind).name;
}

// An index past the end or a non-numeric argument both give 0, so a 0 here cannot be told apart
// from a real 0.
std::int32_t Call::Number(std::size_t index) const {
  std::int32_t value = 0;
  return index < args.size() && ReadWhole(args[index], value) ? value : 0;
}

// The name is the first field and the arguments follow in order; argument count and numeric checks
// are left to ReadCall on the other side.
Frame CallFrame(CallKind kind, std::vector<std::string> args) {
  Frame frame{FrameType::kCall, {}};
  frame.fields.reserve(args.size() + 1);
  frame.fields.emplace_back(ShapeOf(kind).name);
  for (std::string& arg : args) {
    frame.fields.push_back(std::move(arg));
  }
  return frame;
}

// The frame is taken by value so its fields can be moved into call.args instead of copied.
bool ReadCall(Frame frame, Call& call, std::string& error) {
  if (frame.type != FrameType::kCall || frame.fields.empty()) {
    error = "not a call frame";
    return false;
  }
  for (const CallShape& shape : kCallShapes) {
    if (frame.fields[0] != shape.name) {
      continue;
    }
    if (frame.fields.size() != shape.args + 1) {
      error = "the call " + std::string(shape.name) + " takes " + std::to_string(shape.args) +
              " arguments, not " + std::to_string(frame.fields.size() - 1);
      return false;
    }
    // Only the flagged arguments are parsed; their text is kept as it came, and Number parses it
    // again when read.
    for (std::size_t i = 0; i < shape.args; ++i) {
      std::int32_t value = 0;
      if (shape.number[i] && !ReadWhole(frame.fields[i + 1], value)) {
        error = "argument " + std::to_string(i + 1) + " of " + std::string(shape.name) +
                " is not a number";
        return false;
      }
    }
    call.kind = shape.kind;
    call.args.assign(std::make_move_iterator(frame.fields.begin() + 1),
                     std::make_move_iterator(frame.fields.end()));
    return true;
  }
  error = "unknown call";
  return false;
}

std::size_t EventTextCount(EventKind kind) {
  return ShapeOf(kind).texts;
}

// Lays out the name, exactly shape.texts texts (missing ones padded with "", extra ones dropped),
// the number, then a count with its contents: for data, rows each as a pair count and name/value
// pairs; otherwise number/value pairs. The frame is filled even when false is returned.
bool EventFrame(const ControlEvent& event, Frame& frame) {
  const EventShape& shape = ShapeOf(event.kind);
  frame.type = FrameType::kEvent;
  frame.fields.clear();
  frame.fields.emplace_back(shape.name);
  for (std::size_t i = 0; i < shape.texts; ++i) {
    frame.fields.push_back(i < event.texts.size() ? event.texts[i] : std::string());
  }
  frame.fields.push_back(std::to_string(event.number));
  std::size_t size = 0;
  if (event.kind == EventKind::kTrData) {
    frame.fields.push_back(std::to_string(event.rows.size()));
    for (const AnswerRow& row : event.rows) {
      frame.fields.push_back(std::to_string(row.size()));
      for (const auto& [name, value] : row) {
        frame.fields.push_back(name);
        frame.fields.push_back(value);
        // size adds 4 length bytes per field of a pair plus their bytes; the texts, number and
        // counts are not in it.
        size += 8 + name.size() + value.size();
      }
    }
  } else {
    frame.fields.push_back(std::to_string(event.fields.size()));
    for (const auto& [number, value] : event.fields) {
      frame.fields.push_back(std::to_string(number));
      frame.fields.push_back(value);
      size += 8 + value.size();
    }
  }
  return frame.fields.size() <= kMaxFields && size < kMaxFrameBytes;
}

bool ReadEvent(const Frame& frame, ControlEvent& event, std::string& error) {
  if (frame.type != FrameType::kEvent || frame.fields.empty()) {
    error = "not an event frame";
    return false;
  }
  const EventShape* shape = nullptr;
  // The six names differ, so at most one shape matches.
  for (const EventShape& candidate : kEventShapes) {
    if (frame.fields[0] == candidate.name) {
      shape = &candidate;
    }
  }
  if (shape == nullptr) {
    error = "unknown event";
    return false;
  }
  const std::vector<std::string>& f = frame.fields;
  std::size_t at = 1 + shape->texts;
  // Beyond the name and texts, the number and the count fields must both exist.
  if (f.size() < at + 2) {
    error = "the event " + std::string(shape->name) + " is cut short";
    return false;
  }
  // event is reset first, so a failure further on leaves it partly filled.
  event = ControlEvent{};
  event.kind = shape->kind;
  event.texts.assign(f.begin() + 1, f.begin() + static_cast<std::ptrdiff_t>(at));
  if (!ReadWhole(f[at], event.number)) {
    error = "the event's number is not a number";
    return false;
  }
  ++at;
  std::size_t count = 0;
  if (!ReadCount(f, at++, count, error)) {
    return false;
  }
  if (shape->kind == EventKind::kTrData) {
    // Each row takes at least its own pair count field, so a row count the remaining fields cannot
    // hold is refused before anything is reserved.
    if (count > f.size() - at) {
      error = "an answer claims more rows than its frame holds";
      return false;
    }
    event.rows.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
      std::size_t pairs = 0;
      if (!ReadCount(f, at++, pairs, error)) {
        return false;
      }
      // Each pair takes two fields; a data event with 7 texts and one row of two pairs has 1 + 7 +
      // 1 + 1 + 1 + 4 = 15 fields.
      if (pairs > (f.size() - at) / 2) {
        error = "a row claims more fields than its frame holds";
        return false;
      }
      AnswerRow& row = event.rows.emplace_back();
      row.reserve(pairs);
      for (std::size_t p = 0; p < pairs; ++p, at += 2) {
        row.emplace_back(f[at], f[at + 1]);
      }
    }
  } else {
    if (count > (f.size() - at) / 2) {
      error = "an event claims more fields than its frame holds";
      return false;
    }
    event.fields.reserve(count);
    for (std::size_t p = 0; p < count; ++p, at += 2) {
      std::int32_t number = 0;
      if (!ReadWhole(f[at], number)) {
        error = "a field number is not a number";
        return false;
      }
      event.fields.emplace_back(number, f[at + 1]);
    }
  }
  // Any field beyond the counted contents makes the event malformed.
  if (at != f.size()) {
    error = "fields after the event's end";
    return false;
  }
  return true;
}

}  // namespace trevik::wire
