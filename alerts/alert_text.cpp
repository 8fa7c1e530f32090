/*
 * Builds each kind of Alert from an engine report or a text, and renders alerts as JSON for the
 * webhook, either as the full event object or as the two-member chat form. Each alert carries a
 * line for people and, in fields, members already rendered as JSON. Append and Member build those
 * members using JsonString, which escapes the text and keeps only valid UTF-8. Kind names come
 * from one table in enum order, shared by AlertKindName and AlertKindOfName.
 */
#include "alerts/alert_text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace trevik {
namespace {

// Indexed by the AlertKind value, so the order must follow the enum and the size is
// kAlertKindCount.
constexpr std::array<std::string_view, kAlertKindCount> kKindNames = {
    "fill",       "set_closed",      "day_limit",    "message_box",
    "connection", "startup_stopped", "program_ended"};

// Side codes: 2 is buy, 1 sell, anything else none; SideText maps the same codes for the text
// line.
std::string_view SideName(std::int32_t side) {
  return side == 2 ? "buy" : (side == 1 ? "sell" : "none");
}

std::string_view SideText(std::int32_t side) {
  return side == 2 ? "매수" : (side == 1 ? "매도" : "-");
}

// A non-finite value prints as 0.00, so the JSON member stays a number; 12.5 gives "12.50".
std::string Dollars(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", std::isfinite(value) ? value : 0.0);
  return text;
}

// Whole units, rounded by printf: 1234.6 gives "1235".
std::string Won(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.0f", std::isfinite(value) ? value : 0.0);
  return text;
}

// A price text as a JSON number when it is one, else as a string.
std::string JsonPrice(std::string_view price) {
  // Examples: "12.5" and "-3" come out bare; "", "-", ".5", "5." and "1,000" come out quoted.
  bool digit = false;
  for (std::size_t i = 0; i < price.size(); ++i) {
    const char c = price[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (!(c == '.' || (c == '-' && i == 0))) {
      return JsonString(price);
    }
  }
  return digit && price.front() != '.' && price.back() != '.' ? std::string(price)
                                                              : JsonString(price);
}

std::string Member(std::string_view key, const std::string& rendered) {
  std::string text = JsonString(key);
  text += ':';
  text += rendered;
  return text;
}

// Members are joined by commas with none leading, so fields can be spliced into an object after
// another member.
void Append(std::string& fields, std::string_view key, const std::string& rendered) {
  if (!fields.empty()) {
    fields += ',';
  }
  fields += Member(key, rendered);
}

// Length of the valid UTF-8 sequence at `at`, 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  // Leads 0xC0, 0xC1, above 0xF4 and continuation bytes met as a lead all give 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid rather than being read past the
  // end.
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return 0;
    }
  }
  return length;
}

// An alert of a text alone (no fields).
Alert TextAlert(AlertKind kind, const char* event, const char* title, std::string text,
                std::string_view clock) {
  // clock is copied into the alert, so the view passed in need not outlive the call.
  Alert alert;
  alert.kind = kind;
  alert.event = event;
  alert.title = title;
  alert.text = std::move(text);
  alert.clock.assign(clock);
  return alert;
}

}  // namespace

std::string_view AlertKindName(AlertKind kind) {
  return kKindNames[AlertKindIndex(kind)];
}

// Linear search for an exact match, so "Fill" is not a kind.
bool AlertKindOfName(std::string_view name, AlertKind& kind) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) {
      kind = static_cast<AlertKind>(i);
      return true;
    }
  }
  return false;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        out += "\\ufffd";
        ++i;
        continue;
      }
      out.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
  return out;
}

Alert FillAlert(const FillReport& fill) {
  Alert alert;
  alert.kind = AlertKind::kFill;
  // entry picks both the event and the title, and the title then reappears inside the text line.
  alert.event = fill.entry ? "entry_filled" : "exit_filled";
  alert.title = fill.entry ? "진입체결" : "청산체결";
  alert.clock.assign(fill.clock);
  alert.text = "[" + std::string(fill.item_code) + "] " + std::to_string(fill.set_number) + "차 " +
               alert.title + ": " + std::string(SideText(fill.order_side)) + " " +
               std::to_string(fill.quantity) + "계약 " + std::string(fill.price) + ", 세트손익 " +
               Dollars(fill.set_profit) + "$";
  // The order of these calls is the key order in the JSON object.
  std::string& f = alert.fields;
  Append(f, "item", JsonString(fill.item_code));
  Append(f, "set_number", std::to_string(fill.set_number));
  Append(f, "side", JsonString(SideName(fill.order_side)));
  Append(f, "quantity", std::to_string(fill.quantity));
  Append(f, "price", JsonPrice(fill.price));
  Append(f, "set_profit", Dollars(fill.set_profit));
  return alert;
}

