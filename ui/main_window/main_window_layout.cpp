/*
 * Builds the main window's widgets at the fixed places of template 102, tags each with a control
 * id and wires them to the window's commands. BuildMenu must run before BuildControls, which
 * places the client area under the menu bar. BuildControls also creates the panel set through the
 * PanelFactory, fills the tab control, and installs style providers that recolour the start, pause
 * and stop buttons from trading_state_ whenever they are drawn. BuildShortcuts maps function keys
 * to the same commands, gated by the enabled state of their buttons. The menu's actions end in the
 * user guide, the strategy dialog, the about box or Exit.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <array>

#include "engine/trading_engine.h"
#include "engine/trading_states.h"
#include "ui/chart/live_chart.h"
#include "ui/common/dialog_units.h"
#include "ui/controls/control_lookup.h"
#include "ui/dialogs/item_set_dialog.h"
#include "ui/dialogs/strategy_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/status_row.h"
#include "ui/main_window/trend_picture.h"
#include "ui/run_log/run_log_panel.h"

// The controls of the main window's template (102), its menu, its function keys and the looks
// of its owner-drawn buttons.

namespace trevik {
namespace {

// The inactive fill and the active fill shared by the start, pause and stop button styles.
const QColor kLightButton(242, 242, 242);
const QColor kDarkButton(20, 41, 64);

// Each helper creates the widget as a child of parent, so it is deleted along with the parent. It
// also tags the widget with its control id and sets its geometry.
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

// These colours are the button's fixed look; the buttons given a style provider later take their
// look from it instead.
OwnerDrawnButton* MakeButton(QWidget* parent, int id, const QString& text, QRect place,
                             const QColor& fill, const QColor& text_colour) {
  auto* button = new OwnerDrawnButton(text, parent);
  SetControlId(button, id);
  button->setGeometry(place);
  button->SetColours(fill, text_colour);
  return button;
}
}  // namespace

void CTolvenDlg::BuildMenu() {
  menu_ = new QMenuBar(this);
  QMenu* program = menu_->addMenu(QStringLiteral("프로그램"));
  QAction* guide = program->addAction(QStringLiteral("사용설명서"));
  // Each action carries its command number as its object name, in the same way the controls carry
  // their ids.
  guide->setObjectName(QStringLiteral("32782"));
  connect(guide, &QAction::triggered, this, &CTolvenDlg::OpenUserGuide);
  QAction* quit = program->addAction(QStringLiteral("끝내기(&X)"));
  quit->setObjectName(QStringLiteral("32775"));
  // The menu exit goes through Exit like the close box, so an open position or an outstanding
  // entry is handled the same way; only the logged line differs.
  connect(quit, &QAction::triggered, this, [this] { Exit(ExitVariant::kMenu); });
  QMenu* settings = menu_->addMenu(QStringLiteral("설정"));
  QAction* strategy = settings->addAction(QStringLiteral("매매전략 설정"));
  strategy->setObjectName(QStringLiteral("32780"));
  connect(strategy, &QAction::triggered, this, [this] {
    // The dialog lives on the stack only for exec, so the SettingsReloaded connection ends when
    // the dialog is destroyed.
    CStrategyDialog dialog(PanelContext{parts_.engine, parts_.store, *this},
                           parts_.master_admin_password, this);
    // Settings rewritten from outside while it is open (message 3034) replace what it shows,
    // so its "적용" can never write the old values back.
    connect(this, &CTolvenDlg::SettingsReloaded, &dialog, &CStrategyDialog::ReloadFromEngine);
    dialog.exec();
  });
  QMenu* version = menu_->addMenu(QStringLiteral("버전"));
  QAction* about =
      version->addAction(QStringLiteral("벨카노증권 해외선물 트레빅 시스템2 버전(&A)"));
  about->setObjectName(QStringLiteral("32776"));
  connect(about, &QAction::triggered, this, &CTolvenDlg::OpenAbout);
}

void CTolvenDlg::BuildControls() {
  using namespace window_template;
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  // The client area starts at the menu bar's height, which the constructor's fixed size also adds.
  client_->setGeometry(0, menu_->sizeHint().height(), Du(kWidth), Du(kHeight));
  QWidget* w = client_;

  MakeLabel(w, 1162, QStringLiteral("계좌"), DuRect(10, 15, 17, 8));
  account_edit_ = MakeReadOnlyEdit(w, 1057, DuRect(28, 13, 55, 12));
  time_base_list_ = new QComboBox(w);
  SetControlId(time_base_list_, 1073);
  time_base_list_->setGeometry(DuRect(98, 13, 28, 12));
  time_base_list_->addItem(QStringLiteral("한국"));
  // The chosen index is written straight into the engine's settings, and the window is repainted.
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
    // A modal dialog on the stack; it gets the same engine, store and host as the panels.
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
    // The choice is kept in the window only, and the edit is refreshed at once rather than waiting
    // for the next quote.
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
      MakeLabel(w, 1311, QStringLiteral("벨카노증권 해외선물"), DuRect(kColumnLeft - 1, 9, 71, 8));
  QLabel* system =
      MakeLabel(w, 1312, QStringLiteral("트레빅 시스템2"), DuRect(kColumnLeft - 1, 21, 52, 8));
  // Each title label is coloured red. Its font stretch then drops from 100 in steps of 2 until the
  // text's advance fits the label's width. If it is still too wide at 70, stretch 70 is kept.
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
  MakeLabel(w, 1163, QStringLiteral("v 1.0.0"), DuRect(kColumnLeft + 54, 21, 25, 8));
  sound_off_box_ = new QCheckBox(QStringLiteral("Sound Off"), w);
  SetControlId(sound_off_box_, 1192);
  sound_off_box_->setGeometry(DuRect(kColumnLeft + 82, 9, 47, 8));
  // toggled fires on any change of the box. The topmost box uses clicked, which fires only for the
  // operator, and this is why the constructor calls SetTopmost itself.
  connect(sound_off_box_, &QCheckBox::toggled, this, [this](bool on) { sound_off_ = on; });
  topmost_box_ = new QCheckBox(QStringLiteral("항상위로"), w);
  SetControlId(topmost_box_, 1191);
  topmost_box_->setGeometry(DuRect(kColumnLeft + 82, 21, 40, 8));
  connect(topmost_box_, &QCheckBox::clicked, this, &CTolvenDlg::SetTopmost);

  auto* frame = new QGroupBox(w);
  SetControlId(frame, 1048);
  frame->setGeometry(DuRect(7, 35, 408, 52));
  // A one-row table whose cells FlushStatusRow rewrites in place.
  status_list_ = new QTableWidget(1, kStatusColumnCount, w);
  SetControlId(status_list_, 1011);
  status_list_->setGeometry(DuRect(15, 47, 392, 32));
  const char* titles[kStatusColumnCount] = {"종목코드", "현재가",   "추세",     "포지션",
                                            "잔고",     "평균단가", "평가손익", "통화",
                                            "추세패턴", "매매패턴", "비고"};
  QStringList header_texts;
  for (const char* title : titles) {
    header_texts << QString::fromUtf8(title);
  }
  // The panels' dialog font: eleven columns of the widest realistic figures fit the row.
  QFont status_font = status_list_->font();
  status_font.setPixelSize(kStatusFontPixels);
  status_list_->setFont(status_font);
  status_list_->setHorizontalHeaderLabels(header_texts);
  const std::array<int, kStatusColumnCount> widths =
      StatusColumnWidths(QFontMetrics(status_list_->font()), header_texts, Du(392) - 2);
  for (int column = 0; column < kStatusColumnCount; ++column) {
    status_list_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    // One item is created per column, once. FlushStatusRow relies on these items existing and only
    // changes their text, colours and data.
    auto* item = new QTableWidgetItem();
    item->setTextAlignment(Qt::AlignCenter);
    // Only ItemIsEnabled is set, so the cells can be neither selected nor edited.
    item->setFlags(Qt::ItemIsEnabled);
    status_list_->setItem(0, column, item);
  }
  status_list_->verticalHeader()->hide();
  // The header is one colour over its whole width, right of the last column too.
  status_list_->horizontalHeader()->setStyleSheet(
      QStringLiteral("QHeaderView { background-color: rgb(202,1,255); }"
                     "QHeaderView::section { background-color: rgb(202,1,255); color: white; "
                     "border: 0px; }"));
  status_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row is made 10 pixels taller than the default section size, which leaves room for the
  // trend picture.
  status_list_->setRowHeight(0, status_list_->verticalHeader()->defaultSectionSize() + 10);
  status_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  status_list_->setShowGrid(true);
  status_list_->setWordWrap(false);
  status_list_->setItemDelegateForColumn(2, NewTrendPictureDelegate(status_list_));
  status_list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  tabs_ = new QTabWidget(w);
  SetControlId(tabs_, 1166);
  tabs_->setGeometry(DuRect(kTabAreaLeft, kTabAreaTop, kTabAreaWidth, kTabAreaHeight));
  PanelContext context{parts_.engine, parts_.store, *this};
  // With an empty factory, panels_ stays null, blank pages fill the first two tabs, and each
  // forward in the window skips the panels.
  if (parts_.panels) {
    panels_ = parts_.panels(context, w);
  }
  QWidget* trades = panels_ ? panels_->TradesPage() : new QWidget();
  QWidget* indicators = panels_ ? panels_->IndicatorPage() : new QWidget();
  // The panel is created without a parent; addTab gives it the tab control as parent.
  run_log_panel_ = new CTab4Panel(nullptr);
  tabs_->addTab(trades, QStringLiteral("매매현황"));
  tabs_->addTab(indicators, QStringLiteral("지표현황"));
  tabs_->addTab(run_log_panel_, QStringLiteral("실행로그"));
  // The chart reads the engine and the store directly and is told about changes through
  // RefreshChart.
  live_chart_ = new LiveChart(parts_.engine, parts_.store);
  tabs_->addTab(live_chart_, QStringLiteral("차트"));
  tabs_->setCurrentIndex(0);

  buy_ = MakeButton(w, 1059, QStringLiteral("매수"), DuRect(7, kButtonRowTop, 43, 32),
                    kRisingColour, Qt::white);
  sell_ = MakeButton(w, 1058, QStringLiteral("매도"), DuRect(54, kButtonRowTop, 43, 32),
                     kFallingColour, Qt::white);
  liquidate_ = MakeButton(w, 1055, QStringLiteral("일괄청산"), DuRect(100, kButtonRowTop, 43, 32),
                          Qt::black, Qt::white);
  cancel_all_ = MakeButton(w, 1056, QStringLiteral("일괄취소"), DuRect(147, kButtonRowTop, 43, 32),
                           QColor(94, 94, 94), Qt::white);
  reset_ = MakeButton(w, 1060, QStringLiteral("리셋"), DuRect(220, kButtonRowTop + 8, 26, 16),
                      QColor(250, 250, 250), Qt::black);
  auto* control_host = new QWidget(w);
  SetControlId(control_host, 1329);
  control_host->setGeometry(DuRect(253, kButtonRowTop + 11, 16, 10));
  control_host->hide();
  start_ = MakeButton(w, 1177, QStringLiteral("시작"), DuRect(281, kButtonRowTop, 42, 32),
                      kLightButton, Qt::black);
  // The style providers read trading_state_ each time their button is drawn; ApplyStateSideEffects
  // triggers that redraw.
  start_->SetStyleProvider([this] { return StartStyle(); });
  pause_ = MakeButton(w, 1179, QStringLiteral("일시정지"), DuRect(327, kButtonRowTop, 42, 32),
                      kLightButton, Qt::black);
  pause_->SetStyleProvider([this] {
    // The pause button is dark only while paused; its label never changes.
    return trading_state_ == kStatePaused
               ? ButtonStyle{kDarkButton, Qt::white, QStringLiteral("일시정지")}
               : ButtonStyle{kLightButton, Qt::black, QStringLiteral("일시정지")};
  });
  stop_ = MakeButton(w, 1178, QStringLiteral("종료"), DuRect(373, kButtonRowTop, 42, 32),
                     kLightButton, Qt::black);
  stop_->SetStyleProvider([this] {
    // The stop button is light when the state is 0 or below or paused. The day-goal and day-loss
    // states relabel it in the rising or falling colour. Any other state, trading included, draws
    // it dark with its own label.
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
  // Apply and cancel act on the settings column: apply is refused when the engine is stopped or
  // there are no panels, and cancel refills the column from the engine, dropping unapplied edits.
  auto* apply =
      MakeButton(w, 1276, QStringLiteral("적용"),
                 DuRect(kColumnLeft + 11, kButtonRowTop + 6, 50, 18), QColor(40, 0, 59), Qt::white);
  auto* cancel = MakeButton(w, 1278, QStringLiteral("취소"),
                            DuRect(kColumnLeft + 63, kButtonRowTop + 6, 50, 18), QColor(47, 47, 47),
                            Qt::white);
  // These eight buttons are the ones ApplyStateSideEffects repaints and EnableTradingButtons
  // switches together. Apply and cancel are not among them, so they stay usable while trading is
  // locked.
  trading_buttons_ = {start_, pause_, stop_, liquidate_, cancel_all_, reset_, buy_, sell_};

  connect(start_, &QPushButton::clicked, this, [this] {
    // The line is logged before the command, so it appears even when Start refuses because the
    // engine is stopped; the other buttons behave the same way.
    LogOperatorLine("사용자에 의해 시작 명령이 전송되었습니다.");
    Start();
  });
  connect(pause_, &QPushButton::clicked, this, [this] {
    LogOperatorLine("사용자에 의해 일시정지 명령이 전송되었습니다.");
    Pause();
  });
  connect(stop_, &QPushButton::clicked, this, [this] {
    LogOperatorLine("사용자에 의해 종료 명령이 전송되었습니다.");
    Stop();
  });
  connect(liquidate_, &QPushButton::clicked, this, [this] {
    LogOperatorLine("일괄청산 대기 작동");
    LiquidateAll();
  });
  connect(cancel_all_, &QPushButton::clicked, this, [this] {
    LogOperatorLine("일괄취소 대기 작동");
    CancelPendingEntry();
  });
  connect(buy_, &QPushButton::clicked, this, [this] {
    LogOperatorLine("매수진입 대기 작동");
    UserEntry(kSideBuy);
  });
  connect(sell_, &QPushButton::clicked, this, [this] {
    LogOperatorLine("매도진입 대기 작동");
    UserEntry(kSideSell);
  });
  // Reset logs its own line and asks for confirmation before it resets the book.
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
    // A pointer to member, so the button is looked up on this window when the key is pressed.
    OwnerDrawnButton* CTolvenDlg::*button;
  };
  // F11 is gated by the liquidate button, as F6 is. F12 has no button, so it always calls
  // ApplySettings, which refuses by itself when stopped or when there are no panels. Unlike the
  // buttons, the keys log no operator line.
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
    // WindowShortcut keeps the key to this window. A modal dialog is a separate window, so the key
    // does nothing while it is active.
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setObjectName(QKeySequence(key.key).toString());
    const auto button = key.button;
    connect(shortcut, &QShortcut::activated, this, [this, action = key.action, button] {
      // A disabled button blocks its key, so the keys obey the same lock as EnableTradingButtons.
      if (button != nullptr && !(this->*button)->isEnabled()) {
        return;
      }
      action();
    });
  }
}

ButtonStyle CTolvenDlg::StartStyle() const {
  // The start button is green only while trading; in every other state it takes the light look.
  return trading_state_ == kStateTrading ? ButtonStyle{QColor(19, 178, 93), Qt::white, {}}
                                         : ButtonStyle{kLightButton, Qt::black, {}};
}

void CTolvenDlg::SetTopmost(bool on) {
  always_on_top_ = on;
  // Changing window flags hides a visible window, so the window is shown again. When this is
  // called from the constructor, before the first show, the window stays hidden.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) {
    show();
  }
}

void CTolvenDlg::OpenUserGuide() {
  // An empty address does nothing. Otherwise the desktop's handler opens the address.
  if (!parts_.user_guide_address.isEmpty()) {
    QDesktopServices::openUrl(QUrl(parts_.user_guide_address));
  }
}

void CTolvenDlg::OpenAbout() {
  // The about box lives on the stack for exec; its labels and button are its children and are
  // deleted with it.
  QDialog about(this);
  MarkTemplate(&about, 100);
  about.setWindowTitle(QStringLiteral("벨카노증권 해외선물 트레빅 시스템2 버전"));
  about.setFixedSize(Du(170), Du(62));
  auto* icon = new QLabel(&about);
  // The box shows the window's own icon at 32 by 32.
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
