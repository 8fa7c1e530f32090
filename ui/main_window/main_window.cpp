#include "ui/main_window/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>

#include "engine/trading_engine.h"
#include "engine/trading_states.h"
#include "persistence/item_list.h"
#include "persistence/trade_database.h"
#include "ui/app/instance_count.h"
#include "ui/chart/live_chart.h"
#include "ui/common/dialog_units.h"
#include "ui/common/engine_commands.h"
#include "ui/common/program_icon.h"
#include "ui/common/prompter.h"
#include "ui/dialogs/item_set_dialog.h"
#include "ui/dialogs/strategy_dialog.h"
#include "ui/main_window/message_dialog.h"
#include "ui/main_window/sounds.h"
#include "ui/main_window/status_row.h"
#include "ui/run_log/run_log_panel.h"

namespace trevik {
namespace {

constexpr int kTrendPictureSize = 18;
constexpr int kStatusRefreshMs = 50;  // at most 20 repaints a second
constexpr int kPictureRole = Qt::UserRole + 1;

const QColor kLightButton(242, 242, 242);
const QColor kDarkButton(20, 41, 64);

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The 18 x 18 trend picture: a red triangle up, a dark-blue triangle down, a green bar.
QPixmap TrendPicture(std::int32_t direction) {
  QPixmap picture(kTrendPictureSize, kTrendPictureSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  if (direction > 0) {
    painter.setBrush(QColor(230, 20, 20));
    painter.drawPolygon(QPolygon({QPoint(9, 2), QPoint(16, 15), QPoint(2, 15)}));
  } else if (direction < 0) {
    painter.setBrush(QColor(10, 40, 140));
    painter.drawPolygon(QPolygon({QPoint(2, 3), QPoint(16, 3), QPoint(9, 16)}));
  } else {
    painter.setBrush(QColor(20, 160, 60));
    painter.drawRect(2, 7, 14, 4);
  }
  return picture;
}

// Column 2 of the status row shows the picture centred instead of text.
class TrendPictureDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant value = index.data(kPictureRole);
    if (!value.isValid()) {
      return;
    }
    const QPixmap picture = TrendPicture(value.toInt());
    const QPoint corner(option.rect.center().x() - kTrendPictureSize / 2 + 1,
                        option.rect.center().y() - kTrendPictureSize / 2 + 1);
    painter->drawPixmap(corner, picture);
  }
};

QLabel* MakeLabel(QWidget* parent, int id, const QString& text, QRect place) {
  auto* label = new QLabel(text, parent);
  SetControlId(label, id);
  label->setGeometry(place);
  return label;
}

QLineEdit* MakeReadOnlyEdit(QWidget* parent, int id, QRect place) {
  auto* edit = new QLineEdit(parent);
  SetControlId(edit, id);
  edit->setGeometry(place);
  edit->setReadOnly(true);
  return edit;
}

OwnerDrawnButton* MakeButton(QWidget* parent, int id, const QString& text, QRect place,
                             const QColor& fill, const QColor& text_colour) {
  auto* button = new OwnerDrawnButton(text, parent);
  SetControlId(button, id);
  button->setGeometry(place);
  button->SetColours(fill, text_colour);
  return button;
}

}  // namespace

CTolvenDlg::CTolvenDlg(MainWindowParts parts, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("102"));
  setWindowTitle(QString());
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  BuildMenu();
  BuildControls();
  BuildShortcuts();
  setFixedSize(Du(552), Du(455) + menu_->sizeHint().height());
  status_timer_.setSingleShot(true);
  status_timer_.setInterval(kStatusRefreshMs);
  connect(&status_timer_, &QTimer::timeout, this, &CTolvenDlg::FlushStatusRow);
  reserve_timer_.setParent(this);
  reserve_timer_.setObjectName(QString::number(kTimerReserveRestart));
  connect(&reserve_timer_, &QTimer::timeout, this, &CTolvenDlg::ReserveRestartTimerFired);
  // Always on top from the start.
  topmost_box_->setChecked(true);
  SetTopmost(true);
}

CTolvenDlg::~CTolvenDlg() {
  if (!peer_title_.isEmpty() && parts_.peers != nullptr) {
    parts_.peers->SendToWindow(peer_title_, kMsgPeerAttach, -1, QString());
  }
}

