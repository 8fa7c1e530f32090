/*
 * Builds the fixed-layout strategy settings dialog and binds most of its controls to
 * StrategySettings members through one SettingsBindings table. The trade direction and the
 * administrator password stay outside that table. ReloadFromEngine fills the controls from the
 * engine's settings and locks the administrator row, and EnterAdministratorMode unlocks it after a
 * successful CRootConfirmDlg check. Apply refuses won amounts that do not fit, writes the controls
 * into the engine's live settings, saves them to the store and locks the row again. Apply does
 * anything only once the engine's settings report loaded.
 */
#include "ui/dialogs/strategy_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>

#include "engine/trading_engine.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "ui/common/dialog_units.h"
#include "ui/common/owner_drawn_button.h"
#include "ui/controls/control_lookup.h"
#include "ui/dialogs/root_confirm_dlg.h"
#include "ui/panels/panel_host.h"
#include "ui/panels/panel_widgets.h"

namespace trevik {

namespace {

using S = StrategySettings;

// Adapter for UTF-8 literals, since the tables in Build hold their titles as const char*.
QLabel* Label(QWidget* parent, const char* text, int x, int y, int id = 0) {
  return AddLabel(parent, QString::fromUtf8(text), x, y, id);
}

}  // namespace

// master_password_ is kept for every administrator check, while the operator password is read from
// the settings each time a check runs.
CStrategyDialog::CStrategyDialog(const PanelContext& context, std::string master_password,
                                 QWidget* parent)
    : QDialog(parent), context_(context), master_password_(std::move(master_password)) {
  // Template id 104 scopes every control id below, so FindControl on this dialog never reaches
  // into another template.
  MarkTemplate(this, 104);
  ApplyDialogFont(this);
  setWindowTitle(QStringLiteral("매매전략 설정          "));
  setFixedSize(Du(597), Du(429));
  // Build must run before ReloadFromEngine, which reads the controls and buttons that Build
  // creates.
  Build();
  ReloadFromEngine();
  auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
  // Posted, as the check is a dialog of its own.
  connect(f9, &QShortcut::activated, this,
          [this] { QTimer::singleShot(0, this, [this] { EnterAdministratorMode(); }); });
  auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
  // F12 and the 적용 button both end in Apply.
  connect(f12, &QShortcut::activated, this, [this] { Apply(); });
}

// Each check box made here is bound as kCheck and is returned, so callers can add it to locked_ or
// hide it.
QCheckBox* CStrategyDialog::Check(int id, const QString& text, int x, int y, int width,
                                  std::int32_t StrategySettings::*member) {
  QCheckBox* box = AddCheck(this, id, text, x, y, width, 10);
  bindings_.Bind(Kind::kCheck, member, box);
  return box;
}

// Binds the new edit with the given kind, so the same kind of control serves whole numbers, fees
// in hundredths and won amounts.
QLineEdit* CStrategyDialog::Edit(int id, int x, int y, int width,
                                 std::int32_t StrategySettings::*member, Kind kind) {
  QLineEdit* edit = AddEdit(this, id, x, y, width, 12);
  bindings_.Bind(kind, member, edit);
  return edit;
}

// The mapping converts between a drop-down index and the stored value, so an entry's position need
// not equal its value.
void CStrategyDialog::List(int id, int x, int y, int width, const QStringList& entries,
                           std::int32_t StrategySettings::*member, ListMapping mapping) {
  bindings_.Bind(Kind::kList, member, AddDropDown(this, id, x, y, width, 12, entries), mapping);
}

// Controls are created group by group in screen order. The order of the Bind calls is also the
// order Fill and Apply walk, which decides which bad won amount is reported first.
void CStrategyDialog::Build() {
  // Each list pairs with the mapping it is bound with below: points with kPointList, negative with
  // kNegativePointList and precision with kPrecisionList.
  const QStringList points = NumberEntries(0, 100);
  const QStringList negative = NegativeEntries(101);
  const QStringList averages{QStringLiteral("단순이평"), QStringLiteral("지수이평"),
                             QStringLiteral("가중이평")};
  const QStringList precision = NumberEntries(-2, 2);

  // Trend signal.
  AddGroup(this, QString(), 7, 8, 273, 168);
  Label(this, "추세신호", 14, 18);
  Check(1248, QStringLiteral("완성봉 기준"), 60, 17, 60, &S::in_bong_cmplt_t);
  Check(1252, QStringLiteral("최소변동"), 14, 31, 45, &S::trend_vib_min_use);
  Edit(1106, 62, 30, 25, &S::trend_vib_min);
  Label(this, "틱", 90, 32);
  Label(this, "최소유지", 14, 46);
  Edit(1102, 62, 44, 25, &S::trend_keep_time);
  Label(this, "초", 90, 46);
  Label(this, "기준차트", 14, 59);
  Edit(1101, 50, 57, 25, &S::in_tick_t);
  List(1308, 78, 57, 28, {QStringLiteral("틱"), QStringLiteral("분")}, &S::in_tick_type_t,
       PlainList(2));
  List(1307, 108, 57, 44, averages, &S::ma_matype_t, PlainList(3));
  // One row per indicator line: a check box, a period edit and a point drop-down bound to that
  // line's three members.
  const struct {
    int check;
    const char* title;
    int edit;
    int list;
    std::int32_t S::*use;
    std::int32_t S::*period;
    std::int32_t S::*point;
  } lines[] = {{1246, "리드선", 1201, 1311, &S::sign_use_t, &S::sign_ma_t, &S::sign_point_t},
               {1247, "진행선", 1202, 1312, &S::base_use_t, &S::base_ma_t, &S::base_point_t},
               {1249, "중심선", 1207, 1313, &S::signal_use_t, &S::signal_ma_t, &S::signal_point_t},
               {1236, "추세선", 1203, 1314, &S::trend_use_t, &S::trend_ma_t, &S::trend_point_t}};
  // Rows fall at 72, 86, 100 and 114, with the edit and list one unit above their check box.
  int y = 72;
  for (const auto& line : lines) {
    Check(line.check, QString::fromUtf8(line.title), 14, y, 42, line.use);
    Edit(line.edit, 58, y - 1, 25, line.period);
    List(line.list, 86, y - 1, 34, points, line.point, kPointList);
    Label(this, "점", 123, y + 1);
    y += 14;
  }
  Check(1217, QStringLiteral("갈고리"), 14, 130, 42, &S::trend_shorbu_use);
  Check(1218, QStringLiteral("리드선 안전진입"), 60, 130, 80, &S::trend_safe_in_use);
  Check(1216, QStringLiteral("리드선 교차청산"), 14, 146, 70, &S::trend_shortcut_use);
  Check(1219, QStringLiteral("D 마크 교차청산"), 86, 146, 66, &S::trend_macdcut_use);

  AddGroup(this, QStringLiteral("프로파일링"), 165, 16, 105, 37);
  Label(this, "이평", 171, 32);
  List(1090, 188, 30, 32, precision, &S::prec_add_t, kPrecisionList);
  Label(this, "보조", 224, 32);
  List(1091, 240, 30, 26, precision, &S::prec_add_sub, kPrecisionList);

  AddGroup(this, QStringLiteral("추세조건"), 156, 60, 115, 50);
  List(1098, 162, 72, 34, points, &S::up_trend_point, kPointList);
  Label(this, "점 이상시 상승추세", 199, 74);
  List(1099, 162, 90, 34, negative, &S::down_trend_point, kNegativePointList);
  Label(this, "점 이하시 하락추세", 199, 92);

  AddGroup(this, QString(), 156, 115, 115, 52);
  Check(1214, QStringLiteral("손절조건"), 162, 123, 45, &S::trend_losscut_use);
  Edit(1215, 210, 122, 30, &S::trend_losscut_min);
  Label(this, "틱", 243, 124);
  Label(this, "매도 후", 162, 139);
  List(1318, 192, 137, 32, points, &S::md_clear_point, kPointList);
  Label(this, "점 이상시 손절", 226, 139);
  Label(this, "매수 후", 162, 153);
  List(1319, 192, 151, 32, negative, &S::ms_clear_point, kNegativePointList);
  Label(this, "점 이하시 손절", 226, 153);

  // D mark.
  AddGroup(this, QString(), 8, 181, 228, 104);
  Check(1268, QStringLiteral("D 마크"), 14, 190, 50, &S::macd_use_t);
  Label(this, "기간", 14, 206);
  Edit(1110, 36, 204, 22, &S::macd_term1_t);
  Edit(1111, 60, 204, 22, &S::macd_term2_t);
  Edit(1112, 84, 204, 22, &S::macd_term3_t);
  Label(this, "이평방법", 14, 222);
  List(1084, 50, 220, 56, averages, &S::macd_matype_t, PlainList(3));
  Label(this, "가중치", 14, 238);
  Edit(1114, 50, 236, 30, &S::macd_param_t);
  Check(1205, QStringLiteral("추세진입 연동"), 14, 254, 70, &S::macd_in_use_t);
  // Six mark rows. Rows flagged negative_list use the negative entries with kNegativePointList,
  // and the others use points with kPointList.
  const struct {
    int id;
    const char* title;
    bool negative_list;
    std::int32_t S::*member;
  } marks[] = {{1104, "상승교차시", false, &S::macd_upcross_point},
               {1105, "하락교차시", true, &S::macd_downcross_point},
               {1116, "상변곡발생", false, &S::macd_up_point},
               {1115, "하변곡발생", true, &S::macd_down_point},
               {1117, "0보다크면", false, &S::macd_0over_point},
               {1118, "0보다작으면", true, &S::macd_0under_point}};
  // Mark rows run from 190 to 265, 15 units apart.
  y = 190;
  for (const auto& mark : marks) {
    Label(this, mark.title, 118, y + 2);
    List(mark.id, 165, y, 34, mark.negative_list ? negative : points, mark.member,
         mark.negative_list ? kNegativePointList : kPointList);
    Label(this, "점", 202, y + 2);
    y += 15;
  }

  // Trading strength.
  AddGroup(this, QString(), 8, 289, 228, 44);
  Check(1267, QStringLiteral("매매강도"), 14, 297, 50, &S::dmi_use_t);
  Label(this, "D교차값", 14, 314);
  Edit(1060, 46, 312, 25, &S::dmi_term_t);
  Check(1206, QStringLiteral("추세진입 연동"), 14, 322, 66, &S::dmi_in_use_t);
  Label(this, "상승교차시", 118, 298);
  List(1119, 165, 296, 34, points, &S::dmi_upcross_point, kPointList);
  Label(this, "점", 202, 298);
  Label(this, "하락교차시", 118, 314);
  List(1120, 165, 312, 34, negative, &S::dmi_downcross_point, kNegativePointList);
  Label(this, "점", 202, 314);

  // Fees and exchange rate.
  AddGroup(this, QString(), 8, 337, 159, 33);
  // Id 1310 makes the label findable by id. It gets its own bold font and red text, and adjustSize
  // resizes it to fit the larger font.
  QLabel* fee_label = Label(this, "수수료", 14, 350, 1310);
  QFont bold(QStringLiteral("Tahoma"));
  bold.setPixelSize(15);
  bold.setBold(true);
  fee_label->setFont(bold);
  fee_label->adjustSize();
  SetTextColour(fee_label, QColor(240, 30, 15));
  Label(this, "편도기본", 58, 345);
  Edit(1132, 92, 343, 34, &S::fee_org, Kind::kFee);
  Label(this, "달러", 129, 345);
  Label(this, "협의", 58, 359);
  Edit(1133, 92, 357, 34, &S::fee_sale, Kind::kFee);
  Label(this, "달러", 129, 359);
  AddGroup(this, QStringLiteral("환율설정"), 173, 337, 107, 33);
  Label(this, "1달러 / ", 180, 352);
  Edit(1140, 214, 350, 40, &S::won_dallar);
  Label(this, "원", 258, 352);

  // Administrator row.
  AddGroup(this, QString(), 8, 373, 409, 42);
  QPushButton* admin = AddButton(this, 1280, QStringLiteral("관리자모드"), 14, 384, 50, 18);
  connect(admin, &QPushButton::clicked, this, [this] { EnterAdministratorMode(); });
  // locked_ holds the administrator row's controls, which ReloadFromEngine and Apply disable and a
  // passed check enables.
  locked_.push_back(
      Check(1208, QStringLiteral("일목표수익"), 70, 388, 55, &S::day_profit_goal_use));
  // One of the two won-bound edits in this dialog, with 1159 below; an amount here that does not
  // fit a setting stops Apply.
  locked_.push_back(Edit(1134, 126, 387, 30, &S::day_profit_goal, Kind::kWon));
  Label(this, "만원", 158, 389);
  locked_.push_back(
      Check(1209, QStringLiteral("거래횟수"), 180, 388, 45, &S::day_trade_due_count_use));
  locked_.push_back(Edit(1137, 226, 387, 25, &S::day_trade_due_count));
  Label(this, "회 이상", 254, 389);
  Label(this, "호출번호", 292, 389);
  // Not bound: LoadControls and Apply move its text to and from the administrator password
  // themselves.
  password_edit_ = AddEdit(this, 1135, 328, 387, 80, 12);
  password_edit_->setEchoMode(QLineEdit::Password);
  locked_.push_back(password_edit_);

  // Trading pattern.
  AddGroup(this, QString(), 288, 8, 85, 118);
  Label(this, "매매패턴", 294, 16);
  Label(this, "트레빅", 294, 33);
  Edit(1100, 330, 31, 36, &S::in_tick);
  Check(1250, QStringLiteral("기준틱"), 294, 48, 34, &S::bong_volume_use);
  Edit(1103, 330, 47, 36, &S::bong_volume);
  const struct {
    const char* title;
    int edit;
    int hidden;
    std::int32_t S::*period;
    std::int32_t S::*use;
  } base_lines[] = {{"X선", 1199, 1244, &S::sign_ma, &S::sign_use},
                    {"Y선", 1200, 1245, &S::base_ma, &S::base_use},
                    {"Z선", 1210, 1251, &S::signal_ma, &S::signal_use}};
  y = 64;
  for (const auto& line : base_lines) {
    Label(this, line.title, 294, y + 2);
    Edit(line.edit, 330, y, 36, line.period);
    // Always on: carried in a hidden box so the saved value stays 1.
    Check(line.hidden, QString::fromUtf8(line.title), 294, y, 30, line.use)->hide();
    y += 14;
  }
  Label(this, "매매", 294, 108);
  List(1305, 316, 106, 52, {QStringLiteral("기본제어"), QStringLiteral("정밀제어")}, &S::ma_matype,
       PlainList(2));

  // Swing conditions.
  AddGroup(this, QString(), 288, 129, 85, 145);
  Label(this, "스윙매매 조건", 294, 137);
  Label(this, "X값이", 294, 152);
  Check(1260, QStringLiteral("Y선보다 크면"), 294, 164, 75, &S::swing_x_bigger_then_y);
  Check(1337, QStringLiteral("Z선보다 크면"), 294, 177, 75, &S::swing_x_bigger_then_z);
  Label(this, "매수진입/매수청산 한다", 292, 191);
  Label(this, "X값이", 294, 210);
  Check(1258, QStringLiteral("Y선보다 작으면"), 294, 222, 75, &S::swing_x_smaller_then_y);
  Check(1259, QStringLiteral("Z선보다 작으면"), 294, 235, 75, &S::swing_x_smaller_then_z);
  Label(this, "매도진입/매도청산 한다", 292, 249);

  // Direction.
  AddGroup(this, QStringLiteral("매매방향"), 382, 8, 206, 31);
  // These radio buttons are outside the bindings. A click stores the button's index in direction_,
  // which Apply writes to trade_way: 0 for 양방향, 1 for 매도전용, 2 for 매수전용.
  const char* directions[] = {"양방향", "매도전용", "매수전용"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(directions[i]), this);
    radio->setObjectName(QString::number(1328 + i));
    radio->setGeometry(DuRect(392 + 62 * i, 21, 58, 10));
    // These three radio buttons share the dialog as parent, so checking one unchecks the other
    // two.
    radio->setAutoExclusive(true);
    // clicked fires only on user action and not on setChecked in LoadControls, which is why
    // LoadControls sets direction_ itself.
    connect(radio, &QRadioButton::clicked, this, [this, i] { direction_ = i; });
    direction_buttons_[i] = radio;
  }

