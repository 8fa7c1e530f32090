#pragma once

// What the panels read from the engine, in one place: the engine's records are still
// growing, so every field the panels use is reached through these small functions.

#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "engine/trading_engine.h"

namespace trevik {

inline constexpr int kAccountColumnCount = 10;
inline constexpr int kEntryMarkCount = 6;

// The fee factor: fee_sale / fee_org on the mock server, 1 on the real one.
double FeeFactor(const TradingEngine& engine);
// The day result after closing costs, won.
double DayResultAfterCost(const TradingEngine& engine);

// The account row shared by both panels ("예수금" ... "비고").
std::array<QString, kAccountColumnCount> AccountRowTexts(const TradingEngine& engine);

// "%.0f" with thousands separators.
QString WholeWithSeparators(double value);
// The value with d decimals (fix-d), optionally with thousands separators.
QString FixD(double value, int decimals, bool separators = false);
// A price text: fix-d shaped by the item's price rule.
QString PriceText(double value, int decimals, int display_code);

// The price decimals and display code of slot 0.
int PriceDecimals(const TradingEngine& engine);
int PriceDisplayCode(const TradingEngine& engine);

// Open sets of slot 0, set number = index + 1.
int OpenSetCount(const TradingEngine& engine);
const PositionSet& OpenSet(const TradingEngine& engine, int index);
// Closed sets of slot 0's position, counted from the first closed (0). Only the newest
// kMaxClosedSets are kept; ClosedSetKept tells whether set `ordinal` still is.
int ClosedSetCount(const TradingEngine& engine);
bool ClosedSetKept(const TradingEngine& engine, int ordinal);
const PositionSet& ClosedSet(const TradingEngine& engine, int ordinal);

// The last signal prices as the engine shows them.
QString LastBuySignalText(const TradingEngine& engine);
QString LastSellSignalText(const TradingEngine& engine);
QString LastExitSignalText(const TradingEngine& engine);

// Bricks of the base chart (0 the newest) and the newest completed trend candle.
const Candle& Brick(const TradingEngine& engine, int index);
const Candle& CompletedTrendCandle(const TradingEngine& engine);

// The condition results of the last entry and exit evaluations, in the columns' order.
std::array<std::int32_t, kEntryMarkCount> EntryConditionResults(const TradingEngine& engine);
std::array<std::int32_t, kExitMarkCount> ExitConditionResults(const TradingEngine& engine);
// How many entry and exit evaluations the engine has made (a row of marks per evaluation).
std::int64_t EntryEvaluationCount(const TradingEngine& engine);
std::int64_t ExitEvaluationCount(const TradingEngine& engine);

}  // namespace trevik

namespace trevik {

// Slot 0's business date (YYYYMMDD) and the calendar day after it ("" when there is none).
std::string BusinessDate(const TradingEngine& engine);
std::string NextBusinessDate(const TradingEngine& engine);
// The calendar day after a YYYYMMDD text; "" when the text is no date.
std::string DayAfter(const std::string& yyyymmdd);

}  // namespace trevik