void CTolvenDlg::BuildMenu() {
  menu_ = new QMenuBar(this);
  QMenu* program = menu_->addMenu(QStringLiteral("프로그램"));
  QAction* guide = program->addAction(QStringLiteral("사용설명서"));
  guide->setObjectName(QStringLiteral("32782"));
  connect(guide, &QAction::triggered, this, &CTolvenDlg::OpenUserGuide);
  QAction* quit = program->addAction(QStringLiteral("끝내기(&X)"));
  quit->setObjectName(QStringLiteral("32775"));
  connect(quit, &QAction::triggered, this, [this] { Exit(ExitVariant::kMenu); });
  QMenu* settings = menu_->addMenu(QStringLiteral("설정"));
  QAction* strategy = settings->addAction(QStringLiteral("매매전략 설정"));
  strategy->setObjectName(QStringLiteral("32780"));
  connect(strategy, &QAction::triggered, this, [this] {
    CStrategyDialog dialog(PanelContext{parts_.engine, parts_.store, *this},
                           parts_.master_admin_password, this);
    dialog.exec();
  });
  QMenu* version = menu_->addMenu(QStringLiteral("버전"));
  QAction* about =
      version->addAction(QStringLiteral("벨카노증권 해외선물 트레빅 시스템2 버전(&A)"));
  about->setObjectName(QStringLiteral("32776"));
  connect(about, &QAction::triggered, this, &CTolvenDlg::OpenAbout);
}

