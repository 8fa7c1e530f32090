#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace trevik {

class TradingEngine;

inline constexpr int kStatusColumnCount = 11;
inline constexpr int kStatusFontPixels = 11;

// Colours of the status row and of the numbers shown by sign.
inline const QColor kRisingColour(246, 41, 8);
inline const QColor kFallingColour(16, 99, 189);
inline const QColor kUnchangedColour(77, 77, 77);
inline const QColor kCurrencyColour(20, 41, 64);

// The colour of a number by its sign.
QColor SignColour(double value);

// The directions the status row shows, as the signal board holds them.
struct StatusSignals {
  std::int32_t trend_state;   // trend chart
  std::int32_t x_signal;      // base chart, swing style
  std::int32_t brick_signal;  // base chart, scalp style
};

StatusSignals ReadStatusSignals(const TradingEngine& engine);

// The trend picture of the status row: +1 up, -1 down, 0 flat, by the chosen style.
std::int32_t TrendPictureOf(std::int32_t trade_type, const StatusSignals& signals);

// One cell: its text and colours (an invalid colour keeps the list's default).
struct StatusCell {
  QString text;
  QColor text_colour;
  QColor background;
};

// Row 0 of the status list for slot `slot`, with the trading state the window shows.
struct StatusRow {
  std::array<StatusCell, kStatusColumnCount> cells;
  std::int32_t picture;  // +1, -1 or 0 for column 2
};

StatusRow BuildStatusRow(const TradingEngine& engine, int slot, std::int32_t trading_state);

// Column widths of the status list: each column fits its title and the widest text of
// realistic values at `metrics`; the last column ("비고") takes what is left of inner_width.
std::array<int, kStatusColumnCount> StatusColumnWidths(const QFontMetrics& metrics,
                                                       const QStringList& titles, int inner_width);
// Pixels a text needs in a status cell (its padding included).
int StatusCellWidth(const QFontMetrics& metrics, const QString& text);

// The text of a trading state in column 10.
QString TradingStateText(std::int32_t state);

}  // namespace trevik
