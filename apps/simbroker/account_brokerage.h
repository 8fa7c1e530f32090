#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "broker/control/broker_control.h"
#include "sim/sim_brokerage.h"
#include "wire/messages.h"

namespace trevik {

// One account's simulated brokerage on the server, and where its events go. While its program
// is connected, every event goes to that connection as a frame, with what the program reads
// during it (an answer's rows, a live record's fields, an order notice's fields). While the
// program is away the brokerage keeps working: live records and answers are dropped, order
// notices and server messages are held and passed on, in order, once the program logs in
// again and its account is registered.
class AccountBrokerage final : public BrokerControlEvents {
 public:
  // Held notices past this many: the oldest go (the program's reconciliation at its next
  // log-in reads the brokerage's records anyway).
  static constexpr std::size_t kMaxHeld = 100000;

  AccountBrokerage(std::string account, std::string password, std::unique_ptr<SimBrokerage> sim);
  ~AccountBrokerage() override;
  AccountBrokerage(const AccountBrokerage&) = delete;
  AccountBrokerage& operator=(const AccountBrokerage&) = delete;

  const std::string& account() const { return account_; }
  SimBrokerage& sim() { return *sim_; }

  // The connection's bytes to send; null: the program is away.
  void Attach(std::string* outbox);
  void Detach();
  bool attached() const { return outbox_ != nullptr; }
  std::size_t held() const { return held_.size(); }

  // Performs a call of the connected program.
  void Perform(const wire::Call& call);
  // Raises the brokerage's due events into the connection (or holds them).
  std::size_t Deliver();

  // BrokerControlEvents.
  void OnConnectStatus(std::string_view key, std::int32_t status) override;
  void OnTrData(std::string_view text1, std::string_view screen, std::string_view request_name,
                std::string_view text4, std::string_view text5, std::string_view continuation_key,
                std::string_view text7) override;
  void OnRealData(std::string_view text1, std::string_view item_code, std::string_view feed_name,
                  std::string_view text4) override;
  void OnOrderEvent(std::string_view text1, std::string_view kind, std::int32_t ignored,
                    std::string_view field_list) override;
  void OnTrMessage(std::string_view text1, std::string_view screen, std::string_view text3,
                   std::string_view text4, std::string_view message) override;
  void OnServerMessage(std::string_view text1, std::string_view type,
                       std::string_view message) override;

 private:
  // Sends the event, or holds it while the program is away (`hold`), else drops it.
  void Pass(const wire::ControlEvent& event, bool hold);

  std::string account_;
  std::string password_;  // the account's password, to keep it registered while away
  std::unique_ptr<SimBrokerage> sim_;
  std::string* outbox_ = nullptr;
  bool registered_ = false;  // the connected program's account registration succeeded
  std::deque<std::string> held_;
};

}  // namespace trevik
