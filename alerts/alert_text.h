#pragma once

#include <string>
#include <string_view>

#include "alerts/alert.h"
#include "engine/ports.h"

namespace trevik {

// The alerts of the engine's events, texts and JSON: pure formatting, no I/O.
Alert FillAlert(const FillReport& fill);
Alert SetClosedAlert(const SetClosedReport& closed);
Alert DayLimitAlert(std::int32_t state, std::string_view text, std::string_view clock);
Alert MessageBoxAlert(std::string_view text, std::string_view clock);
Alert ConnectionAlert(bool connected, std::string_view text, std::string_view clock);
Alert StartupStoppedAlert(std::string_view text, std::string_view clock);
Alert ProgramEndedAlert(std::string_view program, std::string_view clock);

// `text` as a JSON string, quotes included; control characters escaped, invalid UTF-8 bytes
// replaced.
std::string JsonString(std::string_view text);

// The webhook's JSON body: {"event", "program", "time", "text", then the alert's fields}.
std::string WebhookJson(const Alert& alert, std::string_view program);
// The chat form: {"chat_id": ..., "text": ...}; the text names the program.
std::string ChatJson(const Alert& alert, std::string_view program, std::string_view chat_id);

}  // namespace trevik