void CTolvenDlg::BuildControls() {
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  client_->setGeometry(0, menu_->sizeHint().height(), Du(552), Du(455));
  QWidget* w = client_;

  MakeLabel(w, 1162, QStringLiteral("계좌"), DuRect(10, 15, 17, 8));
  account_edit_ = MakeReadOnlyEdit(w, 1057, DuRect(28, 13, 55, 12));
  time_base_list_ = new QComboBox(w);
  SetControlId(time_base_list_, 1073);
  time_base_list_->setGeometry(DuRect(98, 13, 28, 12));
  time_base_list_->addItem(QStringLiteral("한국"));
  connect(time_base_list_, &QComboBox::activated, this, [this](int index) {
    parts_.engine.settings().kor_time_base = index;
    update();
  });
  date_edit_ = MakeReadOnlyEdit(w, 1227, DuRect(127, 13, 43, 12));
  time_edit_ = MakeReadOnlyEdit(w, 1054, DuRect(171, 13, 37, 12));
  item_list_ = new QComboBox(w);
  SetControlId(item_list_, 1303);
  item_list_->setGeometry(DuRect(223, 13, 74, 13));
  // Only the operator's own choice changes the item; filling the list never does.
  connect(item_list_, &QComboBox::activated, this, &CTolvenDlg::ItemChosen);
  auto* item_setup = new QPushButton(QStringLiteral("종목설정"), w);
  SetControlId(item_setup, 1108);
  connect(item_setup, &QPushButton::clicked, this, [this] {
    ItemSetDialog dialog(PanelContext{parts_.engine, parts_.store, *this}, this);
    dialog.exec();
  });
  item_setup->setGeometry(DuRect(300, 13, 34, 13));
  counter_list_ = new QComboBox(w);
  SetControlId(counter_list_, 1074);
  counter_list_->setGeometry(DuRect(343, 13, 41, 12));
  counter_list_->addItems(
      {QStringLiteral("틱카운트"), QStringLiteral("디스턴스"), QStringLiteral("추세변동")});
  connect(counter_list_, &QComboBox::activated, this, [this](int index) {
    counter_choice_ = index;
    ShowCounter();
  });
  counter_edit_ = MakeReadOnlyEdit(w, 1100, DuRect(385, 13, 26, 12));
  counter_edit_->setAlignment(Qt::AlignCenter);
  counter_edit_->setStyleSheet(QStringLiteral("color: black;"));
  QFont title_font(QStringLiteral("Tahoma"));
  title_font.setPixelSize(15);
  title_font.setBold(true);
  QLabel* company =
      MakeLabel(w, 1311, QStringLiteral("벨카노증권 해외선물"), DuRect(421, 9, 71, 8));
  QLabel* system = MakeLabel(w, 1312, QStringLiteral("트레빅 시스템2"), DuRect(421, 21, 52, 8));
  for (QLabel* label : {company, system}) {
    label->setStyleSheet(QStringLiteral("color: rgb(240,30,15);"));
    // The labels keep their template places: a stand-in font wider than the template's is
    // narrowed until the text fits (the version label stands right after the second one).
    QFont font = title_font;
    const int room = label->width();
    for (int stretch = 100; stretch >= 70; stretch -= 2) {
      font.setStretch(stretch);
      if (QFontMetrics(font).horizontalAdvance(label->text()) <= room) {
        break;
      }
    }
    label->setFont(font);
  }
  MakeLabel(w, 1163, QStringLiteral("v 1.0.0"), DuRect(476, 21, 25, 8));
  sound_off_box_ = new QCheckBox(QStringLiteral("Sound Off"), w);
  SetControlId(sound_off_box_, 1192);
  sound_off_box_->setGeometry(DuRect(504, 9, 47, 8));
  connect(sound_off_box_, &QCheckBox::toggled, this, [this](bool on) { sound_off_ = on; });
  topmost_box_ = new QCheckBox(QStringLiteral("항상위로"), w);
  SetControlId(topmost_box_, 1191);
  topmost_box_->setGeometry(DuRect(504, 21, 40, 8));
  connect(topmost_box_, &QCheckBox::clicked, this, &CTolvenDlg::SetTopmost);

  auto* frame = new QGroupBox(w);
  SetControlId(frame, 1048);
  frame->setGeometry(DuRect(7, 35, 408, 52));
  status_list_ = new QTableWidget(1, kStatusColumnCount, w);
  SetControlId(status_list_, 1011);
  status_list_->setGeometry(DuRect(15, 47, 392, 32));
  const char* titles[kStatusColumnCount] = {"종목코드", "현재가",   "추세",     "포지션",
                                            "잔고",     "평균단가", "평가손익", "통화",
                                            "추세패턴", "매매패턴", "비고"};
  const int widths[kStatusColumnCount] = {70, 80, 45, 50, 40, 80, 65, 35, 70, 70, 75};
  QStringList header_texts;
  for (const char* title : titles) {
    header_texts << QString::fromUtf8(title);
  }
  status_list_->setHorizontalHeaderLabels(header_texts);
  for (int column = 0; column < kStatusColumnCount; ++column) {
    status_list_->setColumnWidth(column, widths[column]);
    auto* item = new QTableWidgetItem();
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled);
    status_list_->setItem(0, column, item);
  }
  status_list_->verticalHeader()->hide();
  status_list_->horizontalHeader()->setStyleSheet(QStringLiteral(
      "QHeaderView::section { background-color: rgb(202,1,255); color: white; border: 0px; }"));
  status_list_->setRowHeight(0, status_list_->verticalHeader()->defaultSectionSize() + 10);
  status_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  status_list_->setShowGrid(true);
  status_list_->setWordWrap(false);
  status_list_->setItemDelegateForColumn(2, new TrendPictureDelegate(status_list_));
  status_list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  tabs_ = new QTabWidget(w);
  SetControlId(tabs_, 1166);
  tabs_->setGeometry(DuRect(7, 86, 409, 323));
  PanelContext context{parts_.engine, parts_.store, *this};
  if (parts_.panels) {
    panels_ = parts_.panels(context, w);
  }
  QWidget* trades = panels_ ? panels_->TradesPage() : new QWidget();
  QWidget* indicators = panels_ ? panels_->IndicatorPage() : new QWidget();
  run_log_panel_ = new CTab4Panel(nullptr);
  tabs_->addTab(trades, QStringLiteral("매매현황"));
  tabs_->addTab(indicators, QStringLiteral("지표현황"));
  tabs_->addTab(run_log_panel_, QStringLiteral("실행로그"));
  live_chart_ = new LiveChart(parts_.engine, parts_.store);
  tabs_->addTab(live_chart_, QStringLiteral("차트"));
  tabs_->setCurrentIndex(0);

  buy_ =
      MakeButton(w, 1059, QStringLiteral("매수"), DuRect(7, 416, 43, 32), kRisingColour, Qt::white);
  sell_ = MakeButton(w, 1058, QStringLiteral("매도"), DuRect(54, 416, 43, 32), kFallingColour,
                     Qt::white);
  liquidate_ = MakeButton(w, 1055, QStringLiteral("일괄청산"), DuRect(100, 416, 43, 32), Qt::black,
                          Qt::white);
  cancel_all_ = MakeButton(w, 1056, QStringLiteral("일괄취소"), DuRect(147, 416, 43, 32),
                           QColor(94, 94, 94), Qt::white);
  reset_ = MakeButton(w, 1060, QStringLiteral("리셋"), DuRect(220, 424, 26, 16),
                      QColor(250, 250, 250), Qt::black);
  auto* control_host = new QWidget(w);
  SetControlId(control_host, 1329);
  control_host->setGeometry(DuRect(253, 427, 16, 10));
  control_host->hide();
  start_ = MakeButton(w, 1177, QStringLiteral("시작"), DuRect(281, 416, 42, 32), kLightButton,
                      Qt::black);
  start_->SetStyleProvider([this] { return StartStyle(); });
  pause_ = MakeButton(w, 1179, QStringLiteral("일시정지"), DuRect(327, 416, 42, 32), kLightButton,
                      Qt::black);
  pause_->SetStyleProvider([this] {
    return trading_state_ == kStatePaused
               ? ButtonStyle{kDarkButton, Qt::white, QStringLiteral("일시정지")}
               : ButtonStyle{kLightButton, Qt::black, QStringLiteral("일시정지")};
  });
  stop_ = MakeButton(w, 1178, QStringLiteral("종료"), DuRect(373, 416, 42, 32), kLightButton,
                     Qt::black);
  stop_->SetStyleProvider([this] {
    if (trading_state_ <= 0 || trading_state_ == kStatePaused) {
      return ButtonStyle{kLightButton, Qt::black, QStringLiteral("종료")};
    }
    if (trading_state_ == kStateDayGoal) {
      return ButtonStyle{kRisingColour, Qt::white, QStringLiteral("일목표달성")};
    }
    if (trading_state_ == kStateDayLoss) {
      return ButtonStyle{kFallingColour, Qt::white, QStringLiteral("일손실초과")};
    }
    return ButtonStyle{kDarkButton, Qt::white, QStringLiteral("종료")};
  });
  auto* apply = MakeButton(w, 1276, QStringLiteral("적용"), DuRect(433, 422, 50, 18),
                           QColor(40, 0, 59), Qt::white);
  auto* cancel = MakeButton(w, 1278, QStringLiteral("취소"), DuRect(485, 422, 50, 18),
                            QColor(47, 47, 47), Qt::white);
  trading_buttons_ = {start_, pause_, stop_, liquidate_, cancel_all_, reset_, buy_, sell_};

  connect(start_, &QPushButton::clicked, this, [this] {
    WriteRunLog("사용자에 의해 시작 명령이 전송되었습니다.");
    Start();
  });
  connect(pause_, &QPushButton::clicked, this, [this] {
    WriteRunLog("사용자에 의해 일시정지 명령이 전송되었습니다.");
    Pause();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    WriteRunLog("사용자에 의해 종료 명령이 전송되었습니다.");
    Stop();
  });
  connect(liquidate_, &QPushButton::clicked, this, [this] {
    WriteRunLog("일괄청산 대기 작동");
    LiquidateAll();
  });
  connect(cancel_all_, &QPushButton::clicked, this, [this] {
    WriteRunLog("일괄취소 대기 작동");
    CancelPendingEntry();
  });
  connect(buy_, &QPushButton::clicked, this, [this] {
    WriteRunLog("매수진입 대기 작동");
    UserEntry(kSideBuy);
  });
  connect(sell_, &QPushButton::clicked, this, [this] {
    WriteRunLog("매도진입 대기 작동");
    UserEntry(kSideSell);
  });
  connect(reset_, &QPushButton::clicked, this, &CTolvenDlg::Reset);
  connect(apply, &QPushButton::clicked, this, &CTolvenDlg::ApplySettings);
  connect(cancel, &QPushButton::clicked, this, &CTolvenDlg::FillSettingsPanel);
}