  // Unfilled orders.
  AddGroup(this, QStringLiteral("미체결대응"), 382, 44, 206, 49);
  Check(1264, QStringLiteral("미체결취소 등락"), 390, 57, 75, &S::in_order_endure_use);
  List(1083, 468, 56, 34, NumberEntries(0, 50), &S::in_order_endure, kEndureList);
  Label(this, "틱", 505, 58);
  Check(1265, QStringLiteral("트레빅 생성시 취소"), 390, 75, 90, &S::in_order_new_bong_cancel);

  // Exit settings.
  AddGroup(this, QString(), 383, 99, 206, 270);
  QLabel* exit_label = Label(this, "청산 설정", 390, 106, 1309);
  SetTextColour(exit_label, QColor(50, 36, 240));
  Check(1281, QStringLiteral("로스컷"), 390, 121, 40, &S::losscut_use);
  Edit(1158, 432, 120, 30, &S::losscut);
  Label(this, "달러", 465, 122);
  Check(1291, QStringLiteral("평균"), 490, 121, 30, &S::losscut_average_use);
  Check(1290, QStringLiteral("역캔들"), 525, 121, 45, &S::losscut_reverse_use);
  Check(1274, QStringLiteral("최대이익 합산"), 390, 137, 62, &S::profit_max_use);
  Edit(1128, 455, 136, 25, &S::profit_max);
  Label(this, "달러  되돌림", 483, 138);
  Edit(1138, 530, 136, 25, &S::profit_max_back);
  Label(this, "달러", 558, 138);
  Check(1277, QStringLiteral("최소이익 확보"), 390, 153, 62, &S::profit_ensure_use);
  Edit(1157, 455, 152, 25, &S::profit_ensure_trigger);
  Label(this, "달러  돌파시", 483, 154);
  Edit(1156, 530, 152, 25, &S::profit_ensure);
  Label(this, "달러 확보", 558, 154);
  Check(1275, QStringLiteral("평균 추적익절"), 390, 171, 90, &S::profit_guarantee_use);
  Check(1276, QStringLiteral("개별 추적익절"), 488, 171, 90, &S::profit_rantee_use);
  const struct {
    int check;
    int percent;
    int trigger;
    std::int32_t S::*use;
    std::int32_t S::*share;
    std::int32_t S::*level;
  } levels[] = {
      {1278, 1129, 1139, &S::profit_guarantee1_use, &S::profit_guarantee1,
       &S::profit_guarantee1_trigger},
      {1279, 1130, 1141, &S::profit_guarantee2_use, &S::profit_guarantee2,
       &S::profit_guarantee2_trigger},
      {1282, 1131, 1142, &S::profit_guarantee3_use, &S::profit_guarantee3,
       &S::profit_guarantee3_trigger},
      {1283, 1136, 1143, &S::profit_guarantee4_use, &S::profit_guarantee4,
       &S::profit_guarantee4_trigger},
      {1284, 1144, 1145, &S::profit_guarantee5_use, &S::profit_guarantee5,
       &S::profit_guarantee5_trigger},
      {1285, 1146, 1147, &S::profit_rantee1_use, &S::profit_rantee1, &S::profit_rantee1_trigger},
      {1286, 1148, 1149, &S::profit_rantee2_use, &S::profit_rantee2, &S::profit_rantee2_trigger},
      {1287, 1150, 1151, &S::profit_rantee3_use, &S::profit_rantee3, &S::profit_rantee3_trigger},
      {1288, 1152, 1153, &S::profit_rantee4_use, &S::profit_rantee4, &S::profit_rantee4_trigger},
      {1289, 1154, 1155, &S::profit_rantee5_use, &S::profit_rantee5, &S::profit_rantee5_trigger}};
  // The five average levels fill the left column and the five individual levels the right, and i %
  // 5 gives the row. For example, i = 6 sits at x 488, y 186 + 15 = 201.
  for (int i = 0; i < 10; ++i) {
    const auto& level = levels[i];
    const int x = i < 5 ? 390 : 488;
    const int row_y = 186 + 15 * (i % 5);
    Check(level.check, QString(), x, row_y + 1, 12, level.use);
    Edit(level.trigger, x + 13, row_y, 25, level.level);
    Label(this, "달러", x + 40, row_y + 2);
    // On screen the trigger edit comes before the percent edit, whatever order the table lists
    // their ids in.
    Edit(level.percent, x + 60, row_y, 22, level.share);
    Label(this, "% ", x + 84, row_y + 2);
  }