Alert SetClosedAlert(const SetClosedReport& closed) {
  Alert alert;
  alert.kind = AlertKind::kSetClosed;
  alert.event = "set_closed";
  alert.title = "세트 청산";
  alert.clock.assign(closed.clock);
  alert.text = "[" + std::string(closed.item_code) + "] " + std::to_string(closed.set_number) +
               "차 세트 청산: " + std::string(SideText(closed.side)) + " " +
               std::to_string(closed.quantity) + "계약 " + std::string(closed.entry_price) + " → " +
               std::string(closed.exit_price) + ", 손익 " + Dollars(closed.profit) + "$, 수수료 " +
               Dollars(closed.fees) + "$, 당일손익 " + Won(closed.day_result_won) + "원 (오늘 " +
               std::to_string(closed.closed_today) + "번째)";
  std::string& f = alert.fields;
  Append(f, "item", JsonString(closed.item_code));
  Append(f, "set_number", std::to_string(closed.set_number));
  Append(f, "side", JsonString(SideName(closed.side)));
  Append(f, "quantity", std::to_string(closed.quantity));
  Append(f, "entry_price", JsonPrice(closed.entry_price));
  Append(f, "exit_price", JsonPrice(closed.exit_price));
  Append(f, "profit", Dollars(closed.profit));
  Append(f, "fees", Dollars(closed.fees));
  Append(f, "day_result_won", Won(closed.day_result_won));
  Append(f, "closed_today", std::to_string(closed.closed_today));
  return alert;
}

Alert DayLimitAlert(std::int32_t state, std::string_view text, std::string_view clock) {
  // state goes in as a bare JSON number under "state".
  Alert alert = TextAlert(AlertKind::kDayLimit, "day_limit", "일 한도", std::string(text), clock);
  Append(alert.fields, "state", std::to_string(state));
  return alert;
}

Alert MessageBoxAlert(std::string_view text, std::string_view clock) {
  return TextAlert(AlertKind::kMessageBox, "message_box", "알림", std::string(text), clock);
}

Alert ConnectionAlert(bool connected, std::string_view text, std::string_view clock) {
  return TextAlert(AlertKind::kConnection, connected ? "connection_regained" : "connection_lost",
                   connected ? "접속 복구" : "접속 끊김", std::string(text), clock);
}

Alert StartupStoppedAlert(std::string_view text, std::string_view clock) {
  return TextAlert(AlertKind::kStartupStopped, "startup_stopped", "초기화 중단",
                   "초기화 중단: " + std::string(text), clock);
}

Alert ProgramEndedAlert(std::string_view program, std::string_view clock) {
  return TextAlert(AlertKind::kProgramEnded, "program_ended", "프로그램 종료",
                   std::string(program) + " 종료", clock);
}

// Example: a set-closed alert with no clock renders as
// {"event":"set_closed","program":…,"time":"","text":…,"item":…}.
std::string WebhookJson(const Alert& alert, std::string_view program) {
  std::string json = "{";
  json += Member("event", JsonString(alert.event));
  json += ',' + Member("program", JsonString(program));
  json += ',' + Member("time", JsonString(alert.clock));
  json += ',' + Member("text", JsonString(alert.text));
  // fields carries no leading comma, so one is added here, and nothing at all when there are no
  // fields.
  if (!alert.fields.empty()) {
    json += ',' + alert.fields;
  }
  json += '}';
  return json;
}

// The chat form leaves out event, time and fields: only the program in brackets before the text
// line goes to chat_id.
std::string ChatJson(const Alert& alert, std::string_view program, std::string_view chat_id) {
  std::string text = "[" + std::string(program) + "] " + alert.text;
  return "{" + Member("chat_id", JsonString(chat_id)) + "," + Member("text", JsonString(text)) +
         "}";
}

}  // namespace trevik
