/*
 * Decides when the start-up is abandoned: a log-in that gets no connection in time, a start-up
 * request given up, or a working order that no restored set owns. Every path ends in Stop, which
 * acts on its first call only: it logs, shows the message, tells the events port and quits the
 * clock.
 */
#include "broker/startup/startup_checks.h"

#include <string>

#include "base/leading_number.h"
#include "broker/orders/orders_in_flight.h"

namespace trevik {
namespace {

constexpr const char* kNoAnswerMessage =
    "[조회 오류발생]\n증권사 응답이 없어 초기화를 중단합니다.\n프로그램을 다시 실행해 주세요.";
constexpr const char* kNoLoginMessage =
    "[접속 오류발생]\n증권사 로그인 응답이 없습니다.\n프로그램을 다시 실행해 주세요.";
constexpr const char* kUnknownWorkingOrderMessage =
    "[미체결 조회 오류발생]\n프로그램이 모르는 미체결 주문이 있습니다.\nHTS에서 주문 정리 후 "
    "프로그램을 재실행 해주시기 바랍니다.";

}  // namespace

void StartupChecks::CheckLogin(std::int64_t now) {
  // Needs LoginSent first, and once Connected has been called no timeout applies. With a 30-second
  // wait and a log-in at 100, a check at 130 stops the start-up.
  if (login_sent_ && !connected_ && now - login_since_ >= login_wait_seconds_) {
    Stop("로그인 응답이 없어 초기화를 중단합니다", kNoLoginMessage);
  }
}

void StartupChecks::RequestGivenUp(std::int32_t type) {
  Stop("응답이 없어 초기화를 중단합니다 [" + std::to_string(type) + "]", kNoAnswerMessage);
}

void StartupChecks::CheckWorkingOrders(OrderDesk& desk) {
  for (const WorkingOrder& working : context_.slots[0].working_orders) {
    const std::int32_t number = LeadingInteger(working.order_number);
    // Only slot 0 is checked. Zero means that no open set holds this number as its entry or exit
    // order.
    const SetOrderNumber set = context_.engine->AttachWorkingOrder(0, number, working.side);
    if (set == 0) {
      Stop("알 수 없는 미체결 주문이 있습니다: " + working.order_number,
           kUnknownWorkingOrderMessage);
      // The first unknown order ends the loop; the orders reattached before it stay reattached.
      return;
    }
    desk.Reattached(0, set, working.side, number, working.quantity, context_.clock.EpochSeconds());
  }
}

void StartupChecks::Stop(std::string_view reason, std::string_view message) {
  if (stopped_) {
    return;
  }
  stopped_ = true;
  // The reason is logged only while an engine is attached; the message is shown either way.
  if (context_.engine != nullptr) {
    context_.Log(reason);
  }
  context_.display.ShowMessage(message);
  if (events_ != nullptr) {
    events_->OnStartupStopped(message);
  }
  context_.clock.Quit();
}

}  // namespace trevik