  // Profit reserve.
  AddGroup(this, QStringLiteral("수익보전 손절"), 392, 304, 186, 53);
  Check(1243, QString(), 398, 318, 10, &S::profit_reserve_use);
  Label(this, "수익", 410, 319);
  Edit(1159, 428, 317, 30, &S::profit_reserve_base, Kind::kWon);
  Label(this, "만원 이상", 461, 319);
  Edit(1160, 498, 317, 25, &S::profit_reserve_trigger);
  List(1306, 526, 317, 30, {QStringLiteral("%"), QStringLiteral("만원")},
       &S::profit_reserve_trigger_type, PlainList(2));
  Label(this, "손실시 청산", 500, 333);
  Label(this, "대기", 410, 341);
  Edit(1161, 428, 339, 30, &S::profit_reserve_rest);
  Label(this, "초 후 작동", 461, 341);

  // This colour pass needs the controls to exist, so it runs after all of them are added;
  // findChild returns the first match by objectName anywhere below the dialog.
  for (const char* id : {"1307", "1308"}) {
    SetTextColour(findChild<QWidget*>(QString::fromLatin1(id)), QColor(240, 30, 15));
  }
  for (const char* id : {"1306", "1313"}) {
    SetTextColour(findChild<QWidget*>(QString::fromLatin1(id)), QColor(0, 199, 60));
  }