void CTolvenDlg::BuildShortcuts() {
  // Function keys act while this window is the active one (not inside its modal dialogs,
  // which are windows of their own) and only when their button could be pressed.
  struct Key {
    Qt::Key key;
    std::function<void()> action;
    OwnerDrawnButton* CTolvenDlg::*button;
  };
  const Key keys[] = {
      {Qt::Key_F1, [this] { UserEntry(kSideBuy); }, &CTolvenDlg::buy_},
      {Qt::Key_F2, [this] { UserEntry(kSideSell); }, &CTolvenDlg::sell_},
      {Qt::Key_F3, [this] { Start(); }, &CTolvenDlg::start_},
      {Qt::Key_F4, [this] { Stop(); }, &CTolvenDlg::stop_},
      {Qt::Key_F5, [this] { Pause(); }, &CTolvenDlg::pause_},
      {Qt::Key_F6, [this] { LiquidateAll(); }, &CTolvenDlg::liquidate_},
      {Qt::Key_F7, [this] { CancelPendingEntry(); }, &CTolvenDlg::cancel_all_},
      {Qt::Key_F11, [this] { LiquidateNewestSet(); }, &CTolvenDlg::liquidate_},
      {Qt::Key_F12, [this] { ApplySettings(); }, nullptr},
  };
  for (const Key& key : keys) {
    auto* shortcut = new QShortcut(QKeySequence(key.key), this);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setObjectName(QKeySequence(key.key).toString());
    const auto button = key.button;
    connect(shortcut, &QShortcut::activated, this, [this, action = key.action, button] {
      if (button != nullptr && !(this->*button)->isEnabled()) {
        return;
      }
      action();
    });
  }
}

