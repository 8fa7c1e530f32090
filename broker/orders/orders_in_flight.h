#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "broker/control/control_call.h"
#include "broker/control/link_context.h"
#include "engine/book/order_report.h"

namespace trevik {

// An order or a cancel the link sent and the brokerage has not finished with.
struct OrderInFlight {
  SetOrderNumber set_number = 0;
  std::int32_t side = 0;          // the order's side (a cancel: the cancelled order's side)
  std::int32_t quantity = 0;      // ordered quantity (0 for a cancel)
  std::int32_t order_number = 0;  // 0 until the brokerage gives one; a cancel: the cancelled order
  std::int32_t filled = 0;        // quantity the balance reports confirmed
  std::int32_t held_before = 0;   // the brokerage's signed open quantity when it was sent
  std::int64_t since = 0;         // sent, or last asked about
  bool is_cancel = false;
  // Settling: no notice came in time, so the unfilled orders and the positions are read.
  bool settling = false;
  bool unfilled_answered = false;
  bool positions_answered = false;
  std::int32_t settle_rounds = 0;
  // An accepted order waits for its fills without a limit; it is read from the brokerage's
  // records only when asked for (its cancel was refused).
  bool recheck = false;
  // Known from the brokerage's records only (no notice ever named it): no notice can be
  // expected of its fills either, so it is read from the records at every wait until it ends
  // or a notice names it.
  bool unnoticed = false;
};

// A fill reported and not yet confirmed by a balance report.
struct PendingFill {
  std::int32_t order_number = 0;
  SetOrderNumber set_number = 0;
  std::int32_t side = 0;
  std::int32_t quantity = 0;
  double value = 0.0;  // sum of quantity x price
};

// The link's own record of what the brokerage reported for a slot: the open quantity of the
// last balance report (signed: sells negative) and its average price, the fills waiting for
// their balance report, and the order-notice sums of the position.
struct BrokerageBaseline {
  std::int32_t held = 0;
  double average_price = 0.0;
  std::int32_t unexplained = 0;  // open quantity change no fill report has explained yet
  std::vector<PendingFill> fills;
  double realized_sum = 0.0;  // price units x contracts
  double fee_sum = 0.0;       // dollars
};

// One order notice as the order window read it.
struct OrderNoticeFields {
  std::int32_t order_number = 0;
  std::int32_t side = 0;
  std::int32_t quantity = 0;
  double price = 0.0;
  double fill_price = 0.0;
  std::int32_t fill_quantity = 0;
  std::int32_t status = 0;
};

// One balance report as the order window read it.
struct BalanceNoticeFields {
  double average_price = 0.0;
  double balance_marker = 0.0;
  std::int32_t open_quantity = 0;
};

// What the orders room needs of the rest of the link.
class OrderDeskHost {
 public:
  virtual ~OrderDeskHost() = default;
  // Asks the brokerage for the slot's unfilled orders and the open positions.
  virtual void AskUnfilledAndPositions(int slot) = 0;
  virtual void AskPositions() = 0;
  // Trading of the item stops: the brokerage's records could not tell what became of an order.
  virtual void StopTradingItem(int slot, std::string_view reason) = 0;
};

// The orders in flight of every slot: keyed by order number once the brokerage gave one, and by
// slot and side until then. Notices are matched to the order they name and reported to the
// engine as events with the order's set, number and side; a number the link does not know
// changes nothing and is logged once.
class OrderDesk {
 public:
  OrderDesk(LinkContext& context, OrderDeskHost& host, std::int32_t wait_seconds,
            std::int32_t max_settle_rounds)
      : context_(context),
        host_(host),
        wait_seconds_(wait_seconds),
        max_settle_rounds_(max_settle_rounds) {}

  // An order or a cancel was posted to the request thread.
  void Sent(const ControlCall& call, std::int64_t now);
  // Not sent at shutdown: forgotten.
  void Dropped(const ControlCall& call);
  // The control refused the call: an order is rejected, a cancel refused.
  void CallFailed(const ControlCall& call);

