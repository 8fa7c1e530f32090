/*
 * Turns a text file of timed operator actions into a sorted list and carries each one out on the
 * trading engine. ParseOperatorActions splits the text into lines, checks each line's time and
 * name, and sorts the actions by time. ReadOperatorActions adds the file read and puts the file's
 * name in front of any error. The run loops then walk the sorted list with an index, passing each
 * action that is due to PerformOperatorAction. OperatorActionName turns a kind back into its file
 * name for their notices.
 */
#include "apps/headless/operator_actions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "base/text_lines.h"
#include "base/whole_file.h"
#include "engine/trading_engine.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// The single table behind both parsing and OperatorActionName: a kind without a row here cannot be
// written in a file and is named "?". The list in the unknown-action error must be kept in step
// with it.
constexpr std::array<std::pair<std::string_view, OperatorActionKind>, 9> kNames{{
    {"start", OperatorActionKind::kStart},
    {"pause", OperatorActionKind::kPause},
    {"stop", OperatorActionKind::kStop},
    {"buy", OperatorActionKind::kBuy},
    {"sell", OperatorActionKind::kSell},
    {"cancel", OperatorActionKind::kCancel},
    {"liquidate", OperatorActionKind::kLiquidate},
    {"liquidate-all", OperatorActionKind::kLiquidateAll},
    {"reset", OperatorActionKind::kReset},
}};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  // Stripping '\r' only at the end is what lets files with "\r\n" endings parse.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::string_view OperatorActionName(OperatorActionKind kind) {
  for (const auto& [name, named_kind] : kNames) {
    if (named_kind == kind) {
      return name;
    }
  }
  return "?";
}

bool ParseOperatorActions(std::string_view text, std::vector<OperatorAction>& actions,
                          std::string& error) {
  actions.clear();
  int line_number = 0;
  while (!text.empty()) {
    const std::string_view line = Trim(TakeLine(text));
    // Counted before the blank and "#" lines are skipped, so the number in an error matches the
    // line in the file.
    ++line_number;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const std::string where = "line " + std::to_string(line_number) + ": ";
    // Only the first comma splits the line, so a name that contains a comma is reported as
    // unknown.
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) {
      error = where + "needs YYYYMMDDHHMMSS,ACTION";
      return false;
    }
    OperatorAction action;
    action.line = line_number;
    const std::string_view time = Trim(line.substr(0, comma));
    // The length test rejects shorter or longer digit strings before CivilSecondsOf reads them.
    if (time.size() != 14 || !CivilSecondsOf(time, action.due)) {
      error = where + "'" + std::string(time) + "' is not a time YYYYMMDDHHMMSS";
      return false;
    }
    const std::string_view name = Trim(line.substr(comma + 1));
    const auto found = std::find_if(kNames.begin(), kNames.end(),
                                    [name](const auto& named) { return named.first == name; });
    if (found == kNames.end()) {
      error = where + "unknown action '" + std::string(name) +
              "' (start, pause, stop, buy, sell, cancel, liquidate, liquidate-all, reset)";
      return false;
    }
    action.kind = found->second;
    actions.push_back(action);
  }
  // Stable, so actions with the same time keep their file order; the run loops depend on the list
  // being sorted by due time.
  std::stable_sort(actions.begin(), actions.end(),
                   [](const OperatorAction& a, const OperatorAction& b) { return a.due < b.due; });
  return true;
}

bool ReadOperatorActions(const std::filesystem::path& file, std::vector<OperatorAction>& actions,
                         std::string& error) {
  std::string text;
  if (!ReadWholeFile(file, text)) {
    error = "cannot read the action file " + file.string();
    return false;
  }
  if (!ParseOperatorActions(text, actions, error)) {
    // The error then reads as the path, a comma, then "line N: ...".
    error = file.string() + ", " + error;
    return false;
  }
  return true;
}

void PerformOperatorAction(TradingEngine& engine, OperatorActionKind kind) {
  switch (kind) {
    case OperatorActionKind::kStart:
      engine.Start();
      break;
    case OperatorActionKind::kPause:
      engine.Pause();
      break;
    case OperatorActionKind::kStop:
      engine.Stop();
      break;
    case OperatorActionKind::kBuy:
      engine.UserEntry(kSideBuy);
      break;
    case OperatorActionKind::kSell:
      engine.UserEntry(kSideSell);
      break;
    case OperatorActionKind::kCancel:
      engine.CancelPendingEntry();
      break;
    case OperatorActionKind::kLiquidate:
      engine.LiquidateOneStage();
      break;
    case OperatorActionKind::kLiquidateAll:
      engine.LiquidateAll();
      break;
    case OperatorActionKind::kReset:
      // The window asks first; an action in the file is the operator's "yes".
      engine.WriteRunLog("리셋 대기 작동");
      engine.ResetPositionBook();
      break;
  }
}

}  // namespace trevik