// ---- display operations ----

void CTolvenDlg::WriteRunLog(std::string_view text) {
  if (run_log_panel_ == nullptr) {
    return;
  }
  run_log_panel_->WriteLine(text, parts_.engine.clock_text(), parts_.clock.Now());
}

void CTolvenDlg::RefreshStatusRow(int slot) {
  status_slot_ = slot;
  status_dirty_ = true;
  if (!status_timer_.isActive()) {
    status_timer_.start();
  }
}

void CTolvenDlg::FlushStatusRow() {
  status_timer_.stop();
  status_dirty_ = false;
  const StatusRow row = BuildStatusRow(parts_.engine, status_slot_, trading_state_);
  for (int column = 0; column < kStatusColumnCount; ++column) {
    QTableWidgetItem* item = status_list_->item(0, column);
    const StatusCell& cell = row.cells[static_cast<std::size_t>(column)];
    item->setText(cell.text);
    item->setForeground(cell.text_colour.isValid() ? QBrush(cell.text_colour) : QBrush());
    item->setBackground(cell.background.isValid() ? QBrush(cell.background) : QBrush());
  }
  status_list_->item(0, 2)->setData(kPictureRole, row.picture);
  if (row.picture != last_picture_) {
    if (row.picture > 0) {
      PlaySoundCode(8);
    } else if (row.picture < 0) {
      PlaySoundCode(9);
    }
    last_picture_ = row.picture;
  }
}

void CTolvenDlg::SetTradingState(std::int32_t code) {
  trading_state_ = code;
  ApplyStateSideEffects();
  update();
}

void CTolvenDlg::ApplyStateSideEffects() {
  for (OwnerDrawnButton* button : trading_buttons_) {
    button->update();
  }
  if (trading_state_ == kStateTrading && !EngineStopped()) {
    EnableTradingButtons(true);
    tabs_->setEnabled(true);
  } else if (trading_state_ == kStateTradingTimeOver) {
    tabs_->setCurrentWidget(run_log_panel_);
    EnableTradingButtons(false);
    tabs_->setEnabled(false);
  }
}

void CTolvenDlg::EnableTradingButtons(bool on) {
  for (OwnerDrawnButton* button : trading_buttons_) {
    button->setEnabled(on);
  }
}

void CTolvenDlg::ShowAccountNumber() {
  account_edit_->setText(QString::fromUtf8(parts_.engine.login().account_number));
}

void CTolvenDlg::ShowCounter() {
  const TradingEngine& engine = parts_.engine;
  const ItemSlot& slot = engine.slot(0);
  std::int64_t value = 0;
  if (counter_choice_ == 0) {
    value = engine.settings().trade_type == 2 ? slot.chart.trend_tick_count
                                              : slot.chart.brick_tick_count;
  } else if (counter_choice_ == 1) {
    value = engine.signals().distance;
  } else {
    value = engine.signals().pull_back;
  }
  counter_edit_->setText(QString::number(value));
}

