#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

class TradingEngine;

// What the operator can do from the window's buttons.
enum class OperatorActionKind {
  kStart,
  kPause,
  kStop,
  kBuy,
  kSell,
  kCancel,
  kLiquidate,
  kLiquidateAll,
  kReset,
};

// One action at a simulated time (civil seconds of the local clock).
struct OperatorAction {
  std::int64_t due = 0;
  OperatorActionKind kind = OperatorActionKind::kStart;
  int line = 0;  // where it stands in its file, counted from 1
};

// Reads actions, one a line: `YYYYMMDDHHMMSS,ACTION` with ACTION one of start, pause, stop,
// buy, sell, cancel, liquidate, liquidate-all, reset. Blank lines and lines starting with "#"
// are skipped; a line may end in "\r\n". The actions are kept in the order of their times
// (lines with the same time in file order). False with the line number in `error` when a line
// is not such an action.
bool ParseOperatorActions(std::string_view text, std::vector<OperatorAction>& actions,
                          std::string& error);
bool ReadOperatorActions(const std::filesystem::path& file, std::vector<OperatorAction>& actions,
                         std::string& error);

// The action's name as written in the file.
std::string_view OperatorActionName(OperatorActionKind kind);

// Carries out the action through the engine operation the window's button calls; the engine
// logs and shows its own refusals.
void PerformOperatorAction(TradingEngine& engine, OperatorActionKind kind);

}  // namespace trevik
