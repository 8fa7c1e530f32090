// The simulated brokerage's front: opening it over a home folder and the control's entry
// points that lead into its rooms (market, matching, account, answers, notices, state,
// connection under sim/brokerage/).
#include "sim/sim_brokerage.h"

#include <unistd.h>

#include <algorithm>

#include "sim/brokerage/item_market.h"
#include "sim/civil_time.h"
#include "sim/item_master_writer.h"
#include "sim/sim_settings.h"
#include "sim/sim_terminal.h"
#include "sim/tick_file.h"

namespace trevik {
namespace {

// A trading day runs from 06:00 to 06:00 of the next morning and carries the date it began.
constexpr std::int64_t kDayBeginsAt = 6 * 3600;

}  // namespace

// Checks the account number, served items, replay item, tick file, conf file and --sim settings in
// that order, and stops at the first failure with its reason in `error`. Only when all of them
// pass is the brokerage built and started, and a failed Start also yields null.
std::unique_ptr<SimBrokerage> SimBrokerage::Open(const SimOptions& options, std::string& error) {
  error.clear();
  // The account number names the state file: digits and '-' only.
  const bool account_ok = !options.account.empty() && options.account.size() <= 20 &&
                          std::all_of(options.account.begin(), options.account.end(),
                                      [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
  if (!account_ok) {
    error = "the account number " + options.account + " is not 1 to 20 digits or '-'";
    return nullptr;
  }
  // With no items given the default list is served. Given codes are trimmed of blanks, and each
  // code must name a known product.
  std::vector<std::string> codes;
  if (options.item_codes.empty()) {
    for (const std::string_view code : DefaultSimItemCodes()) {
      codes.emplace_back(code);
    }
  } else {
    for (const std::string& code : options.item_codes) {
      codes.emplace_back(TrimBlanks(code));
    }
  }
  for (const std::string& code : codes) {
    if (FindSimProduct(code) == nullptr) {
      error = "unknown item " + code;
      return nullptr;
    }
  }
  // The replay item defaults to the first served code. An item named only here is appended to the
  // served list, so the constructor finds it and marks it as the main item.
  std::string replay_item(TrimBlanks(options.replay_item));
  if (replay_item.empty()) {
    replay_item = codes.front();
  }
  const SimProduct* replay_product = FindSimProduct(replay_item);
  if (replay_product == nullptr) {
    error = "unknown item " + replay_item;
    return nullptr;
  }
  if (std::find(codes.begin(), codes.end(), replay_item) == codes.end()) {
    codes.push_back(replay_item);
  }
  // The whole file is checked once before the market opens; the replay then reads it again
  // as a stream.
  TickFileSummary replay = options.tick_file_checked;
  // A summary passed in with trades already counted is taken as checked, and the file is not
  // scanned again.
  if (!options.tick_file.empty() && replay.trades == 0 &&
      !ScanTickFile(options.tick_file, replay_product->tick_size, replay, error)) {
    return nullptr;
  }
  SimOptions used = options;
  used.replay_item = replay_item;
  // The conf file is read into the copy first and the --sim settings are applied after it. A bad
  // setting is reported with the "--sim " prefix.
  if (!ReadSimConf(options.home, used, error)) {
    return nullptr;
  }
  for (const std::string& setting : options.settings) {
    if (!ApplySimSettingText(setting, used, error)) {
      error = "--sim " + error;
      return nullptr;
    }
  }
  std::unique_ptr<SimBrokerage> sim(new SimBrokerage(used, std::move(codes), replay));
  if (!sim->Start(error)) {
    return nullptr;
  }
  return sim;
}

SimBrokerage::SimBrokerage(const SimOptions& options, std::vector<std::string> codes,
                           const TickFileSummary& replay)
    : options_(options), replay_(replay) {
  rules_.won_per_usd = options.won_per_usd;
  rules_.won_per_hkd = options.won_per_hkd;
  rules_.fees = options.fees;
  items_.resize(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    items_[i].code = codes[i];
    items_[i].product = FindSimProduct(codes[i]);
    // The replay item is always among the codes, so main_item_ is set. If a code is listed twice,
    // the later index is taken.
    if (codes[i] == options.replay_item) {
      main_item_ = i;
    }
  }
  account_.deposit_won = options.deposit_won;
}

// Saving and closing happen only when Start took the state lock, so a brokerage whose lock failed
// leaves the state file untouched.
SimBrokerage::~SimBrokerage() {
  const std::lock_guard lock(mutex_);
  if (state_lock_fd_ >= 0) {
    SaveState(true);
    ::close(state_lock_fd_);
  }
}

bool SimBrokerage::Start(std::string& error) {
  // The state lock comes first, so a second process over the same home fails before it installs
  // files or reads state.
  if (!LockState(error)) {
    return false;
  }
  // The terminal is "installed" once the brokerage has run in this home folder.
  std::vector<std::string> codes;
  for (const ItemMarket& item : items_) {
    codes.push_back(item.code);
  }
  if (!InstallSimTerminalFiles(options_.home, codes, error)) {
    return false;
  }

  // Where the clock starts in a fresh market.
  std::int64_t live_from = 0;
  if (!options_.live_from.empty() && !CivilSecondsOf(options_.live_from, live_from)) {
    error = "--live-from is not YYYYMMDDHHMMSS: " + options_.live_from;
    return false;
  }
  // With a tick file the clock starts one second before its first trade (or before --live-from),
  // so that trade still lies ahead. Without a tick file the start clock setting is used.
  if (replay_.trades != 0) {
    now_ = options_.live_from.empty() ? replay_.first_time - 1 : live_from - 1;
  } else if (!CivilSecondsOf(options_.start_clock, now_)) {
    error = "the start time is not YYYYMMDDHHMMSS: " + options_.start_clock;
    return false;
  }
  origin_ = now_;

  std::string state_error;
  const std::lock_guard lock(mutex_);
  if (!LoadState(state_error)) {
    error = state_error;
    return false;
  }
  Activate(main_item_, 0, false);
  // This runs after LoadState, so StartDay acts on the loaded account's sums.
  account_.StartDay(BusinessDay(now_));
  if (!SaveState(true)) {
    error = "cannot write the brokerage state under " + (options_.home / "sim").string();
    return false;
  }
  return true;
}

// Blanks around the code are ignored. An unserved code gives the largest size_t.
std::size_t SimBrokerage::ItemIndex(std::string_view code) const {
  code = TrimBlanks(code);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].code == code) {
      return i;
    }
  }
  return static_cast<std::size_t>(-1);
}

