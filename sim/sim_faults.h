#pragma once

// Faults of the simulated brokerage that a program can switch on: their names, the text form
// "KIND[=VALUE][@YYYYMMDDHHMMSS]" and "random:SEED:COUNT", the drawing of a seeded campaign and
// the board that says, at each order, fill, answer or cancel, whether a fault strikes it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

enum class SimFaultKind : std::uint8_t {
  kReject,             // the next order is rejected with status 90
  kRejectAfterAccept,  // the next order is accepted, then rejected with status 90
  kRejectByMessage,    // the next order is rejected by the "00700" message on screen 14
  kRefuseCancel,       // the next cancel is refused with a message on screen 17
  kDropAnswer,         // the next answer never comes
  kLateAnswer,         // the next answer comes VALUE seconds late
  kDelayNotices,       // the notices of the next order come VALUE seconds late
  kRepeatFills,        // the next fill's report and balance report come twice
  kPartialFills,       // the next order fills at most VALUE contracts a trade
  kNoNotice,           // the next order gets no notice at all, but is executed
  kBalanceBeforeFill,  // the next fill's balance report comes before its fill report
  kOrderableBetween,   // the next fill's balance report waits for an orderable answer
  kLoseConnection,     // the connection drops after the next order, back VALUE seconds later
};
inline constexpr std::size_t kSimFaultKinds = 13;

// The kind's name as written on the command line ("reject-after-accept").
std::string_view SimFaultName(SimFaultKind kind);

// One switch. `at` < 0: from the start; else from that civil second on. A lasting switch
// strikes every order, fill, answer or cancel it concerns from then on; a single one strikes
// the next one only.
struct SimFaultSwitch {
  SimFaultKind kind = SimFaultKind::kReject;
  std::int64_t value = 0;  // seconds or contracts; 0 for the kinds without a value
  std::int64_t at = -1;
  bool lasting = true;
};

// A seeded campaign: `count` single faults of all kinds at random moments of the run.
struct SimRandomFaults {
  bool present = false;
  std::uint64_t seed = 0;
  std::int32_t count = 0;
};

// "KIND[=VALUE][@YYYYMMDDHHMMSS]". False with a one-line `error` for an unknown kind, a value
// the kind does not take or outside its range, or a moment that is not a time; the caller
// puts the option's or setting's name before it.
bool ParseSimFault(std::string_view text, SimFaultSwitch& fault_switch, std::string& error);
// "random:SEED:COUNT" (COUNT 1 to 100000).
bool ParseRandomSimFaults(std::string_view text, SimRandomFaults& random, std::string& error);
// A list of either form separated by commas or blanks (the installation setting).
bool ParseSimFaultList(std::string_view text, std::vector<SimFaultSwitch>& fault_switches,
                       SimRandomFaults& random, std::string& error);

// The campaign's faults: moments drawn evenly over [begin, end), kinds evenly over all kinds,
// values within each kind's range; the same seed always gives the same list, in time order.
std::vector<SimFaultSwitch> DrawSimFaults(const SimRandomFaults& random, std::int64_t begin,
                                          std::int64_t end);

// Which faults are on, which single faults wait for their occasion, and how many struck.
class SimFaultBoard {
 public:
  // Switches to come into force when the clock reaches their moment.
  void Schedule(std::vector<SimFaultSwitch> fault_switches);
  // Brings in every scheduled switch whose moment is at or before `now`.
  void Arrive(std::int64_t now);
  // Puts a switch in force now.
  void Enable(const SimFaultSwitch& fault_switch);
  // True when the kind strikes the occasion at hand (counted as injected); `value` receives
  // its value.
  bool Take(SimFaultKind kind, std::int64_t& value);
  bool Take(SimFaultKind kind) {
    std::int64_t value = 0;
    return Take(kind, value);
  }

  // Every strike in order: its kind and value.
  const std::vector<SimFaultSwitch>& strikes() const { return strikes_; }
  std::uint64_t injected() const;
  std::uint64_t injected(SimFaultKind kind) const {
    return injected_[static_cast<std::size_t>(kind)];
  }
  // Switches still to come or waiting for their occasion.
  std::size_t waiting() const;

 private:
  struct Lasting {
    bool on = false;
    std::int64_t value = 0;
  };
  std::vector<SimFaultSwitch> scheduled_;  // in time order
  std::size_t next_ = 0;
  std::array<Lasting, kSimFaultKinds> lasting_{};
  std::array<std::deque<std::int64_t>, kSimFaultKinds> single_{};
  std::array<std::uint64_t, kSimFaultKinds> injected_{};
  std::vector<SimFaultSwitch> strikes_;
};

// "KIND" or "KIND=VALUE" as the command line writes it.
std::string SimFaultText(const SimFaultSwitch& fault_switch);

}  // namespace trevik
