/*
 * Turns the engine's state for one item slot into the eleven cells of the status row, each holding
 * a text, a text colour and a background colour. BuildStatusRow reads the slot, the settings and
 * the signal board and fills the cells left to right. Column 2 gets no text; instead it gets an
 * integer picture that the trend picture delegate draws. StatusColumnWidths sizes the same eleven
 * columns from sample texts, so the widths fit what BuildStatusRow produces.
 */
#include "ui/main_window/status_row.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/formatting.h"
#include "engine/chart/candle_series.h"
#include "engine/trading_engine.h"

namespace trevik {
namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// At most the first six bytes of a code field.
QString CodeText(const char* code) {
  // Reading stops at the first NUL or after six bytes, whichever comes first, so a longer field is
  // cut: "MNQH27X" gives "MNQH27".
  std::size_t length = 0;
  while (length < 6 && code[length] != '\0') {
    ++length;
  }
  return QString::fromUtf8(code, static_cast<qsizetype>(length));
}

QString PriceText(double value, const ItemSlot& slot) {
  return FromUtf8(
      FormatPrice(value, slot.instrument.price_decimals, slot.instrument.price_display_code));
}

QString ThousandsText(std::string text) {
  AddThousandsSeparators(text);
  return FromUtf8(text);
}

// Any positive value gives 1 and any negative value gives -1; zero, and NaN (which fails both
// comparisons), give 0.
std::int32_t Sign(double value) {
  return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

}  // namespace

QColor SignColour(double value) {
  switch (Sign(value)) {
    case 1:
      return kRisingColour;
    case -1:
      return kFallingColour;
    default:
      return kUnchangedColour;
  }
}

StatusSignals ReadStatusSignals(const TradingEngine& engine) {
  const SignalBoard& board = engine.signals();
  return StatusSignals{board.trend_state, board.x_signal, board.brick_signal};
}

// Picks the signal by trade_type: 2 uses the trend chart, 1 the swing signal, and any other value
// the scalp brick signal. Only the sign is kept, so a brick_signal of -3 with trade_type 0 gives
// -1.
std::int32_t TrendPictureOf(std::int32_t trade_type, const StatusSignals& signals) {
  std::int32_t direction = signals.brick_signal;
  if (trade_type == 2) {
    direction = signals.trend_state;
  } else if (trade_type == 1) {
    direction = signals.x_signal;
  }
  return Sign(direction);
}

int StatusCellWidth(const QFontMetrics& metrics, const QString& text) {
  // The style's text margin (three pixels each side), the grid line and one pixel to spare.
  constexpr int kCellPadding = 8;
  return metrics.horizontalAdvance(text) + kCellPadding;
}

std::array<int, kStatusColumnCount> StatusColumnWidths(const QFontMetrics& metrics,
                                                       const QStringList& titles, int inner_width) {
  // The widest texts of realistic values: a five-digit price, a 9,999-contract balance, a
  // three-digit trend period with both point totals at their limits, a three-digit brick
  // with the default sampling of 100 ticks. Column 2 holds the 18-pixel trend picture.
  const QString samples[kStatusColumnCount] = {QStringLiteral("MNQH27"),
                                               QStringLiteral("99,999.25"),
                                               QStringLiteral("XXX"),
                                               QStringLiteral("매수"),
                                               QStringLiteral("9,999"),
                                               QStringLiteral("99,999.25"),
                                               QStringLiteral("-99,999.99"),
                                               QStringLiteral("USD"),
                                               QStringLiteral("100분 (100--100)"),
                                               QStringLiteral("100 (100틱)"),
                                               QStringLiteral("일손실한도초과")};
  // Each column takes the wider of its title and its sample. A missing title counts as an empty
  // string, which still costs the 8 pixels of padding.
  std::array<int, kStatusColumnCount> widths{};
  int used = 0;
  for (int column = 0; column < kStatusColumnCount; ++column) {
    const QString title = column < titles.size() ? titles[column] : QString();
    widths[static_cast<std::size_t>(column)] =
        std::max(StatusCellWidth(metrics, title), StatusCellWidth(metrics, samples[column]));
    used += widths[static_cast<std::size_t>(column)];
  }
  const std::size_t last = kStatusColumnCount - 1;
  // Only surplus width goes to the last column; when inner_width is below the sum, no column
  // shrinks. With used at 600 and inner_width at 700, the last column grows by 100.
  if (inner_width > used) {
    widths[last] += inner_width - used;
  }
  return widths;
}

// States not listed here, including 0, 9, 10, 12 and 13, all show the default text "매매중".
QString TradingStateText(std::int32_t state) {
  switch (state) {
    case 1:
      return QStringLiteral("초기정보로딩");
    case 2:
      return QStringLiteral("사용자종료");
    case 3:
      return QStringLiteral("일시정지");
    case 4:
      return QStringLiteral("시작대기");
    case 5:
      return QStringLiteral("매매시간경과");
    case 6:
      return QStringLiteral("매매중지구간 ");
    case 7:
      return QStringLiteral("일목표달성");
    case 8:
      return QStringLiteral("일손실한도초과");
    case 11:
      return QStringLiteral("매매수량초과");
    case 14:
      return QStringLiteral("임의손절종료");
    case 15:
      return QStringLiteral("일수익보전대기");
    default:
      return QStringLiteral("매매중");
  }
}

StatusRow BuildStatusRow(const TradingEngine& engine, int slot_index, std::int32_t trading_state) {
  const ItemSlot& slot = engine.slot(slot_index);
  const StrategySettings& settings = engine.settings();
  const StatusSignals signals = ReadStatusSignals(engine);
  StatusRow row{};
  auto& c = row.cells;
  const QColor black(Qt::black);
  const QColor white(Qt::white);

  // The code, side, quantity, average price and state cells are black on white. The other cells
  // leave the background invalid, so the list's default shows through.
  c[0] = {CodeText(slot.identity.item_code), black, white};
  c[1] = {PriceText(slot.quote.price, slot), kRisingColour, QColor()};
  c[2] = {QString(), QColor(), QColor()};
  const std::int32_t side = slot.position.side;
  // Side 2 reads "매수", side 1 reads "매도", and any other value reads "-".
  c[3] = {side == 2 ? QStringLiteral("매수") : (side == 1 ? QStringLiteral("매도") : "-"), black,
          white};
  c[4] = {ThousandsText(std::to_string(slot.position.quantity)), black, white};
  c[5] = {PriceText(slot.position.average_price, slot), black, white};
  // Profit is printed with two decimals before AddThousandsSeparators runs, so -12345.5 becomes
  // "-12345.50" first.
  char profit[64];
  std::snprintf(profit, sizeof profit, "%.2f", slot.position.eval_profit);
  c[6] = {ThousandsText(profit), SignColour(slot.position.eval_profit), QColor()};
  c[7] = {QString::fromUtf8(slot.identity.currency), kCurrencyColour, QColor()};
  // The period text is in_tick_t followed by 분 when in_tick_type_t is nonzero, else 틱, and then
  // the board's up and down point totals. The values 5, 1, 3 and 2 give "5분 (3-2)".
  const QString period =
      QString::number(settings.in_tick_t) +
      (settings.in_tick_type_t != 0 ? QStringLiteral("분") : QStringLiteral("틱"));
  const SignalBoard& board = engine.signals();
  c[8] = {period + QStringLiteral(" (%1-%2)").arg(board.up_points).arg(board.down_points),
          SignColour(signals.trend_state), QColor()};
  // The brick count, with the tick sampling appended only when bong_volume_use is set. In_tick
  // 100, bong_volume_use 1 and bong_volume 100 give "100 (100틱)".
  QString pattern = QString::number(settings.in_tick);
  if (settings.bong_volume_use != 0) {
    pattern += QStringLiteral(" (%1틱)").arg(settings.bong_volume);
  }
  c[9] = {pattern, SignColour(signals.brick_signal), QColor()};
  c[10] = {TradingStateText(trading_state), black, white};
  // The picture follows the configured trade_type, while the colours of columns 8 and 9 follow
  // trend_state and brick_signal regardless of it.
  row.picture = TrendPictureOf(settings.trade_type, signals);
  return row;
}

}  // namespace trevik
