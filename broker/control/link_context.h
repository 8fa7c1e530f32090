#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "broker/control/broker_control.h"
#include "broker/control/control_call.h"
#include "engine/messages.h"
#include "engine/ports.h"
#include "engine/trading_engine.h"

namespace trevik {

// A working order as the unfilled-orders answer lists it.
struct WorkingOrder {
  std::string order_number;
  std::int32_t side;  // system code
  std::int32_t quantity;
};

// The traded item's row of the last open-positions answer.
struct PositionRow {
  bool present;  // the answer held a row for the item
  std::int32_t side;
  std::int32_t quantity;
  double average_price;
};

struct OrderNoticeFields;
struct BalanceNoticeFields;

// What the link keeps per item slot beside the engine's records.
struct LinkSlotState {
  std::string minute_key;  // continuation key of the minute history
  std::string tick_key;    // continuation key of the tick history
  std::vector<WorkingOrder> working_orders;
  PositionRow position_row{};
};

// Where the order window hands the notices it read.
class OrderHooks {
 public:
  virtual ~OrderHooks() = default;
  virtual void OrderReported(int slot, const OrderNoticeFields& notice) = 0;
  virtual void BalanceReported(int slot, const BalanceNoticeFields& balance) = 0;
};

// What every request window reaches: the control, the engine, the main window and the loop.
struct LinkContext {
  BrokerControl& control;
  DisplayPort& display;
  ClockPort& clock;
  MessagePoster& loop;
  TradingEngine* engine = nullptr;
  OrderHooks* hooks = nullptr;
  LinkSlotState slots[kItemSlotCount];

  // Message 2526 to the main window, handled before this returns.
  void Done(std::int32_t code, std::int64_t slot) {
    loop.Send(Message{kMainWindow, kMsgTrDone, code, slot});
  }
  void Log(std::string_view text) { engine->WriteRunLog(text); }
  // A line about values that can arrive many times a second (live records): written once.
  void LogOnce(std::string_view text) {
    if (logged_once.emplace(text).second) {
      Log(text);
    }
  }
  std::set<std::string, std::less<>> logged_once;
  ItemSlot& slot(int index) { return engine->slot(index); }
  // Slots holding an item (only the first is traded).
  int slots_in_use() const;
  // The traded slot whose item code equals `code` once blanks are trimmed from both; -1 none.
  int FindSlot(std::string_view code) const;
  // The request name of an answer read as a slot in use; -1 when it is not one.
  int SlotOfRequestName(std::string_view request_name) const;
};

// The CP949 form of a field, feed or fixed text as the control expects it (converted once).
const std::string& ControlText(std::string_view utf8);
// Any text for the control: ASCII as it is, else its CP949 form (not kept).
std::string ControlValue(std::string_view utf8);
// The UTF-8 form of a text the control gave (as given when it is not CP949).
std::string FromControl(std::string_view cp949);

std::string_view TrimAnswerBlanks(std::string_view text);
// Exactly `count` decimal digits once blanks are trimmed.
bool IsExactDigits(std::string_view text, std::size_t count);
// "1" or "2" once trimmed: the brokerage's side in answers ("1" buy) as a system side
// (1 sell, 2 buy); 0 when it is neither.
std::int32_t AnswerSide(std::string_view text);
// Field 907 of an order report: "2" sell, "1" buy; 0 when neither.
std::int32_t NoticeSide(std::string_view text);

}  // namespace trevik
