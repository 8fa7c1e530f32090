#include <QDir>
#include <QPixmap>
#include <QTableWidget>
#include <cstring>

#include "engine/trading_states.h"
#include "ui/login/login_dialog.h"
#include "ui/main_window/status_row.h"
#include "ui/run_log/run_log_panel.h"
#include "window_fixture.h"

namespace trevik::window_test {
namespace {

// Renders the login dialog and the main window with a known state and saves them as PNG
// files for a person to look at (run under xvfb-run with QT_QPA_PLATFORM=xcb for a real X
// server; offscreen renders the same widgets).
class ScreenshotTest : public WindowFixture {
 protected:
  // Every status cell and title is shown whole, and the columns fill the row.
  void ExpectStatusRowWhole() {
    QTableWidget* list = window_->status_list();
    const QFontMetrics metrics(list->font());
    int total = 0;
    for (int column = 0; column < list->columnCount(); ++column) {
      SCOPED_TRACE(column);
      total += list->columnWidth(column);
      EXPECT_LE(StatusCellWidth(metrics, list->item(0, column)->text()), list->columnWidth(column))
          << list->item(0, column)->text().toStdString();
      EXPECT_LE(StatusCellWidth(metrics, list->horizontalHeaderItem(column)->text()),
                list->columnWidth(column));
    }
    EXPECT_LE(total, list->viewport()->width());
  }
};

TEST_F(ScreenshotTest, LoginDialogAndMainWindow) {
  const QString folder = QString::fromUtf8(TREVIK_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  LoginValues values{};
  InstanceCount instances{1};
  CLoginDialog login(database_, values, prompter_, instances, [] { return false; });
  login.show();
  QApplication::processEvents();
  const QPixmap login_picture = login.grab();
  EXPECT_FALSE(login_picture.isNull());
  EXPECT_TRUE(login_picture.save(folder + "/login_dialog.png"));
  login.close();

  ItemSlot& slot = engine_->slot(0);
  std::strcpy(slot.identity.item_code, "NQH26");
  std::strcpy(slot.identity.currency, "USD");
  slot.instrument.price_decimals = 2;
  slot.quote.price = 21345.5;
  slot.position.side = kSideBuy;
  slot.position.quantity = 2;
  slot.position.average_price = 21340.25;
  slot.position.eval_profit = 210.0;
  engine_->settings().in_tick_t = 10;
  engine_->settings().in_tick_type_t = 1;
  engine_->settings().trade_type = 2;
  engine_->settings().loaded = true;
  const_cast<SignalBoard&>(engine_->signals()).up_points = 35;
  const_cast<SignalBoard&>(engine_->signals()).down_points = -20;
  const_cast<SignalBoard&>(engine_->signals()).trend_state = 1;
  window_->FillSettingsPanel();
  window_->SetTradingState(kStateTrading);
  window_->FlushStatusRow();
  ExpectStatusRowWhole();
  const char* lines[] = {"초기화 시작", "계좌정보 로딩완료", "매매가 시작되었습니다.",
                         "매수 진입조건 - 사용자 대기진입"};
  for (const char* line : lines) {
    window_->run_log_panel()->WriteLine(line, "20260316223015", LocalTime{});
  }
  window_->setWindowTitle(QString::fromUtf8(kMainWindowTitle));
  window_->show();
  QApplication::processEvents();
  EXPECT_TRUE(window_->grab().save(folder + "/main_window.png"));
  // The largest realistic figures fit the status row as well.
  slot.quote.price = 99999.25;
  slot.position.quantity = 9999;
  slot.position.eval_profit = -99999.99;
  engine_->settings().in_tick_t = 100;
  const_cast<SignalBoard&>(engine_->signals()).up_points = 100;
  const_cast<SignalBoard&>(engine_->signals()).down_points = -100;
  window_->SetTradingState(kStateDayLoss);
  window_->FlushStatusRow();
  ExpectStatusRowWhole();
  window_->tabs()->setCurrentIndex(2);
  QApplication::processEvents();
  EXPECT_TRUE(window_->grab().save(folder + "/main_window_run_log.png"));
}

}  // namespace
}  // namespace trevik::window_test