void CTolvenDlg::ShowClock() {
  const QString clock = QString::fromLatin1(parts_.engine.clock_text());
  if (clock.size() < 14) {
    return;
  }
  date_edit_->setText(clock.mid(0, 4) + '-' + clock.mid(4, 2) + '-' + clock.mid(6, 2));
  time_edit_->setText(clock.mid(8, 2) + ':' + clock.mid(10, 2) + ':' + clock.mid(12, 2));
}

void CTolvenDlg::ClearManualStopLoss() {
  if (panels_) {
    panels_->ClearManualStopLoss();
  }
}

void CTolvenDlg::PlaySoundCode(int code) {
  if (!sound_off_) {
    parts_.sounds.Play(code);
  }
}

void CTolvenDlg::FillSettingsPanel() {
  if (!parts_.engine.settings().loaded) {
    return;
  }
  PutItemListOnCurrent();
  time_base_list_->setCurrentIndex(parts_.engine.settings().kor_time_base);
  counter_list_->setCurrentIndex(counter_choice_);
  if (panels_) {
    panels_->FillSettingsPanel();
  }
}

void CTolvenDlg::ShowEngineMessage(std::string_view text) {
  parts_.prompter.Inform(Text(text));
}

void CTolvenDlg::ResetDisplays() {
  if (panels_) {
    panels_->ResetDisplays();
  }
}

void CTolvenDlg::RefreshAccountPanel(int slot) {
  if (panels_) {
    panels_->RefreshAccountPanel(slot);
  }
}

void CTolvenDlg::RefreshQuote(int slot) {
  if (panels_) {
    panels_->RefreshQuote(slot);
  }
  ShowCounter();
}

void CTolvenDlg::RefreshChart(int slot) {
  if (panels_) {
    panels_->RefreshChart(slot);
  }
  if (live_chart_ != nullptr) {
    live_chart_->EngineChanged(slot);
  }
}

void CTolvenDlg::RefreshEntryExitPanel(int slot) {
  if (panels_) {
    panels_->RefreshEntryExitPanel(slot);
  }
}

void CTolvenDlg::StartReserveRestartTimer(std::int32_t milliseconds) {
  reserve_timer_.start(milliseconds);
}

// ---- what the panels ask of the window ----

void CTolvenDlg::ShowMessage(const QString& text) {
  parts_.prompter.Inform(text);
}

