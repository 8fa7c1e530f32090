/*
 * Parses fault switches from text, draws random campaigns from a seed, and keeps the board that
 * arms faults and hands them out. A switch names a kind from kKinds and may carry a value and an
 * '@' moment. Parsed or drawn switches go to SimFaultBoard::Schedule. Arrive arms those whose
 * moment has come, and Take is asked wherever that kind of fault could strike. A lasting switch
 * stays in force, while a single one is used up by one Take, and every strike is counted by kind
 * and recorded in order.
 */
#include "sim/sim_faults.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "sim/civil_time.h"

namespace trevik {
namespace {

// A kind's name, whether it takes a value, the value it takes when none is written, its range
// on the command line and the range a campaign draws from.
struct KindInfo {
  SimFaultKind kind;
  std::string_view name;
  bool takes_value;
  std::int64_t default_value;
  std::int64_t lowest;
  std::int64_t highest;
  std::int64_t drawn_lowest;
  std::int64_t drawn_highest;
};

// Entries must stay in SimFaultKind order, since InfoOf indexes the array by the kind's value. A
// typed value must lie in lowest..highest and a drawn one in drawn_lowest..drawn_highest; for
// example, delay-notices accepts 1 to 3600 but a campaign draws 2 to 30.
constexpr std::array<KindInfo, kSimFaultKinds> kKinds{{
    {SimFaultKind::kReject, "reject", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kRejectAfterAccept, "reject-after-accept", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kRejectByMessage, "reject-by-message", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kRefuseCancel, "refuse-cancel", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kDropAnswer, "drop-answer", false, 0, 0, 0, 0, 0},
    // Longer than the link's wait for an answer, so a re-asked one goes out and both arrive.
    {SimFaultKind::kLateAnswer, "late-answer", true, 20, 1, 3600, 16, 40},
    {SimFaultKind::kDelayNotices, "delay-notices", true, 10, 1, 3600, 2, 30},
    {SimFaultKind::kRepeatFills, "repeat-fills", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kPartialFills, "partial-fills", true, 1, 1, 1000, 1, 2},
    {SimFaultKind::kNoNotice, "no-notice", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kBalanceBeforeFill, "balance-before-fill", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kOrderableBetween, "orderable-between", false, 0, 0, 0, 0, 0},
    {SimFaultKind::kLoseConnection, "lose-connection", true, 30, 1, 3600, 5, 40},
}};

const KindInfo& InfoOf(SimFaultKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

// Only text that from_chars reads to its very end passes, so empty text, blanks, a leading '+',
// trailing characters or a value outside int64 all fail.
bool ReadWhole(std::string_view text, std::int64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return !text.empty() && failure == std::errc() && stop == end;
}

bool ReadUnsigned(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return !text.empty() && failure == std::errc() && stop == end;
}

// A number below `bound` (> 0) from the generator, the same on every platform.
std::int64_t Below(std::mt19937_64& generator, std::uint64_t bound) {
  return static_cast<std::int64_t>(generator() % bound);
}

}  // namespace

std::string_view SimFaultName(SimFaultKind kind) {
  return InfoOf(kind).name;
}

// The switch is reset first, so a failure leaves nothing from an earlier call. The form is
// NAME[=VALUE][@YYYYMMDDHHMMSS], and the moment is split off at the first '@' and must be exactly
// 14 characters. For example, "partial-fills" gets its default 1, "delay-notices=5" gets 5, and
// "reject=1" fails because reject takes no value.
bool ParseSimFault(std::string_view text, SimFaultSwitch& fault_switch, std::string& error) {
  fault_switch = SimFaultSwitch{};
  std::string_view rest = text;
  const std::size_t at = rest.find('@');
  if (at != std::string_view::npos) {
    const std::string_view moment = rest.substr(at + 1);
    std::int64_t civil = 0;
    if (moment.size() != 14 || !CivilSecondsOf(moment, civil)) {
      error = "the moment after '@' needs YYYYMMDDHHMMSS, got '" + std::string(moment) + "'";
      return false;
    }
    fault_switch.at = civil;
    rest = rest.substr(0, at);
  }
  const std::size_t equals = rest.find('=');
  const std::string_view name = rest.substr(0, equals);
  const KindInfo* info = nullptr;
  for (const KindInfo& candidate : kKinds) {
    if (candidate.name == name) {
      info = &candidate;
    }
  }
  if (info == nullptr) {
    error = "unknown kind '" + std::string(name) + "'";
    return false;
  }
  fault_switch.kind = info->kind;
  fault_switch.value = info->default_value;
  if (equals == std::string_view::npos) {
    return true;
  }
  const std::string_view value = rest.substr(equals + 1);
  if (!info->takes_value) {
    error = std::string(name) + " takes no value, got '" + std::string(value) + "'";
    return false;
  }
  if (!ReadWhole(value, fault_switch.value) || fault_switch.value < info->lowest ||
      fault_switch.value > info->highest) {
    error = std::string(name) + " needs a whole number from " + std::to_string(info->lowest) +
            " to " + std::to_string(info->highest) + ", got '" + std::string(value) + "'";
    return false;
  }
  return true;
}

// The seed is the text between the prefix and the last ':', and the count is what follows it.
// "random:7:50" gives seed 7 and 50 switches, while "random:7" fails because its last colon is the
// prefix's own.
bool ParseRandomSimFaults(std::string_view text, SimRandomFaults& random, std::string& error) {
  random = SimRandomFaults{};
  constexpr std::string_view kPrefix = "random:";
  const std::size_t colon = text.rfind(':');
  std::uint64_t seed = 0;
  std::int64_t count = 0;
  if (text.substr(0, kPrefix.size()) != kPrefix || colon < kPrefix.size() ||
      !ReadUnsigned(text.substr(kPrefix.size(), colon - kPrefix.size()), seed) ||
      !ReadWhole(text.substr(colon + 1), count) || count < 1 || count > 100000) {
    error = "needs random:SEED:COUNT (COUNT 1 to 100000), got '" + std::string(text) + "'";
    return false;
  }
  random.present = true;
  random.seed = seed;
  random.count = static_cast<std::int32_t>(count);
  return true;
}

// Items are split at commas, blanks and tabs, and empty items from repeated separators are
// skipped. A later random: item replaces an earlier one. The first bad item stops parsing and
// leaves the switches read so far in the list.
bool ParseSimFaultList(std::string_view text, std::vector<SimFaultSwitch>& fault_switches,
                       SimRandomFaults& random, std::string& error) {
  fault_switches.clear();
  random = SimRandomFaults{};
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of(", \t", start);
    const std::string_view item =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (item.empty()) {
      continue;
    }
    if (item.substr(0, 7) == "random:") {
      if (!ParseRandomSimFaults(item, random, error)) {
        return false;
      }
      continue;
    }
    SimFaultSwitch fault_switch;
    if (!ParseSimFault(item, fault_switch, error)) {
      return false;
    }
    fault_switches.push_back(fault_switch);
  }
  return true;
}

// The list is empty unless a campaign is present and the span is not empty. For each switch the
// generator draws the kind, then a moment in [begin, end), then a value only for kinds that take
// one, so one seed over one span gives the same list. For example, late-answer draws 16 plus a
// number below 25. Drawn switches are single.
std::vector<SimFaultSwitch> DrawSimFaults(const SimRandomFaults& random, std::int64_t begin,
                                          std::int64_t end) {
  std::vector<SimFaultSwitch> fault_switches;
  if (!random.present || random.count < 1 || end <= begin) {
    return fault_switches;
  }
  std::mt19937_64 generator(random.seed);
  const auto span = static_cast<std::uint64_t>(end - begin);
  for (std::int32_t i = 0; i < random.count; ++i) {
    const KindInfo& info = kKinds[static_cast<std::size_t>(Below(generator, kSimFaultKinds))];
    SimFaultSwitch fault_switch;
    fault_switch.kind = info.kind;
    fault_switch.at = begin + Below(generator, span);
    fault_switch.lasting = false;
    fault_switch.value =
        info.takes_value
            ? info.drawn_lowest + Below(generator, static_cast<std::uint64_t>(
                                                       info.drawn_highest - info.drawn_lowest + 1))
            : 0;
    fault_switches.push_back(fault_switch);
  }
  // A stable sort keeps the draw order among switches at the same second, and Arrive arms them in
  // that order.
  std::stable_sort(fault_switches.begin(), fault_switches.end(),
                   [](const SimFaultSwitch& a, const SimFaultSwitch& b) { return a.at < b.at; });
  return fault_switches;
}

// Only the tail from next_ is sorted, so switches already armed keep their places and next_ stays
// valid. A switch whose moment has already passed is armed at the next Arrive.
void SimFaultBoard::Schedule(std::vector<SimFaultSwitch> fault_switches) {
  scheduled_.insert(scheduled_.end(), fault_switches.begin(), fault_switches.end());
  std::stable_sort(scheduled_.begin() + static_cast<std::ptrdiff_t>(next_), scheduled_.end(),
                   [](const SimFaultSwitch& a, const SimFaultSwitch& b) { return a.at < b.at; });
}

void SimFaultBoard::Arrive(std::int64_t now) {
  while (next_ < scheduled_.size() && scheduled_[next_].at <= now) {
    Enable(scheduled_[next_]);
    ++next_;
  }
}

void SimFaultBoard::Enable(const SimFaultSwitch& fault_switch) {
  const auto index = static_cast<std::size_t>(fault_switch.kind);
  if (fault_switch.lasting) {
    lasting_[index] = Lasting{true, fault_switch.value};
  } else {
    single_[index].push_back(fault_switch.value);
  }
}

// A lasting switch of the kind wins and leaves queued singles waiting; otherwise the oldest single
// is used up.
bool SimFaultBoard::Take(SimFaultKind kind, std::int64_t& value) {
  const auto index = static_cast<std::size_t>(kind);
  if (lasting_[index].on) {
    value = lasting_[index].value;
  } else if (!single_[index].empty()) {
    value = single_[index].front();
    single_[index].pop_front();
  } else {
    return false;
  }
  ++injected_[index];
  strikes_.push_back(SimFaultSwitch{kind, value, -1, lasting_[index].on});
  return true;
}

std::string SimFaultText(const SimFaultSwitch& fault_switch) {
  std::string text(SimFaultName(fault_switch.kind));
  if (InfoOf(fault_switch.kind).takes_value) {
    text += "=" + std::to_string(fault_switch.value);
  }
  return text;
}

std::uint64_t SimFaultBoard::injected() const {
  std::uint64_t total = 0;
  for (const std::uint64_t count : injected_) {
    total += count;
  }
  return total;
}

// Counts switches not yet arrived plus singles armed but not taken, and lasting switches are left
// out.
std::size_t SimFaultBoard::waiting() const {
  std::size_t count = scheduled_.size() - next_;
  for (const auto& queue : single_) {
    count += queue.size();
  }
  return count;
}

}  // namespace trevik