  // Not made with AddButton, so its id, geometry and click handler are set here.
  auto* apply = new OwnerDrawnButton(QStringLiteral("적용"), this);
  apply->SetColours(QColor(40, 0, 59), Qt::white);
  apply->setObjectName(QStringLiteral("1315"));
  apply->setGeometry(DuRect(477, 396, 50, 18));
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  apply_button_ = apply;
  auto* cancel = new OwnerDrawnButton(QStringLiteral("취소"), this);
  cancel->SetColours(QColor(47, 47, 47), Qt::white);
  cancel->setObjectName(QStringLiteral("1304"));
  cancel->setGeometry(DuRect(531, 396, 50, 18));
  // 취소 discards the edits by reloading from the engine, which also relocks the administrator row;
  // the dialog stays open.
  connect(cancel, &QPushButton::clicked, this, [this] { ReloadFromEngine(); });
}

void CStrategyDialog::LoadControls() {
  const StrategySettings& settings = context_.engine.settings();
  bindings_.Fill(settings);
  // Any trade_way other than 1 or 2 shows as 양방향 (0), and a later Apply then saves 0.
  direction_ = settings.trade_way == 1 || settings.trade_way == 2 ? settings.trade_way : 0;
  for (int i = 0; i < 3; ++i) {
    direction_buttons_[i]->setChecked(i == direction_);
  }
  std::string password;
  // When the store returns 1, its password replaces the one in the engine's settings before the
  // edit shows it.
  if (context_.store.GetAdminPassword(password) == 1) {
    SetAdminPasswordText(context_.engine.settings(), password);
  }
  // The edit shows settings.admin_password whether or not the store supplied one.
  password_edit_->setText(QString::fromUtf8(context_.engine.settings().admin_password));
}