bool CTolvenDlg::AskYesNo(const QString& text) {
  return parts_.prompter.Ask(text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CTolvenDlg::LiquidateNewestSet() {
  if (!EngineStopped()) {
    parts_.commands.LiquidateNewestSet();
  }
}

void CTolvenDlg::RequestTradeHistoryRefresh() {
  if (panels_) {
    panels_->RefreshTradeHistory();
  }
}

void CTolvenDlg::RequestAccountRowsRefresh() {
  RefreshAccountPanel(0);
}

void CTolvenDlg::RecomputeTradingWindow() {
  parts_.commands.RecomputeTradingWindow();
}

void CTolvenDlg::ItemListChanged() {
  item_list_->clear();
  PutItemListOnCurrent();
}

std::filesystem::path CTolvenDlg::ExportFolder() const {
  return parts_.home;
}

LocalTime CTolvenDlg::LocalNow() const {
  return parts_.clock.Now();
}

// ---- messages ----

void CTolvenDlg::Receive(const Message& message) {
  switch (message.code) {
    case kMsgTrDone:
      parts_.engine.HandleEvent(static_cast<std::int32_t>(message.wparam), message.lparam);
      break;
    case kMsgExitWhenFlat:
      Exit(ExitVariant::kFlat);
      break;
    case kMsgDayGoalReached:
      ShowDayGoalNotice();
      break;
    case kMsgSettingsChanged:
    case kMsgPeerQuery:
    case kMsgPeerAttach:
      ReceivePeer(message.code, message.wparam, QString());
      break;
    default:
      break;
  }
}

void CTolvenDlg::ReceivePeer(std::uint32_t code, std::int64_t wparam, const QString& text) {
  switch (code) {
    case kMsgSettingsChanged:
      SettingsChanged();
      break;
    case kMsgPeerQuery:
      PeerReply();
      break;
    case kMsgPeerAttach:
      if (wparam > 0) {
        ++parts_.instances.value;
        peer_title_ = text;
      } else {
        --parts_.instances.value;
        peer_title_.clear();
      }
      break;
    default:
      break;
  }
}

void CTolvenDlg::ShowDayGoalNotice() {
  CMessageDialog dialog(this);
  dialog.SetTexts(QStringLiteral("오늘의 목표수익이 달성되었습니다."),
                  QStringLiteral("축하합니다."));
  dialog.exec();
}

void CTolvenDlg::SettingsChanged() {
  // Before the first load there are no settings in force to replace.
  if (!parts_.engine.settings().loaded || EngineStopped()) {
    return;
  }
  if (panels_) {
    panels_->ReloadSettings();
  }
  // The panel shows what is now in force, so a later "적용" cannot bring old values back.
  FillSettingsPanel();
}

void CTolvenDlg::PeerReply() {
  if (parts_.peers == nullptr) {
    return;
  }
  const QString reply = QString::fromUtf8(parts_.engine.login().account_number) + '|' +
                        QString::number(parts_.instances.value);
  parts_.peers->SendToWindow(QString::fromUtf8(kPeerLoginTitle), kMsgPeerReply, 0, reply);
}

// ---- commands ----

bool CTolvenDlg::EngineStopped() const {
  const RunControl& control = parts_.engine.control();
  return control.shut_down || control.shutting_down || program_ended_;
}

ButtonStyle CTolvenDlg::StartStyle() const {
  return trading_state_ == kStateTrading ? ButtonStyle{QColor(19, 178, 93), Qt::white, {}}
                                         : ButtonStyle{kLightButton, Qt::black, {}};
}

void CTolvenDlg::Start() {
  if (EngineStopped()) {
    return;  // a stopped engine never trades again
  }
  parts_.engine.Start();
  SetTradingState(kStateTrading);
  RefreshStatusRow(0);
}

void CTolvenDlg::Pause() {
  if (EngineStopped()) {
    return;
  }
  parts_.engine.Pause();
  SetTradingState(kStatePaused);
  RefreshStatusRow(0);
}

void CTolvenDlg::Stop() {
  if (EngineStopped()) {
    return;
  }
  parts_.engine.Stop();
  SetTradingState(kStateStopped);
  RefreshStatusRow(0);
}

void CTolvenDlg::LiquidateAll() {
  if (!EngineStopped()) {
    parts_.commands.LiquidateAll();
  }
}

void CTolvenDlg::CancelPendingEntry() {
  if (!EngineStopped()) {
    parts_.commands.CancelPendingEntry();
  }
}

void CTolvenDlg::UserEntry(std::int32_t side) {
  if (!EngineStopped()) {
    parts_.commands.UserEntry(side);
  }
}

void CTolvenDlg::Reset() {
  WriteRunLog("리셋 대기 작동");
  if (parts_.prompter.Ask(QStringLiteral("현재 매매정보를 초기화 하시겠습니까?"),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes &&
      !EngineStopped()) {
    parts_.commands.ResetBook();
  }
}

void CTolvenDlg::ApplySettings() {
  if (panels_ && !EngineStopped()) {
    panels_->ApplySettings();
  }
}

void CTolvenDlg::ReserveRestartTimerFired() {
  reserve_timer_.stop();
  if (EngineStopped()) {
    return;
  }
  parts_.engine.EndReserveWait();
  SetTradingState(kStateTrading);
  RefreshStatusRow(0);
}

void CTolvenDlg::Exit(ExitVariant variant) {
  if (program_ended_) {
    return;
  }
  switch (variant) {
    case ExitVariant::kClose:
      WriteRunLog("종료 대기 작동");
      break;
    case ExitVariant::kMenu:
      WriteRunLog("메뉴 종료항목 클릭");
      break;
    case ExitVariant::kFlat:
      WriteRunLog("런처종료 대기 작동");
      break;
  }
  TradingEngine& engine = parts_.engine;
  const bool engine_running = !engine.control().shut_down && !engine.control().shutting_down;
  if (engine_running && engine.slot(0).position.quantity > 0) {
    const QMessageBox::StandardButton answer = parts_.prompter.Ask(
        QStringLiteral("현재 미결제 잔고가 있습니다. 그래도 바로 종료하시겠습니까?\n\n'예' 클릭시 "
                       "바로 종료\n\n'아니오' 클릭시 현재잔고 청산후 종료"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel || program_ended_) {
      return;
    }
    if (answer == QMessageBox::No) {
      engine.control().state_announced = true;
      engine.SetCloseWhenFlat(true);
      if (!parts_.commands.LiquidateAll()) {
        engine.SetCloseWhenFlat(false);  // nothing could be sent: no flat notice will come
      }
      return;  // the program ends with message 2533 once flat
    }
  }
  // An entry order is out: its cancel is asked for and the program ends once it is
  // confirmed, whether or not a position is held (the flat notice would never come while
  // one is). Asked a second time, the program ends at once.
  if (engine_running && engine.slot(0).orders.pending_entry_set >= 1 && !end_after_cancel_) {
    end_after_cancel_ = true;
    engine.control().state_announced = true;
    engine.SetCloseWhenFlat(true);
    parts_.commands.EndAfterEntryCancel();
    return;
  }
  EndProgram();
}

void CTolvenDlg::EndProgram() {
  if (program_ended_) {
    return;
  }
  // Every way out shuts the engine down before it is destroyed; a second call does nothing.
  parts_.engine.Shutdown();
  program_ended_ = true;
  status_timer_.stop();
  reserve_timer_.stop();
  Q_EMIT ProgramEnded();
  done(QDialog::Accepted);
}

void CTolvenDlg::closeEvent(QCloseEvent* event) {
  if (program_ended_) {
    event->accept();
    return;
  }
  event->ignore();
  Exit(ExitVariant::kClose);
}

void CTolvenDlg::reject() {
  // Escape does not end the program; the close box goes through closeEvent.
  if (program_ended_) {
    QDialog::reject();
  }
}

void CTolvenDlg::ItemChosen(int index) {
  if (index == current_item_index_) {
    return;  // the item already traded
  }
  const ItemSlot& slot = parts_.engine.slot(0);
  const bool yes = parts_.prompter.Ask(QStringLiteral("현재 종목을 변경하시겠습니까?"),
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  // Notices of a pending entry or of open sets would be lost with the item.
  const bool busy =
      slot.position.quantity >= 1 || slot.orders.pending_entry_set >= 1 || slot.book.open_count > 0;
  if (!yes || busy || EngineStopped()) {
    parts_.prompter.Inform(QStringLiteral("현재 종목의 잔고를 청산 후 종목을 변경해 주세요."));
    PutItemListOnCurrent();
    return;
  }
  WriteRunLog("종목변경 시작");
  current_item_index_ = index;
  parts_.store.SetCurrentItem(index);
  parts_.engine.ChangeItem(index);
}

void CTolvenDlg::PutItemListOnCurrent() {
  if (item_list_->count() == 0) {
    ItemList list;
    const int stored = LoadItemList(parts_.store, list);
    if (stored >= 0) {
      current_item_index_ = stored;
    }
    for (int i = 0; i < kShownItemCount; ++i) {
      if (list.entries[i].name[0] == '\0') {
        break;
      }
      item_list_->addItem(QString::fromUtf8(list.entries[i].name));
    }
  }
  item_list_->setCurrentIndex(current_item_index_);
}

void CTolvenDlg::SetTopmost(bool on) {
  always_on_top_ = on;
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) {
    show();
  }
}

void CTolvenDlg::OpenUserGuide() {
  if (!parts_.user_guide_address.isEmpty()) {
    QDesktopServices::openUrl(QUrl(parts_.user_guide_address));
  }
}

void CTolvenDlg::OpenAbout() {
  QDialog about(this);
  about.setObjectName(QStringLiteral("100"));
  about.setWindowTitle(QStringLiteral("벨카노증권 해외선물 트레빅 시스템2 버전"));
  about.setFixedSize(Du(170), Du(62));
  auto* icon = new QLabel(&about);
  icon->setPixmap(windowIcon().pixmap(32, 32));
  icon->setGeometry(DuRect(11, 17, 21, 20));
  auto* text = new QLabel(QStringLiteral("Ver. 1.0.0"), &about);
  text->setGeometry(DuRect(40, 14, 114, 8));
  auto* ok = new QPushButton(QStringLiteral("확인"), &about);
  SetControlId(ok, 1);
  ok->setGeometry(DuRect(113, 41, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, &about, &QDialog::accept);
  about.exec();
}

}  // namespace trevik
