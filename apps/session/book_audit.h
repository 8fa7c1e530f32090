#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "broker/broker_link.h"
#include "sim/sim_faults.h"

namespace trevik {

class SimulatedSession;

// What the audit found.
struct AuditFigures {
  std::uint64_t faults_injected = 0;   // faults that struck, as the brokerage counted them
  std::uint64_t book_checks = 0;       // comparisons of the book with the brokerage
  std::uint64_t book_mismatches = 0;   // comparisons that differed
  std::uint64_t duplicate_orders = 0;  // orders sent for a set while one of its orders worked
  // Checks made with the program not settled: two minutes after the brokerage went quiet,
  // ten minutes after the fault (the brokerage quiet for 40 seconds), or at the end of the run.
  std::uint64_t unsettled_checks = 0;
  // Orders and cancels handed to the control while the link was away (a lost connection not
  // yet made again): none may leave then.
  std::uint64_t orders_while_away = 0;
};

// Watches a simulated session under faults. After a fault has struck, once the brokerage is
// quiet (connected, every notice and answer delivered, no order working) and the program has
// settled (no entry, exit or liquidation pending, no positions answer awaited), the program's
// held side and quantity are compared with the brokerage's: the sum of the open sets and the
// position the program keeps, each against the brokerage's position. A program that has not
// settled two minutes after the brokerage went quiet, or ten minutes after the fault, is
// compared as it stands (an unsettled check), once the brokerage has been quiet for longer
// than the link's wait for news of an order. While an order rests at the brokerage the check
// waits; one still owed at the end of the run is made then.
//
// Each fault that struck is written to the log with the second it struck in.
//
// Every new order that leaves for the brokerage is checked against the earlier orders of the
// same set: one still working, or ended without the program having been told, makes it a
// duplicate.
class BookAudit final : public OrderCallObserver {
 public:
  // Lines about each mismatch and duplicate go to `log` (null: nowhere).
  explicit BookAudit(std::FILE* log) : log_(log) {}

  // The session watched; before the log-in.
  void Attach(SimulatedSession& session) { session_ = &session; }

  // After each simulated second.
  void AfterSecond();
  // At the end of the run, before the engine shuts down: a check still owed is made as things
  // stand.
  void Finish();

  // OrderCallObserver: on the thread that calls the control.
  void OrderLeaving(const ControlCall& call) override;

  AuditFigures figures() const;

 private:
  struct SentOrder {
    std::int32_t slot;
    std::int32_t set;        // the set's number (entry and exit alike)
    std::uint64_t order_id;  // the brokerage's record of the order
  };

  bool ProgramSettled() const;
  void Check(bool unsettled);
  void TakeNewOrders();
  void LogNewFaults();

  std::FILE* log_;
  SimulatedSession* session_ = nullptr;
  AuditFigures figures_;
  std::uint64_t faults_seen_ = 0;
  std::size_t faults_logged_ = 0;
  bool check_owed_ = false;
  std::int64_t quiet_since_ = -1;
  std::int64_t owed_since_ = 0;
  // The order that left last, until the brokerage's record shows what it became.
  bool leaving_ = false;
  std::int32_t leaving_slot_ = 0;
  std::int32_t leaving_set_ = 0;
  std::uint64_t orders_seen_ = 0;
  std::vector<SentOrder> sent_;  // orders not yet settled
};

}  // namespace trevik
