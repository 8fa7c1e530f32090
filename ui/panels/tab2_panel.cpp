#include "ui/panels/tab2_panel.h"

#include <algorithm>
#include <cstring>

#include "ui/common/dialog_units.h"
#include "ui/panels/account_row.h"
#include "ui/panels/engine_view.h"
#include "ui/panels/panel_widgets.h"

namespace trevik {

namespace {

const QColor kBlack(Qt::black);
const QColor kGrey(77, 77, 77);

QString Mark(std::int32_t result) {
  return result > 0 ? QStringLiteral("O") : QStringLiteral("X");
}

// HH:MM:SS of an HHMMSS time (an HHMM time of the history shows seconds 00, also for a brick
// built from the history, which carries the time of the candle it came from); empty without.
QString ClockText(const char* time) {
  if (time[0] == '\0') {
    return QString();
  }
  char digits[7] = {'0', '0', '0', '0', '0', '0', '\0'};
  const std::size_t length = std::min<std::size_t>(std::strlen(time), 6);
  std::memcpy(digits, time, length);
  return QStringLiteral("%1:%2:%3")
      .arg(QString::fromLatin1(digits, 2), QString::fromLatin1(digits + 2, 2),
           QString::fromLatin1(digits + 4, 2));
}

QColor DirectionColour(const QString& direction) {
  const int value = direction.toInt();
  if (value > 0) {
    return colours::kRise;
  }
  if (value < 0) {
    return colours::kFall;
  }
  return kBlack;
}

}  // namespace

CTab2Panel::CTab2Panel(const PanelContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  SetUpPanelFrame(this, 136);
  account_list_ = AddAccountRow(this, 1202, 458, 30);
  AddLabel(this, QStringLiteral("[ 진입조건 현황 ]"), 11, 61);
  entry_list_ = AddList(this, 1200, 7, 74, 458, 29);
  AddLabel(this, QStringLiteral("[ 청산조건 현황 ]"), 11, 113);
  exit_list_ = AddList(this, 1201, 7, 126, 458, 40);
  AddLabel(this, QStringLiteral("[ 추세 보조지표 현황 ]"), 11, 177);
  trend_list_ = AddList(this, 1175, 7, 190, 223, 133);
  line_title_ = AddLabel(this, QStringLiteral("[ 매매 보조지표 현황 ]"), 246, 177);
  line_list_ = AddList(this, 1169, 242, 190, 223, 133);

  for (const char* title :
       {"매매시간", "진입대기", "최소손실", "단타조건", "스윙조건", "추세조건"}) {
    entry_list_->AddColumn(QString::fromUtf8(title), 70);
  }
  entry_list_->SetColourRule([](int, int column, const QString&, CellColours& colours) {
    colours.text = column >= 4 ? kGrey : kBlack;
  });

  exit_list_->AddColumn(QStringLiteral("일손실초과"), 68);
  exit_list_->AddColumn(QStringLiteral("일수익초과"), 68);
  for (const char* title :
       {"임의손절", "최대익절", "평균익절", "개별익절", "패턴익절", "패턴청산", "단타청산",
        "스윙청산", "추세손절", "자동익절", "리드선교차", "D마크교차", "수익확보", "로스컷"}) {
    exit_list_->AddColumn(QString::fromUtf8(title), 60);
  }
  // Sixteen marks need more than the panel's width: each title is shown whole and the list
  // scrolls sideways.
  exit_list_->FitColumns({});

  trend_list_->AddColumn(QStringLiteral("시각"), 55);
  for (const char* title : {"리드선", "진행선", "중심선", "추세선", "D마크", "DM+", "DM-"}) {
    trend_list_->AddColumn(QString::fromUtf8(title), 68);
  }
  trend_list_->AddColumn(QString(), 0);
  trend_list_->SetColourRule([](int, int column, const QString&, CellColours& colours) {
    static const QColor kByColumn[4] = {colours::kRowYellow, colours::kRowBlue, colours::kRowPink,
                                        colours::kRowGold};
    colours.text = kBlack;
    colours.background = column == 0 ? QColor(Qt::white) : kByColumn[(column - 1) % 4];
  });

  line_list_->AddColumn(QStringLiteral("시각"), 55);
  for (const char* title : {"X선", "Y선", "Z선", "트레빅"}) {
    line_list_->AddColumn(QString::fromUtf8(title), 68);
  }
  for (int hidden = 0; hidden < 4; ++hidden) {
    line_list_->AddColumn(QString(), 0);
  }
  line_list_->SetColourRule([this](int row, int column, const QString&, CellColours& colours) {
    static const QColor kByColumn[3] = {colours::kRowYellow, colours::kRowBlue, colours::kRowPink};
    if (column >= 1 && column <= 3) {
      colours.background = kByColumn[column - 1];
      colours.text = DirectionColour(line_list_->CellText(row, column + 4));
    } else if (column == 4) {
      const int direction = line_list_->CellText(row, 8).toInt();
      if (direction != 0) {
        colours.text = Qt::white;
        colours.background = direction > 0 ? colours::kRise : colours::kFall;
      }
    }
  });

  for (CTvListCtrl* list : {entry_list_, exit_list_, trend_list_, line_list_}) {
    list->SetRowCap(kRowCap);
  }
  PlaceIndicatorLists();
}

void CTab2Panel::PlaceIndicatorLists() {
  // The two lists share the row: the trend list gets the width its eight columns need, so
  // none hides behind a scroll bar, and the brick list the rest.
  // Thirteen value columns share the panel's width, none behind a scroll bar: these two
  // lists use a font two pixels smaller, no vertical scroll bar (the newest rows are on top)
  // and a narrow gap between them.
  for (CTvListCtrl* list : {trend_list_, line_list_}) {
    QFont smaller = list->font();
    smaller.setPixelSize(smaller.pixelSize() - 2);
    list->setFont(smaller);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  const QString time = QStringLiteral("23:59:59");
  const QString price = QStringLiteral("99,999.25");
  const QString mark = QStringLiteral("-999.99");     // the D mark
  const QString strength = QStringLiteral("100.00");  // DM+ and DM- lie between 0 and 100
  const int trend_columns = trend_list_->FitColumns(
      {time, price, price, price, price, mark, strength, strength, QString()});
  const QRect trend = trend_list_->geometry();
  const QRect line = line_list_->geometry();
  const int gap = Du(2);
  const int trend_width = trend_list_->OuterWidthFor(trend_columns);
  trend_list_->setFixedWidth(trend_width);
  line_list_->setGeometry(trend.left() + trend_width + gap, line.top(),
                          line.right() - (trend.left() + trend_width + gap) + 1, line.height());
  line_list_->FitColumns({time, price, price, price, price}, 4);
  line_title_->move(line_list_->x() + Du(4), line_title_->y());
}

void CTab2Panel::ResetDisplays() {
  for (CTvListCtrl* list : {entry_list_, exit_list_, trend_list_, line_list_}) {
    list->DeleteAllItems();
  }
  listed_candle_ = ListedKey{};
  listed_brick_ = ListedKey{};
  listed_entry_evaluation_ = EntryEvaluationCount(context_.engine);
  listed_exit_evaluation_ = ExitEvaluationCount(context_.engine);
}

void CTab2Panel::RefreshAccountRows() {
  FillAccountRow(account_list_, context_.engine);
}

void CTab2Panel::RefreshEntryStatus() {
  // One row per evaluation: a decision step that evaluated no entry adds nothing.
  const std::int64_t evaluation = EntryEvaluationCount(context_.engine);
  if (evaluation == listed_entry_evaluation_) {
    return;
  }
  listed_entry_evaluation_ = evaluation;
  const auto results = EntryConditionResults(context_.engine);
  entry_list_->InsertTopRow();
  for (int column = 0; column < kEntryMarkCount; ++column) {
    entry_list_->SetCellText(0, column, Mark(results[static_cast<std::size_t>(column)]));
  }
}

void CTab2Panel::RefreshExitStatus() {
  // Exits are evaluated only while a position is held: no marks of an old one while flat.
  const std::int64_t evaluation = ExitEvaluationCount(context_.engine);
  if (evaluation == listed_exit_evaluation_) {
    return;
  }
  listed_exit_evaluation_ = evaluation;
  const auto results = ExitConditionResults(context_.engine);
  exit_list_->InsertTopRow();
  for (int column = 0; column < kExitMarkCount; ++column) {
    exit_list_->SetCellText(0, column, Mark(results[static_cast<std::size_t>(column)]));
  }
}

void CTab2Panel::RefreshIndicators() {
  const Candle& candle = CompletedTrendCandle(context_.engine);
  // A completed candle is one per date and time: a refresh page that recomputes its lines
  // lists it no second time.
  const ListedKey key{std::string(candle.date) + candle.time, 0.0, 0};
  if (key == listed_candle_) {
    return;
  }
  listed_candle_ = key;
  AddIndicatorRow(candle);
}

void CTab2Panel::RefreshLines() {
  const Candle& brick = Brick(context_.engine, 0);
  // Bricks from the history have no time, and their lines change when the history is
  // rebuilt: a brick is told apart by its time, close and direction.
  const ListedKey key{std::string(brick.date) + brick.time, brick.close, brick.direction};
  if (key == listed_brick_) {
    return;
  }
  listed_brick_ = key;
  AddLineRow(brick);
}

void CTab2Panel::AddIndicatorRow(const Candle& candle) {
  if (candle.close == 0.0) {
    return;
  }
  const TradingEngine& engine = context_.engine;
  const int decimals = PriceDecimals(engine);
  const int line_decimals = decimals + engine.settings().prec_add_t;
  const int sub_decimals = std::max(decimals, 2) + engine.settings().prec_add_sub;
  trend_list_->InsertTopRow();
  trend_list_->SetCellText(0, 0, ClockText(candle.time));
  const double lines[4] = {candle.sign_line, candle.base_line, candle.signal_line,
                           candle.trend_line};
  for (int i = 0; i < 4; ++i) {
    trend_list_->SetCellText(0, 1 + i, FixD(lines[i], line_decimals, true));
  }
  const double subs[3] = {candle.macd, candle.plus_di, candle.minus_di};
  for (int i = 0; i < 3; ++i) {
    trend_list_->SetCellText(0, 5 + i, FixD(subs[i], sub_decimals, true));
  }
}

void CTab2Panel::AddLineRow(const Candle& brick) {
  if (brick.close == 0.0) {
    return;
  }
  const int decimals = PriceDecimals(context_.engine);
  line_list_->InsertTopRow();
  line_list_->SetCellText(0, 0, ClockText(brick.time));
  line_list_->SetCellText(0, 1, FixD(brick.sign_line, decimals, true));
  line_list_->SetCellText(0, 2, FixD(brick.base_line, decimals, true));
  line_list_->SetCellText(0, 3, FixD(brick.signal_line, decimals, true));
  line_list_->SetCellText(0, 4, FixD(brick.close, decimals, true));
  line_list_->SetCellText(0, 5, QString::number(brick.line_direction[kSignLineIndex]));
  line_list_->SetCellText(0, 6, QString::number(brick.line_direction[kBaseLineIndex]));
  line_list_->SetCellText(0, 7, QString::number(brick.line_direction[kSignalLineIndex]));
  line_list_->SetCellText(0, 8, QString::number(brick.direction));
}

}  // namespace trevik