  void OrderReported(int slot, const OrderNoticeFields& notice);
  void BalanceReported(int slot, const BalanceNoticeFields& balance);
  // "00700" on the order screen: the oldest order without a number was refused.
  void RefusedByMessage(int slot);
  // A refusal code on the cancel screen: the oldest cancel was refused.
  void CancelRefused(int slot);
  // A connection status that refuses orders: the oldest order without a number of each slot.
  void RefusedByStatus(std::string_view reason);

  // A new connection: every order in flight is settled from the brokerage's answers (the
  // engine reconciles its book), so none is followed any longer; the baseline is taken again.
  // An order re-attached after it that no notice had named is read from the records at every
  // wait, as one known from the records only.
  void ForgetOrdersInFlight();
  // The start-up positions answer sets the baseline.
  void TakeStartupPosition(int slot, std::int32_t side, std::int32_t quantity, double average);
  // A working order found at start-up and tied to a set, with the quantity the brokerage still
  // has to fill (its unfilled-orders answer); 0 or less when the answer did not say.
  void Reattached(int slot, SetOrderNumber set_number, std::int32_t side, std::int32_t order_number,
                  std::int32_t remaining, std::int64_t now);
  // An unfilled-orders or positions answer arrived: settling orders read it.
  void AnswerArrived(std::int32_t type, int slot);
  // Orders and cancels without news after the wait are settled from the brokerage's records;
  // settling ones whose answers did not come are asked again, a bounded number of times.
  void CheckWaits(std::int64_t now);

  const std::vector<OrderInFlight>& orders(int slot) const { return orders_[slot]; }
  const BrokerageBaseline& baseline(int slot) const { return baselines_[slot]; }

 private:
  OrderInFlight* FindOrder(int slot, std::int32_t number, std::int32_t side);
  OrderInFlight* FindByNumber(int slot, std::int32_t number, bool cancel);
  // A notice naming `number` comes from an order the link finished with, or may (an order of
  // that side ended, found in the records, before its number was told).
  bool FinishedOrLate(int slot, std::int32_t number, std::int32_t side) const;
  void Remove(int slot, const OrderInFlight* order);

  void LogUnknownOnce(int slot, std::int32_t number, std::string_view what);
  void Report(int slot, std::int32_t event, const OrderInFlight& order, OrderReport report);
  void ConfirmFills(int slot, std::int32_t held_after, double average, std::int32_t marker);
  void Settle(int slot, OrderInFlight& order);

  LinkContext& context_;
  OrderDeskHost& host_;
  const std::int32_t wait_seconds_;
  const std::int32_t max_settle_rounds_;
  std::vector<OrderInFlight> orders_[kItemSlotCount];
  BrokerageBaseline baselines_[kItemSlotCount];
  std::set<std::int32_t> unknown_logged_;
  // Since the last new connection: the numbers of the orders in flight that notices had named.
  bool reconnected_ = false;
  std::set<std::int32_t> noticed_[kItemSlotCount];
  // Numbers of orders the link finished with: a late or repeated notice naming one is never
  // taken for another order still waiting for its number.
  std::set<std::int32_t> finished_[kItemSlotCount];
  // Until this moment (per slot and side) a number the link does not know is not taken for an
  // order waiting for its number: an order of that side ended, found in the brokerage's
  // records, before any notice told its number, so its late notices may still come. Orders
  // sent meanwhile learn their numbers from the records.
  std::int64_t unmatched_until_[kItemSlotCount][3] = {};
  // The last order notice was a fill report of an order the link had finished with (ended in its
  // records, or a repeat): the balance report that follows it, until this moment, tells of that
  // order and not of a change the next fill report explains. 0: none expected.
  std::int64_t late_balance_until_[kItemSlotCount] = {};
};

}  // namespace trevik
