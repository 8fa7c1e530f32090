/*
 * Builds the settings column beside the main window's tabs and moves StrategySettings between the
 * engine and its controls. Build creates every control and registers most of them with bindings_,
 * each with a settings field and a kind. The manual stop price edit and the four start and end
 * time drop-downs are kept as members and converted by hand. FillSettingsPanel must have run
 * before ApplySettings, which confirms, validates amounts, writes back, saves to the store and has
 * the engine replace its trading window when the times differ. ReloadSettings rereads the store
 * and emits SettingsReloaded.
 */
#include "ui/panels/settings_panel.h"

#include <cstring>
#include <string>

#include "base/formatting.h"
#include "base/leading_number.h"
#include "engine/trading_engine.h"
#include "persistence/settings_store.h"
#include "persistence/trade_database.h"
#include "ui/common/dialog_units.h"
#include "ui/panels/panel_host.h"
#include "ui/panels/panel_widgets.h"

namespace trevik {

namespace {

// The column stands right of the main window's tab area.
constexpr int kLeft = window_template::kColumnLeft;
// Vertical spacing in dialog units; each next_row call adds this to y.
constexpr int kRowStep = 15;

std::string Digits(const QString& text) {
  // Converts the whole text unchanged; LeadingReal in ApplySettings then reads the number it
  // starts with.
  return text.toStdString();
}

// HHMM of a YYYYMMDDHHMM window bound; empty when the bound is not set.
std::string BoundTime(const char* bound) {
  const std::string text(bound);
  // Characters 8 to 11 of a twelve-character bound are its HHMM. A shorter or empty bound gives
  // "", which differs from any set time and so triggers a recompute.
  return text.size() >= 12 ? text.substr(8, 4) : std::string();
}

}  // namespace

CSettingsPanel::CSettingsPanel(const PanelContext& context, QWidget* settings_parent)
    : QObject(settings_parent), context_(context) {
  // Controls are built once, here. The settings widget is also this object's QObject parent, so
  // the panel lives as long as that widget.
  Build(settings_parent);
}

void CSettingsPanel::Build(QWidget* parent) {
  using S = StrategySettings;
  using Kind = SettingsBindings::Kind;
  // The first row sits at y 36, and each next_row moves down by 15: 51, 66 and so on.
  int y = 36;
  const auto next_row = [&y] { y += kRowStep; };

  // Limits.
  bindings_.Bind(Kind::kInvertedCheck, &S::market_off_clear,
                 AddCheck(parent, 1196, QStringLiteral("오버 (홀딩)"), kLeft, y, 56, 10));
  bindings_.Bind(Kind::kCheck, &S::day_loss_limit_use,
                 AddCheck(parent, 1197, QStringLiteral("강제종료"), kLeft + 62, y, 50, 10));
  next_row();
  bindings_.Bind(Kind::kWon, &S::day_loss_limit, AddEdit(parent, 1120, kLeft, y, 34, 12));
  AddLabel(parent, QStringLiteral("만원 손실"), kLeft + 37, y + 2);
  next_row();

  // Strategy.
  AddLabel(parent, QStringLiteral("매매전략"), kLeft, y + 2, 1324);
  bindings_.Bind(
      Kind::kList, &S::trade_type,
      AddDropDown(parent, 1075, kLeft + 40, y, 50, 12,
                  {QStringLiteral("단타"), QStringLiteral("스윙"), QStringLiteral("추세")}),
      PlainList(3));
  next_row();
  bindings_.Bind(Kind::kCheck, &S::x_use,
                 AddCheck(parent, 1330, QStringLiteral("X선(단타전용)"), kLeft, y, 60, 10));
  bindings_.Bind(Kind::kCheck, &S::y_use,
                 AddCheck(parent, 1335, QStringLiteral("Y선"), kLeft + 62, y, 28, 10));
  bindings_.Bind(Kind::kCheck, &S::z_use,
                 AddCheck(parent, 1336, QStringLiteral("Z선"), kLeft + 92, y, 28, 10));
  next_row();

  // Entries.
  QLabel* entry_heading = AddLabel(parent, QStringLiteral("진입방식"), kLeft, y + 2, 1322);
  SetTextColour(entry_heading, QColor(219, 13, 20));
  next_row();
  // Built once and copied into each drop-down that offers them.
  const QStringList counts = NumberEntries(1, 10);
  const QStringList prices = OrderPriceEntries();
  AddLabel(parent, QStringLiteral("누적진입횟수"), kLeft, y + 2);
  bindings_.Bind(Kind::kList, &S::in_accum_count,
                 AddDropDown(parent, 1095, kLeft + 58, y, 40, 12, counts), kCountList);
  AddLabel(parent, QStringLiteral("차"), kLeft + 101, y + 2);
  next_row();
  AddLabel(parent, QStringLiteral("1차진입수량"), kLeft, y + 2);
  bindings_.Bind(Kind::kList, &S::in_count,
                 AddDropDown(parent, 1081, kLeft + 58, y, 40, 12, counts), kCountList);
  AddLabel(parent, QStringLiteral("개"), kLeft + 101, y + 2);
  next_row();
  AddLabel(parent, QStringLiteral("1차진입주문"), kLeft, y + 2);
  bindings_.Bind(Kind::kList, &S::in_order_type,
                 AddDropDown(parent, 1082, kLeft + 58, y, 62, 12, prices), kOrderPriceList);
  next_row();
  AddLabel(parent, QStringLiteral("추가진입단위"), kLeft, y + 2);
  bindings_.Bind(Kind::kEdit, &S::in_loss, AddEdit(parent, 1142, kLeft + 58, y, 26, 12));
  AddLabel(parent, QStringLiteral("틱"), kLeft + 86, y + 2);
  // Created before binding so its text colour can be set; it is then bound like the other checks.
  QCheckBox* automatic = AddCheck(parent, 1200, QStringLiteral("자동"), kLeft + 96, y, 26, 10);
  SetTextColour(automatic, QColor(255, 0, 0));
  bindings_.Bind(Kind::kCheck, &S::in_loss_auto, automatic);
  next_row();
  AddLabel(parent, QStringLiteral("추가진입수량"), kLeft, y + 2);
  bindings_.Bind(Kind::kList, &S::in_2th_count,
                 AddDropDown(parent, 1092, kLeft + 58, y, 30, 12, counts), kCountList);
  bindings_.Bind(Kind::kList, &S::in_2th_type,
                 AddDropDown(parent, 1096, kLeft + 90, y, 32, 12,
                             {QStringLiteral("개"), QStringLiteral("차"), QStringLiteral("배")}),
                 PlainList(3));
  next_row();
  AddLabel(parent, QStringLiteral("추세추가진입주문"), kLeft, y + 2);
  bindings_.Bind(Kind::kList, &S::in_order_type2,
                 AddDropDown(parent, 1094, kLeft + 64, y, 56, 12, prices), kOrderPriceList);
  next_row();
  bindings_.Bind(Kind::kCheck, &S::re_in_term_use,
                 AddCheck(parent, 1265, QStringLiteral("청산후진입대기"), kLeft, y, 66, 10));
  bindings_.Bind(Kind::kEdit, &S::re_in_term, AddEdit(parent, 1141, kLeft + 70, y, 30, 12));
  AddLabel(parent, QStringLiteral("초"), kLeft + 103, y + 2);
  next_row();
  bindings_.Bind(Kind::kCheck, &S::permit_term_in_t_use,
                 AddCheck(parent, 1266, QStringLiteral("디스턴스"), kLeft, y, 44, 10));
  bindings_.Bind(Kind::kEdit, &S::permit_term_in_t, AddEdit(parent, 1146, kLeft + 45, y, 26, 12));
  AddLabel(parent, QStringLiteral("틱"), kLeft + 73, y + 2);
  bindings_.Bind(Kind::kList, &S::permit_term_intype_t,
                 AddDropDown(parent, 1076, kLeft + 82, y, 40, 12,
                             {QStringLiteral("리드선"), QStringLiteral("진행선"),
                              QStringLiteral("중심선"), QStringLiteral("추세선")}),
                 PlainList(4));
  next_row();

  // Exits.
  QLabel* exit_heading = AddLabel(parent, QStringLiteral("청산방식"), kLeft, y + 2, 1323);
  SetTextColour(exit_heading, QColor(10, 50, 211));
  next_row();
  bindings_.Bind(Kind::kCheck, &S::only_profit_clear,
                 AddCheck(parent, 1331, QStringLiteral("손절없음"), kLeft, y, 50, 10));
  bindings_.Bind(Kind::kCheck, &S::trend_autocut_use,
                 AddCheck(parent, 1337, QStringLiteral("자동익절"), kLeft + 60, y, 50, 10));
  next_row();
  bindings_.Bind(Kind::kCheck, &S::auto_profit_use,
                 AddCheck(parent, 1332, QStringLiteral("패턴익절"), kLeft, y, 48, 10));
  bindings_.Bind(Kind::kEdit, &S::auto_profit, AddEdit(parent, 1102, kLeft + 50, y, 26, 12));
  bindings_.Bind(Kind::kList, &S::auto_profit_type,
                 AddDropDown(parent, 1244, kLeft + 78, y, 44, 12, {QStringLiteral("트레빅")}),
                 PlainList(1));
  next_row();
  bindings_.Bind(Kind::kCheck, &S::auto_loss_use,
                 AddCheck(parent, 1333, QStringLiteral("패턴청산"), kLeft, y, 48, 10));
  bindings_.Bind(Kind::kEdit, &S::auto_loss, AddEdit(parent, 1104, kLeft + 50, y, 26, 12));
  bindings_.Bind(Kind::kList, &S::auto_loss_type,
                 AddDropDown(parent, 1245, kLeft + 78, y, 44, 12, {QStringLiteral("트레빅")}),
                 PlainList(1));
  next_row();
  // Kept as a member so ClearManualStopLoss can uncheck it directly.
  manual_stop_check_ = AddCheck(parent, 1194, QStringLiteral("임의손절 (종료"), kLeft, y, 62, 10);
  bindings_.Bind(Kind::kCheck, &S::manual_losscut_use, manual_stop_check_);
  bindings_.Bind(Kind::kCheck, &S::manual_out_close_use,
                 AddCheck(parent, 1198, QStringLiteral(")"), kLeft + 62, y, 18, 10));
  // Not bound: FillSettingsPanel formats this price with slot 0's decimals, and ApplySettings
  // parses it back into manual_losscut.
  manual_stop_edit_ = AddEdit(parent, 1302, kLeft + 82, y, 40, 12);
  next_row();
  AddLabel(parent, QStringLiteral("최소수익"), kLeft, y + 2, 1103);
  bindings_.Bind(Kind::kEdit, &S::profit_min, AddEdit(parent, 1093, kLeft + 36, y, 22, 12));
  AddLabel(parent, QStringLiteral(" 최소손실"), kLeft + 60, y + 2, 1327);
  bindings_.Bind(Kind::kEdit, &S::loss_min, AddEdit(parent, 1129, kLeft + 98, y, 24, 12));
  next_row();

  // Trading window.
  AddLabel(parent, QStringLiteral("타이머"), kLeft, y + 2);
  bindings_.Bind(Kind::kList, &S::timer_zone,
                 AddDropDown(parent, 1298, kLeft + 36, y, 40, 12, {QStringLiteral("한국")}),
                 PlainList(1));
  next_row();
  const QStringList hours = NumberEntries(0, 23, true);
  const QStringList minutes = NumberEntries(0, 59, true);
  AddLabel(parent, QStringLiteral("시작"), kLeft, y + 2);
  // The time drop-downs are unbound. Their indices equal the hour (0 to 23) or minute (0 to 59),
  // and ApplySettings passes them straight to FormatWindowText.
  start_hour_ = AddDropDown(parent, 1088, kLeft + 20, y, 34, 12, hours);
  AddLabel(parent, QStringLiteral("시"), kLeft + 56, y + 2);
  start_minute_ = AddDropDown(parent, 1086, kLeft + 66, y, 34, 12, minutes);
  AddLabel(parent, QStringLiteral("분"), kLeft + 102, y + 2);
  next_row();
  AddLabel(parent, QStringLiteral("종료"), kLeft, y + 2);
  end_hour_ = AddDropDown(parent, 1087, kLeft + 20, y, 34, 12, hours);
  AddLabel(parent, QStringLiteral("시"), kLeft + 56, y + 2);
  end_minute_ = AddDropDown(parent, 1084, kLeft + 66, y, 34, 12, minutes);
  AddLabel(parent, QStringLiteral("분"), kLeft + 102, y + 2);
}

void CSettingsPanel::FillSettingsPanel() {
  const StrategySettings& settings = context_.engine.settings();
  // Until settings are loaded, the controls keep their defaults and filled_ stays false, which
  // also blocks ApplySettings.
  if (!settings.loaded) {
    return;
  }
  bindings_.Fill(settings);
  manual_stop_edit_->setText(QString::fromStdString(
      FormatDecimals(settings.manual_losscut, context_.engine.slot(0).instrument.price_decimals)));
  // The hour and minute parts of the stored window times are turned back into drop-down indices
  // through kHourList and kMinuteList.
  start_hour_->setCurrentIndex(
      ListIndexFromValue(kHourList, WindowTextHour(settings.timer1_start_time)));
  start_minute_->setCurrentIndex(
      ListIndexFromValue(kMinuteList, WindowTextMinute(settings.timer1_start_time)));
  end_hour_->setCurrentIndex(
      ListIndexFromValue(kHourList, WindowTextHour(settings.timer1_end_time)));
  end_minute_->setCurrentIndex(
      ListIndexFromValue(kMinuteList, WindowTextMinute(settings.timer1_end_time)));
  // Set only after a complete fill, so ApplySettings never writes back controls that never showed
  // real settings.
  filled_ = true;
}

void CSettingsPanel::ApplySettings() {
  StrategySettings& settings = context_.engine.settings();
  if (!settings.loaded || !filled_) {
    return;
  }
  PanelHost& host = context_.host;
  if (!host.AskYesNo(QStringLiteral("변경사항을 적용하시겠습니까?"))) {
    // Declining refills the controls from the settings and discards the user's edits.
    FillSettingsPanel();
    return;
  }
  // Checked before anything is written, so a rejected amount leaves the settings untouched; focus
  // moves to the offending control.
  if (QWidget* amount = bindings_.FirstAmountOutOfRange()) {
    host.ShowMessage(QStringLiteral("손실 한도가 너무 큽니다. 다시 입력해 주세요."));
    amount->setFocus();
    return;
  }
  bindings_.Apply(settings);
  settings.manual_losscut = LeadingReal(Digits(manual_stop_edit_->text()));
  // currentIndex is -1 when nothing is selected; the clamp turns that hour or minute into 0.
  FormatWindowText(std::max(start_hour_->currentIndex(), 0),
                   std::max(start_minute_->currentIndex(), 0), settings.timer1_start_time);
  FormatWindowText(std::max(end_hour_->currentIndex(), 0), std::max(end_minute_->currentIndex(), 0),
                   settings.timer1_end_time);
  // The in-memory settings are already changed even when saving fails; the message then reports
  // the failure.
  const bool saved = SaveStrategySettings(context_.store, settings);
  // Runs whether or not the save succeeded.
  FollowWindowTimes();
  host.ShowMessage(saved ? QStringLiteral("설정사항이 적용되었습니다.")
                         : QStringLiteral("설정사항을 저장하지 못했습니다."));
}

void CSettingsPanel::FollowWindowTimes() {
  const TradingEngine& engine = context_.engine;
  const StrategySettings& settings = engine.settings();
  // Asks for a recompute only when the start or end HHMM differs from the engine's current window,
  // or when that window has no bound set.
  if (BoundTime(engine.window().start) != settings.timer1_start_time ||
      BoundTime(engine.window().end) != settings.timer1_end_time) {
    context_.host.RecomputeTradingWindow();
  }
}

void CSettingsPanel::ReloadSettings() {
  TradingEngine& engine = context_.engine;
  // Loads into the engine's settings in place. The fee and base-chart follow-ups and the window
  // check run even when loading fails.
  const bool loaded = LoadStrategySettings(context_.store, engine.settings());
  engine.FollowFeeSettings();
  engine.CheckBaseChartSettings();
  FollowWindowTimes();
  context_.host.ShowMessage(loaded ? QStringLiteral("설정사항이 변경되었습니다.")
                                   : QStringLiteral("설정사항을 읽지 못했습니다."));
  // Emitted only after the modal message box closes, by which point the engine's settings hold the
  // reloaded values.
  Q_EMIT SettingsReloaded();
}

void CSettingsPanel::ClearManualStopLoss() {
  // Only unchecks the control; manual_losscut_use itself changes at the next ApplySettings.
  manual_stop_check_->setChecked(false);
}

}  // namespace trevik
