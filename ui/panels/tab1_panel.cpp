/*
 * The first tab's widget builds its labels, edits and lists at fixed dialog-unit places, then
 * shows the engine's slot-0 figures whenever the main window calls one of its Refresh methods.
 * RefreshAccountRows and ShowClosedSets decide when the trade history is listed again: the first
 * time once the business date is known, then each time the closed-set count changes. The history
 * list has two column layouts, trades and statistics. history_view_ and statistics_columns_ record
 * which view and which layout are shown, so SelectHistoryView rebuilds columns only when the
 * layout changes. ResetDisplays sets the history back to pending, and ExportHistory writes the
 * cells exactly as shown.
 */
#include "ui/panels/tab1_panel.h"

#include <QPainter>
#include <cstring>
#include <string>
#include <vector>

#include "base/formatting.h"
#include "engine/book/position_book.h"
#include "persistence/csv_file.h"
#include "persistence/trade_database.h"
#include "persistence/trade_export.h"
#include "ui/common/dialog_units.h"
#include "ui/panels/account_row.h"
#include "ui/panels/engine_view.h"
#include "ui/panels/panel_host.h"
#include "ui/panels/panel_widgets.h"

namespace trevik {

namespace {

// The open list keeps one fixed row for each possible open set.
constexpr int kOpenRows = kMaxOpenSets;
const QColor kBlack(Qt::black);

// Returns at most count bytes from position from. A start at or past the end gives an empty
// string, so a short or empty time text yields empty parts instead of reading past its terminator.
QString Text(const char* text, std::size_t from, std::size_t count) {
  const std::size_t length = std::strlen(text);
  if (from >= length) {
    return QString();
  }
  // Clamps to the bytes that remain: for a 13-character text, from 12 and count 2 give one byte.
  return QString::fromUtf8(text + from, static_cast<qsizetype>(std::min(count, length - from)));
}

// YYYY-MM-DD of the day of a YYYYMMDDHHMMSS text.
QString DayText(const char* time) {
  return QStringLiteral("%1-%2-%3").arg(Text(time, 0, 4), Text(time, 4, 2), Text(time, 6, 2));
}

// HH:MM:SS of a YYYYMMDDHHMMSS text.
QString TimeText(const char* time) {
  return QStringLiteral("%1:%2:%3").arg(Text(time, 8, 2), Text(time, 10, 2), Text(time, 12, 2));
}

// A statistics group key as a date: YYYY-MM-DD for a day, YYYY-MM for a month.
QString PeriodText(const char* period) {
  // Only lengths 8 (day) and 6 (month) are reformatted; a key of any other length is shown as
  // stored.
  const QString key = QString::fromUtf8(period);
  if (key.size() == 8) {
    return key.left(4) + '-' + key.mid(4, 2) + '-' + key.mid(6, 2);
  }
  if (key.size() == 6) {
    return key.left(4) + '-' + key.mid(4, 2);
  }
  return key;
}

// The widest texts of realistic values, for the columns' widths.
const QString kPriceSample = QStringLiteral("99,999.25");
const QString kDollarSample = QStringLiteral("-99,999.99");
const QString kDaySample = QStringLiteral("2026-12-31");
const QString kTimeSample = QStringLiteral("23:59:59");

// Colours figures by the sign of the computed double, not by their formatted text.
void ColourBySign(QLineEdit* edit, double value) {
  SetTextColour(edit, SignedValueColour(value));
}

// Rows alternate between white and a tint; one column follows the sign of its own text.
CellColourRule StripedRule(const QColor& odd_rows, int signed_column) {
  // The lambda captures by value, so the rule outlives this call. Rows are 0-based, so rows 1, 3,
  // 5… get the tint, and every column except the signed one is black.
  return [odd_rows, signed_column](int row, int column, const QString& text, CellColours& colours) {
    colours.background = (row % 2 == 1) ? odd_rows : QColor(Qt::white);
    colours.text = column == signed_column ? SignedTextColour(text) : kBlack;
  };
}

}  // namespace

CTab1Panel::CTab1Panel(const PanelContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  SetUpPanelFrame(this, 135);

  account_list_ = AddAccountRow(this, 1168, 458, 31);
  AddLabel(this, QStringLiteral("[ 진입현황 ]"), 11, 60);
  open_list_ = AddList(this, 1220, 8, 73, 194, 75);
  liquidate_button_ = AddButton(this, 1223, QStringLiteral("청산"), 205, 136, 29, 12);
  AddLabel(this, QStringLiteral("[ 청산현황 ]"), 251, 60);
  closed_list_ = AddList(this, 1221, 247, 73, 218, 75);
  AddLabel(this, QStringLiteral("세트평균손익(틱)"), 257, 155);
  average_edit_ = AddReadOnlyEdit(this, 1102, 324, 152, 36, 13);
  AddLabel(this, QStringLiteral("세트총손익($)"), 365, 155);
  // Wider than the template's 36 units: a day's set total of five dollar digits shows whole.
  total_edit_ = AddReadOnlyEdit(this, 1101, 413, 152, 52, 13);

  AddLabel(this, QStringLiteral("직전 X"), 9, 185, 1336);
  previous_x_edit_ = AddReadOnlyEdit(this, 1108, 41, 184, 44, 13);
  AddLabel(this, QStringLiteral("현재 X"), 91, 185, 1337);
  current_x_edit_ = AddReadOnlyEdit(this, 1109, 121, 184, 44, 13);
  AddLabel(this, QStringLiteral("트레빅"), 168, 185, 1338);
  brick_edit_ = AddReadOnlyEdit(this, 1110, 201, 184, 44, 13);
  // The brick edit must fill its background so that SetBaseColour in RefreshLines shows as a rise
  // or fall colour behind the white text.
  brick_edit_->setAutoFillBackground(true);
  SetTextColour(brick_edit_, Qt::white);
  QLabel* buy = AddLabel(this, QStringLiteral("매수"), 7, 206, 1333);
  buy_signal_edit_ = AddReadOnlyEdit(this, 1107, 41, 206, 44, 13);
  QLabel* sell = AddLabel(this, QStringLiteral("매도"), 92, 206, 1334);
  sell_signal_edit_ = AddReadOnlyEdit(this, 1106, 121, 206, 44, 13);
  QLabel* exit = AddLabel(this, QStringLiteral("청산"), 169, 206, 1335);
  exit_signal_edit_ = AddReadOnlyEdit(this, 1100, 201, 205, 44, 13);
  SetTextColour(buy, colours::kRise);
  SetTextColour(sell, colours::kFall);
  SetTextColour(exit, kBlack);

  // The goal area only supplies a rectangle: paintEvent fills its geometry behind the goal labels
  // and edits, which are children of the panel, not of this widget.
  goal_area_ = new QWidget(this);
  goal_area_->setObjectName(QStringLiteral("1326"));
  goal_area_->setGeometry(DuRect(262, 177, 203, 45));
  // Kept hidden, so it paints nothing itself and never covers the goal controls.
  goal_area_->hide();
  AddLabel(this, QStringLiteral("목표금액"), 271, 185);
  goal_edit_ = AddReadOnlyEdit(this, 1103, 315, 185, 51, 13);
  AddLabel(this, QStringLiteral("목표달성률"), 371, 185);
  rate_edit_ = AddReadOnlyEdit(this, 1104, 421, 185, 36, 13);
  AddLabel(this, QStringLiteral("총손익"), 271, 201);
  day_total_edit_ = AddReadOnlyEdit(this, 1105, 315, 201, 94, 13);
  currency_list_ = AddDropDown(this, 1074, 413, 201, 43, 13, {QStringLiteral("원")});

  AddLabel(this, QStringLiteral("[ 매매내역 ]"), 11, 234);
  export_button_ = AddButton(this, 1273, QStringLiteral("엑셀저장"), 363, 231, 44, 14);
  history_selector_ = AddDropDown(this, 1073, 410, 231, 55, 13,
                                  {QStringLiteral("당일"), QStringLiteral("전체"),
                                   QStringLiteral("일별통계"), QStringLiteral("월별통계")});
  history_list_ = AddList(this, 1222, 8, 248, 457, 77);

  // Must run after every AddList, because the column widths are derived from the lists' sizes.
  BuildLists();
  // These indexes are set before the connects below, so setting them calls neither
  // SelectHistoryView nor RecomputeTotal.
  currency_list_->setCurrentIndex(0);
  history_selector_->setCurrentIndex(0);

  // The panel only reads the engine; liquidating goes through the host.
  connect(liquidate_button_, &QPushButton::clicked, this,
          [this] { context_.host.LiquidateNewestSet(); });
  connect(export_button_, &QPushButton::clicked, this, [this] { ExportHistory(); });
  connect(history_selector_, &QComboBox::currentIndexChanged, this,
          [this](int index) { SelectHistoryView(index); });
  connect(currency_list_, &QComboBox::currentIndexChanged, this, [this] { RecomputeTotal(); });
}

CTab1Panel::~CTab1Panel() = default;

void CTab1Panel::BuildLists() {
  // Inner width without the frame on both sides. The fourth column gets that width less 173 units
  // as its starting width, before FitColumns sizes the columns from the sample texts.
  const int open_width = open_list_->width() - 2 * open_list_->frameWidth();
  open_list_->AddColumn(QString(), 33);
  open_list_->AddColumn(QStringLiteral("진입가"), 80);
  open_list_->AddColumn(QStringLiteral("수량"), 40);
  open_list_->AddColumn(QStringLiteral("평가손익($)"), open_width - 173);
  open_list_->FitColumns(
      {QStringLiteral("10차"), kPriceSample, QStringLiteral("99"), kDollarSample}, 3);
  // Row labels "1차"… are written once here; RefreshSets rewrites only columns 1 to 3, so the
  // labels stay.
  open_list_->SetFixedRowCount(kOpenRows);
  for (int row = 0; row < kOpenRows; ++row) {
    open_list_->SetCellText(row, 0, QStringLiteral("%1차").arg(row + 1));
  }
  open_list_->SetColourRule(StripedRule(colours::kRowBlue, 3));

  // The first four columns take 230 units, so the profit column starts with exactly the rest.
  const int closed_width = closed_list_->width() - 2 * closed_list_->frameWidth();
  closed_list_->AddColumn(QString(), 30);
  closed_list_->AddColumn(QStringLiteral("진입가"), 80);
  closed_list_->AddColumn(QStringLiteral("청산가"), 80);
  closed_list_->AddColumn(QStringLiteral("수량"), 40);
  closed_list_->AddColumn(QStringLiteral("청산손익($)"), closed_width - 230);
  closed_list_->FitColumns(
      {QStringLiteral("100"), kPriceSample, kPriceSample, QStringLiteral("99"), kDollarSample}, 4);
  closed_list_->SetColourRule(StripedRule(colours::kRowPink, 4));

  // Column 8 is the closed-profit column of the trade layout; the rule is set once for both
  // layouts.
  history_list_->SetColourRule(StripedRule(colours::kRowBlue, 8));
  SetHistoryColumns(false);
}

void CTab1Panel::SetHistoryColumns(bool statistics) {
  // Every column is dropped and the chosen layout rebuilt. statistics_columns_ records the layout
  // now in place.
  history_list_->RemoveAllColumns();
  statistics_columns_ = statistics;
  if (statistics) {
    history_list_->AddColumn(QString(), 35);
    history_list_->AddColumn(QStringLiteral("기준일"), 70);
    history_list_->AddColumn(QStringLiteral("매매횟수"), 60);
    history_list_->AddColumn(QStringLiteral("청산손익($)"), 80);
    history_list_->AddColumn(QStringLiteral("수수료($)"), 80);
    history_list_->AddColumn(QStringLiteral("순손익($)"), 80);
    // Group sums add many trades, so they get a sample one digit wider than a single trade's
    // amount.
    const QString sum = QStringLiteral("-999,999.99");
    history_list_->FitColumns({QStringLiteral("9999"), kDaySample, QStringLiteral("9,999"), sum,
                               QStringLiteral("99,999.99"), sum},
                              5);
    return;
  }
  // The eleven titled columns below add up to 660 units.
  const int width = history_list_->width() - 2 * history_list_->frameWidth();
  const struct {
    const char* title;
    int width;
  } columns[] = {{"", 35},          {"거래일", 70},  {"진입시각", 60},
                 {"청산시각", 60},  {"포지션", 50},  {"수량", 35},
                 {"진입가", 70},    {"청산가", 70},  {"청산손익($)", 70},
                 {"수수료($)", 70}, {"종목코드", 70}};
  for (const auto& column : columns) {
    history_list_->AddColumn(QString::fromUtf8(column.title), column.width);
  }
  // A trailing untitled column takes the rest, at least 1: an inner width of 700 gives 40.
  history_list_->AddColumn(QString(), std::max(width - 660, 1));
  history_list_->FitColumns(
      {QStringLiteral("9999"), kDaySample, kTimeSample, kTimeSample, QStringLiteral("매수"),
       QStringLiteral("99"), kPriceSample, kPriceSample, kDollarSample, QStringLiteral("9,999.99"),
       QStringLiteral("MNQH27"), QString()},
      11);
}

void CTab1Panel::RefreshAccountRows() {
  const TradingEngine& engine = context_.engine;
  FillAccountRow(account_list_, engine);
  // history_pending_ starts true and is set again by ResetDisplays. The first listing waits for a
  // business date because the today view starts at that date.
  if (history_pending_ && !BusinessDate(engine).empty()) {
    // The item is initialised (its business date is known): the day's trades can be listed.
    history_pending_ = false;
    RefreshTradeHistory();
  }
  std::string goal = std::to_string(engine.settings().day_profit_goal);
  AddThousandsSeparators(goal);
  goal_edit_->setText(QString::fromStdString(goal) + QStringLiteral("원"));
  const double result = DayResultAfterCost(engine);
  const std::int32_t goal_won = engine.settings().day_profit_goal;
  // A zero goal would divide by zero. With a result of 150000 and a goal of 500000, the rate is
  // "30.0%".
  if (goal_won == 0) {
    // No goal set: there is nothing to measure the day against.
    rate_edit_->setText(QStringLiteral("-"));
  } else {
    std::string rate = FormatDecimals(result / static_cast<double>(goal_won) * 100.0, 1);
    AddThousandsSeparators(rate);
    rate_edit_->setText(QString::fromStdString(rate) + QStringLiteral("%"));
  }
  // The colour follows the day's result, so it also applies when the rate shows "-".
  ColourBySign(rate_edit_, result);
  RecomputeTotal();
}

void CTab1Panel::RecomputeTotal() {
  const double result = DayResultAfterCost(context_.engine);
  // The currency list holds only won, so the result is shown unconverted, as a whole number.
  day_total_edit_->setText(WholeWithSeparators(result));
  ColourBySign(day_total_edit_, result);
}

void CTab1Panel::RefreshSets() {
  const TradingEngine& engine = context_.engine;
  const int decimals = PriceDecimals(engine);
  const int display_code = PriceDisplayCode(engine);
  const int open_count = OpenSetCount(engine);
  // Every fixed row is rewritten each time. Rows past the open count get a value-initialised set,
  // which overwrites figures left from sets that have since closed.
  for (int row = 0; row < kOpenRows; ++row) {
    PositionSet set{};
    if (row < open_count) {
      set = OpenSet(engine, row);
    }
    // Uses the executed entry price when there is one, otherwise the order price.
    const double price = set.in_cheprice != 0.0 ? set.in_cheprice : set.in_price;
    open_list_->SetCellText(row, 1, PriceText(price, decimals, display_code));
    open_list_->SetCellText(row, 2, QString::number(set.in_cheqty));
    open_list_->SetCellText(row, 3, FixD(set.in_profit, decimals, true));
  }
  ShowClosedSets();
  // The same total the engine's exits use.
  const double total = SetsTotal(engine.slot(0).book);
  total_edit_->setText(FixD(total, decimals, true));
  ColourBySign(total_edit_, total);

  const ItemSlot& slot = engine.slot(0);
  // Divides the set total by quantity times tick value: a total of 50.0 with quantity 2 and tick
  // value 5.0 gives 5. The guard yields 0 when nothing was entered or the divisor is zero.
  const double divisor = static_cast<double>(slot.position.quantity) * slot.instrument.tick_value;
  const double average = slot.book.entered_quantity != 0 && divisor != 0.0 ? total / divisor : 0.0;
  average_edit_->setText(FixD(average, decimals, true));
  ColourBySign(average_edit_, average);
}

void CTab1Panel::ShowClosedSets() {
  const TradingEngine& engine = context_.engine;
  // closed_shown_ counts the sets already listed. Only the sets after it are added, each on top,
  // so the newest is first: with 3 shown and a count of 5, ordinals 3 and 4 are added as rows "4"
  // and "5".
  const int count = ClosedSetCount(engine);
  // A set closed since the last refresh (or the position went flat, which empties the book's
  // closed sets): the store has new closed trades for the history list.
  const bool closed_since = count != closed_shown_;
  // A count that fell, for example from 5 to 2, means the book's closed sets are from a new
  // position: the list is emptied and rows "1" and "2" are listed afresh.
  if (count == 0 || count < closed_shown_) {
    // No closed sets, or a new position whose sets have not been shown: start again.
    closed_list_->DeleteAllItems();
    closed_shown_ = 0;
  }
  const int decimals = PriceDecimals(engine);
  const int display_code = PriceDisplayCode(engine);
  for (int ordinal = closed_shown_; ordinal < count; ++ordinal) {
    // The row is inserted and numbered even when the set is not kept, which leaves its other cells
    // empty.
    closed_list_->InsertTopRow();
    closed_list_->SetCellText(0, 0, QString::number(ordinal + 1));
    if (!ClosedSetKept(engine, ordinal)) {
      continue;
    }
    const PositionSet& set = ClosedSet(engine, ordinal);
    closed_list_->SetCellText(0, 1, PriceText(set.in_cheprice, decimals, display_code));
    closed_list_->SetCellText(0, 2, PriceText(set.out_cheprice, decimals, display_code));
    closed_list_->SetCellText(0, 3,
                              set.out_cheqty != 0 ? QString::number(set.out_cheqty) : QString());
    closed_list_->SetCellText(0, 4, FixD(set.out_profit, decimals, true));
  }
  // Updated before the history refresh. closed_since was taken before any reset, so a drop to zero
  // also relists the history.
  closed_shown_ = count;
  if (closed_since) {
    RefreshTradeHistory();
  }
}

void CTab1Panel::RefreshSignalTexts() {
  const TradingEngine& engine = context_.engine;
  buy_signal_edit_->setText(LastBuySignalText(engine));
  sell_signal_edit_->setText(LastSellSignalText(engine));
  exit_signal_edit_->setText(LastExitSignalText(engine));
}

void CTab1Panel::RefreshLines() {
  const TradingEngine& engine = context_.engine;
  const int decimals = PriceDecimals(engine);
  const int display_code = PriceDisplayCode(engine);
  // Brick 0 is the newest brick and brick 1 the one before it.
  const Candle& newest = Brick(engine, 0);
  const Candle& previous = Brick(engine, 1);
  previous_x_edit_->setText(PriceText(previous.sign_line, decimals, display_code));
  current_x_edit_->setText(PriceText(newest.sign_line, decimals, display_code));
  brick_edit_->setText(PriceText(newest.close, decimals, display_code));
  const std::int32_t previous_direction = previous.line_direction[kSignLineIndex];
  // A zero direction leaves the last colour set, so a line keeps the colour of its last non-zero
  // direction.
  if (previous_direction != 0) {
    SetTextColour(previous_x_edit_, SignedValueColour(previous_direction));
  }
  const std::int32_t current_direction = newest.line_direction[kSignLineIndex];
  if (current_direction != 0) {
    SetTextColour(current_x_edit_, SignedValueColour(current_direction));
  }
  if (newest.direction != 0) {
    SetBaseColour(brick_edit_, newest.direction > 0 ? colours::kRise : colours::kFall);
  }
}

void CTab1Panel::ResetDisplays() {
  // The open list is not cleared: RefreshSets rewrites all of its rows.
  closed_list_->DeleteAllItems();
  closed_shown_ = 0;
  // The history is listed again once the next business date is known.
  history_pending_ = true;
  history_list_->DeleteAllItems();
  for (QLineEdit* edit :
       {total_edit_, average_edit_, goal_edit_, rate_edit_, day_total_edit_, buy_signal_edit_,
        sell_signal_edit_, exit_signal_edit_, previous_x_edit_, current_x_edit_, brick_edit_}) {
    edit->clear();
  }
}

void CTab1Panel::RefreshTradeHistory() {
  if (IsStatisticsView(history_view_)) {
    FillStatistics();
  } else {
    FillTradeList();
  }
}

void CTab1Panel::FillTradeList() {
  const TradingEngine& engine = context_.engine;
  // The buffer is allocated at the first listing and then reused for the panel's lifetime.
  if (!trades_) {
    trades_ = std::make_unique<TradeRow[]>(kTradeCapacity);
  }
  // Only the today view starts at the business date. The window runs from 070000 on the start day
  // to 060000 on the next business date.
  const std::string start = history_view_ == kHistoryToday ? BusinessDate(engine) : "00000000";
  const int count =
      context_.store.GetTrades(trades_.get(), kTradeCapacity, engine.login().account_number, start,
                               "070000", NextBusinessDate(engine), "060000");
  // Updates are off while the list is refilled, so it repaints once instead of once per row.
  history_list_->setUpdatesEnabled(false);
  history_list_->DeleteAllItems();
  const int decimals = PriceDecimals(engine);
  const int display_code = PriceDisplayCode(engine);
  for (int i = 0; i < count; ++i) {
    const TradeRow& trade = trades_[static_cast<std::size_t>(i)];
    // Each row goes on top, so the top row is the last trade returned and carries the highest
    // number.
    history_list_->InsertTopRow();
    history_list_->SetCellText(0, 0, QString::number(i + 1));
    // The day column shows the exit day, not the entry day.
    history_list_->SetCellText(0, 1, DayText(trade.out_time));
    history_list_->SetCellText(0, 2, TimeText(trade.in_time));
    history_list_->SetCellText(0, 3, TimeText(trade.out_time));
    history_list_->SetCellText(
        0, 4, trade.side == kSideBuy ? QStringLiteral("매수") : QStringLiteral("매도"));
    history_list_->SetCellText(0, 5, QString::number(trade.volume));
    history_list_->SetCellText(0, 6, PriceText(trade.in_price, decimals, display_code));
    history_list_->SetCellText(0, 7, PriceText(trade.out_price, decimals, display_code));
    // Amounts are shown with two decimals, whatever the instrument's price precision.
    history_list_->SetCellText(0, 8, FixD(trade.profit, 2, true));
    history_list_->SetCellText(0, 9, FixD(trade.fee, 2, true));
    history_list_->SetCellText(0, 10, QString::fromUtf8(trade.code));
  }
  history_list_->setUpdatesEnabled(true);
}

void CTab1Panel::FillStatistics() {
  const TradingEngine& engine = context_.engine;
  if (!stats_) {
    stats_ = std::make_unique<TradeStatRow[]>(kStatsCapacity);
  }
  // The flag asks for monthly groups in the monthly view; otherwise the groups are daily.
  const int count =
      context_.store.GetTradeStats(stats_.get(), kStatsCapacity, history_view_ == kHistoryMonthly);
  history_list_->setUpdatesEnabled(false);
  history_list_->DeleteAllItems();
  const int decimals = PriceDecimals(engine);
  const int display_code = PriceDisplayCode(engine);
  for (int i = 0; i < count; ++i) {
    const TradeStatRow& group = stats_[static_cast<std::size_t>(i)];
    history_list_->InsertTopRow();
    history_list_->SetCellText(0, 0, QString::number(i + 1));
    history_list_->SetCellText(0, 1, PeriodText(group.period));
    history_list_->SetCellText(0, 2, QString::number(group.count));
    // Fees are stored as charged, so the net is the same figure the trade list adds up to.
    history_list_->SetCellText(0, 3, PriceText(group.profit, decimals, display_code));
    history_list_->SetCellText(0, 4, PriceText(group.fee, decimals, display_code));
    // Net is profit less fee: 120.50 and 4.20 give 116.30.
    history_list_->SetCellText(0, 5, FixD(group.profit - group.fee, decimals, true));
  }
  history_list_->setUpdatesEnabled(true);
}

void CTab1Panel::SelectHistoryView(int view) {
  // Out-of-range views are ignored, and so is re-selecting the view already shown, which therefore
  // does not refill the list.
  if (view < 0 || view >= kHistoryViewCount || view == history_view_) {
    return;
  }
  // When the call comes from outside, the selector is brought in line under a signal blocker;
  // otherwise currentIndexChanged would call this method again.
  if (history_selector_->currentIndex() != view) {
    const QSignalBlocker quiet(history_selector_);
    history_selector_->setCurrentIndex(view);
  }
  const bool statistics = IsStatisticsView(view);
  if (statistics != statistics_columns_) {
    SetHistoryColumns(statistics);
  }
  // Remembered first: the refill below reads it.
  history_view_ = view;
  if (statistics) {
    FillStatistics();
  } else {
    // Trade views are refilled through the host's request, not here.
    context_.host.RequestTradeHistoryRefresh();
  }
}

bool CTab1Panel::ExportHistory() {
  const LocalTime now = context_.host.LocalNow();
  // The file name comes from the host's local date and the current view.
  const std::filesystem::path path =
      ExportFilePath(context_.host.ExportFolder(), now.year, now.month, now.day, history_view_);
  CCSVFile file(path);
  if (!file.is_open()) {
    context_.host.ShowMessage(QString::fromStdString(file.error()));
    return false;
  }
  // The rows written are the cell texts as displayed, with separators; ExportFields maps them for
  // the view.
  bool written = file.WriteRow(ExportHeader(history_view_));
  // Writing stops at the first failed row.
  for (int row = 0; written && row < history_list_->rowCount(); ++row) {
    std::vector<std::string> displayed;
    for (int column = 0; column < history_list_->columnCount(); ++column) {
      displayed.push_back(history_list_->CellText(row, column).toStdString());
    }
    written = file.WriteRow(ExportFields(history_view_, displayed));
  }
  // Close is written first so that it runs even after a failed write; written stays true only if
  // every row and the close succeeded.
  written = file.Close() && written;
  if (!written) {
    context_.host.ShowMessage(QString::fromStdString(path.string() + ": " + file.error()));
    return false;
  }
  context_.host.ShowMessage(QStringLiteral("매매내역이 파일로 저장되었습니다."));
  return true;
}

void CTab1Panel::paintEvent(QPaintEvent* event) {
  // The base paint runs first, then the goal rectangle is filled. It is given in panel coordinates
  // because goal_area_ is a child of the panel. Child widgets paint after the parent, so the goal
  // controls appear over this fill.
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(goal_area_->geometry(), colours::kGoalArea);
}

}  // namespace trevik