void CStrategyDialog::LockAdministratorControls() {
  for (QWidget* widget : locked_) {
    widget->setEnabled(false);
  }
  // Locking also forgets a passed check, so unlocking the row again needs a new check.
  admin_state_ = kAdminNone;
}

void CStrategyDialog::ReloadFromEngine() {
  LoadControls();
  LockAdministratorControls();
  // Until the settings are loaded, the 적용 button stays disabled; F12 still reaches Apply, which
  // then returns false.
  apply_button_->setEnabled(context_.engine.settings().loaded);
}

int CStrategyDialog::RunAdministratorCheck() {
  // The operator password comes from the settings, so a password typed into the row but not yet
  // applied is not the one checked.
  CRootConfirmDlg check(master_password_, context_.engine.settings().admin_password, this);
  return check.exec();
}

void CStrategyDialog::EnterAdministratorMode() {
  admin_state_ = RunAdministratorCheck();
  // Cancel, Esc and the close box also give kAdminNone, so they bring the same mismatch message.
  if (admin_state_ == kAdminNone) {
    context_.host.ShowMessage(QStringLiteral("관리자 비밀번호가 일치하지 않습니다."));
    return;
  }
  for (QWidget* widget : locked_) {
    widget->setEnabled(true);
  }
}

// Bindings, direction, fee follow-up and password all go into the settings before any save. The
// row is then locked and the displays are asked to refresh, whatever the saves return.
bool CStrategyDialog::Apply() {
  TradingEngine& engine = context_.engine;
  // A reference, so everything below changes the engine's live settings and not a copy.
  StrategySettings& settings = engine.settings();
  // Before the settings came from the store the controls hold no values worth saving.
  if (!settings.loaded) {
    return false;
  }
  // Amounts in units of 10,000 won that do not fit a setting are refused before anything
  // is taken.
  if (QWidget* amount = bindings_.FirstAmountOutOfRange()) {
    context_.host.ShowMessage(QStringLiteral("입력한 금액이 너무 큽니다. 다시 입력해 주세요."));
    amount->setFocus();
    return false;
  }
  // Cannot refuse here, since the range check has just passed.
  bindings_.Apply(settings);
  // direction_ is the radio index, which equals the trade_way value that LoadControls read.
  settings.trade_way = direction_;
  // The engine charges the negotiated fee from now on, not from the next start.
  engine.FollowFeeSettings();
  const std::string password = password_edit_->text().toStdString();
  SetAdminPasswordText(settings, password);
  // Each store call reports success as 1, and all three saves run even when an earlier one fails.
  const bool password_saved = context_.store.SetAdminPassword(settings.admin_password) == 1;
  const bool indicators_saved = SaveIndicatorSettings(context_.store, settings);
  const bool strategy_saved = SaveStrategySettings(context_.store, settings);
  LockAdministratorControls();
  // Requested even when a save failed, because the engine's settings have already changed.
  context_.host.RequestAccountRowsRefresh();
  context_.host.RequestTradeHistoryRefresh();
  const bool saved = password_saved && indicators_saved && strategy_saved;
  context_.host.ShowMessage(saved ? QStringLiteral("설정사항이 적용되었습니다.")
                                  : QStringLiteral("설정사항을 저장하지 못했습니다."));
  // Runs last, after the message, against the settings now held by the engine.
  engine.CheckBaseChartSettings();
  // True only when all three saves succeeded; the engine holds the new settings either way.
  return saved;
}

}  // namespace trevik