// The six-hour shift makes a moment before 06:00 count toward the previous date's trading day. A
// time of 05:59 yields the day before its date, while 06:00 yields its own date.
std::int64_t SimBrokerage::BusinessDay(std::int64_t civil_seconds) const {
  return FloorDiv(civil_seconds - kDayBeginsAt, kSecondsPerDay);
}

void SimBrokerage::SetEventSink(BrokerControlEvents* sink) {
  const std::lock_guard lock(mutex_);
  sink_ = sink;
}

// Only screen "14" (new order) and "17" (cancel) are served. A wrong key or no connection returns
// -1 with nothing queued, while an unregistered or foreign account also queues the refusal message
// for that screen.
std::int32_t SimBrokerage::PlaceOrder(std::string_view key, std::string_view,
                                      std::string_view screen, std::string_view account,
                                      std::int32_t kind, std::string_view item_code,
                                      std::int32_t quantity, std::string_view price,
                                      std::string_view, std::string_view price_type,
                                      std::string_view cancel_order_number, std::string_view) {
  const std::lock_guard lock(mutex_);
  if (!connected_ || key != kSimConnectionKey) {
    return -1;
  }
  if (!registered_ || TrimBlanks(account) != options_.account) {
    QueueMessage(screen, "[00302] 허용되지 않은 계좌번호입니다");
    return -1;
  }
  if (screen == "14") {
    return NewOrder(account, kind, item_code, quantity, price, price_type);
  }
  if (screen == "17") {
    return CancelOrder(kind, item_code, cancel_order_number);
  }
  return -1;
}

}  // namespace trevik
