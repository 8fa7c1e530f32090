#include "sim/sim_brokerage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <system_error>

#include "base/leading_number.h"
#include "base/text_encoding.h"
#include "base/whole_file.h"
#include "sim/atomic_file.h"
#include "sim/civil_time.h"
#include "sim/item_master_writer.h"
#include "sim/sim_state_file.h"
#include "sim/sim_terminal.h"
#include "sim/tick_file.h"

namespace trevik {
namespace {

// Enough for the answers asked for while a late one is on its way.
constexpr std::size_t kKeptAnswers = 256;
constexpr std::size_t kKeptNotices = 32;
constexpr std::size_t kMaxPageRows = 400;
// A trading day runs from 06:00 to 06:00 of the next morning and carries the date it began.
constexpr std::int64_t kDayBeginsAt = 6 * 3600;
// A balance report held back for an orderable answer goes anyway after this many seconds.
constexpr std::int64_t kHeldBalanceSeconds = 10;
// Settled orders beyond this many are forgotten from the front of the record.
constexpr std::size_t kKeptOrderRecords = 1024;

std::string Cp949(std::string_view utf8) {
  std::string text;
  Utf8ToCp949(utf8, text);
  return text;
}

// The CP949 form of a field name, converted once per thread (the names are a fixed set).
const std::string& Cp949Name(std::string_view utf8) {
  thread_local std::map<std::string, std::string, std::less<>> names;
  const auto found = names.find(utf8);
  if (found != names.end()) {
    return found->second;
  }
  return names.emplace(std::string(utf8), Cp949(utf8)).first->second;
}

// Names in the control's code page, converted once.
struct Names {
  std::string quote_feed = Cp949("해외선물시세");
  std::string book_feed = Cp949("해외선물호가");
};

const Names& Cp() {
  static const Names names;
  return names;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return error == std::errc{} ? std::string(text, end) : std::string("0");
}

std::string Whole(std::int64_t value) {
  return std::to_string(value);
}

bool ParseDecimal(std::string_view text, double& value) {
  text = TrimBlanks(text);
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  return error == std::errc{} && ptr == end && std::isfinite(value);
}

}  // namespace

struct SimBrokerage::ItemMarket {
  std::string code;
  const SimProduct* product = nullptr;
  std::unique_ptr<MarketGenerator> generator;
  std::unique_ptr<ChartHistory> history;
  bool replay = false;
  std::size_t replay_index = 0;
  bool active = false;
  bool has_peek = false;
  SimTick peek{};
  std::uint64_t consumed = 0;
  bool has_last = false;
  SimTick last{};
  bool feed_on = false;
  bool feed_before_loss = false;  // the feed resumes when a lost connection comes back
};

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
  std::vector<SimTick> replay;
  if (!options.tick_file.empty() &&
      !ReadTickFile(options.tick_file, replay_product->tick_size, replay, error)) {
    return nullptr;
  }
  SimOptions used = options;
  used.replay_item = replay_item;
  std::unique_ptr<SimBrokerage> sim(new SimBrokerage(used, std::move(codes), std::move(replay)));
  if (!sim->Start(error)) {
    return nullptr;
  }
  return sim;
}

SimBrokerage::SimBrokerage(const SimOptions& options, std::vector<std::string> codes,
                           std::vector<SimTick> replay)
    : options_(options), replay_(std::move(replay)) {
  rules_.won_per_usd = options.won_per_usd;
  rules_.won_per_hkd = options.won_per_hkd;
  rules_.fee_per_contract = options.fee_per_contract;
  items_.resize(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    items_[i].code = codes[i];
    items_[i].product = FindSimProduct(codes[i]);
    if (codes[i] == options.replay_item) {
      main_item_ = i;
    }
  }
  account_.deposit_won = options.deposit_won;
}

SimBrokerage::~SimBrokerage() {
  const std::lock_guard lock(mutex_);
  SaveState(true);
}

bool SimBrokerage::Start(std::string& error) {
  // The terminal is "installed" once the brokerage has run in this home folder.
  if (!InstallSimTerminal(options_.home, error)) {
    return false;
  }
  // The item master file: a code that lies within another one goes after it.
  std::vector<ItemMasterRecord> records;
  for (const ItemMarket& item : items_) {
    records.push_back(ItemMasterRecord{item.code, std::string(item.product->name_utf8),
                                       item.product->decimals, item.product->tick_size, 1, 0});
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const ItemMasterRecord& a, const ItemMasterRecord& b) {
                     return a.code.size() > b.code.size();
                   });
  const std::filesystem::path master = SimItemMasterPath(options_.home);
  if (!WriteItemMasterFile(master, records)) {
    error = "cannot write " + master.string();
    return false;
  }

  // Where the clock starts in a fresh market.
  std::int64_t live_from = 0;
  if (!options_.live_from.empty() && !CivilSecondsOf(options_.live_from, live_from)) {
    error = "--live-from is not YYYYMMDDHHMMSS: " + options_.live_from;
    return false;
  }
  if (!replay_.empty()) {
    now_ = options_.live_from.empty() ? replay_.front().time - 1 : live_from - 1;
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
  account_.StartDay(BusinessDay(now_));
  if (!SaveState(true)) {
    error = "cannot write the brokerage state under " + (options_.home / "sim").string();
    return false;
  }
  return true;
}

std::string SimBrokerage::Identity() const {
  std::string identity;
  if (!replay_.empty()) {
    identity = "file " + options_.tick_file.string() + " " + std::to_string(replay_.size()) + " " +
               std::to_string(replay_.front().time) + " " + std::to_string(replay_.back().time) +
               " " + options_.live_from + " " + options_.replay_item;
  } else {
    identity = "generator " + options_.start_clock;
  }
  return identity + " seed " + std::to_string(options_.seed) + " rate " +
         Fixed(options_.tick_rate, 6) + " days " + std::to_string(options_.history_days);
}

std::size_t SimBrokerage::ItemIndex(std::string_view code) const {
  code = TrimBlanks(code);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].code == code) {
      return i;
    }
  }
  return static_cast<std::size_t>(-1);
}

std::int64_t SimBrokerage::BusinessDay(std::int64_t civil_seconds) const {
  return FloorDiv(civil_seconds - kDayBeginsAt, kSecondsPerDay);
}

void SimBrokerage::Activate(std::size_t index, std::uint64_t exact_count, bool exact) {
  ItemMarket& item = items_[index];
  if (item.active) {
    return;
  }
  item.active = true;
  item.history = std::make_unique<ChartHistory>(options_.history_trades, options_.history_minutes);
  const std::int64_t history_span =
      static_cast<std::int64_t>(options_.history_days) * kSecondsPerDay;
  if (index == main_item_ && !replay_.empty()) {
    item.replay = true;
    if (options_.live_from.empty()) {
      // A generated history that ends at the price of the first trade of the file.
      const SimTick first = replay_.front();
      std::int32_t last_price = 0;
      {
        MarketGenerator pass(*item.product, options_.seed, first.time - history_span,
                             options_.tick_rate);
        for (SimTick t = pass.Next(); t.time < first.time; t = pass.Next()) {
          last_price = t.price;
        }
      }
      if (last_price > 0) {
        MarketGenerator pass(*item.product, options_.seed, first.time - history_span,
                             options_.tick_rate);
        const std::int32_t shift = first.price - last_price;
        for (SimTick t = pass.Next(); t.time < first.time; t = pass.Next()) {
          t.price = std::max(1, t.price + shift);
          item.history->Add(t);
          item.last = t;
          item.has_last = true;
        }
      }
    }
  } else {
    item.generator = std::make_unique<MarketGenerator>(*item.product, options_.seed,
                                                       origin_ - history_span, options_.tick_rate);
  }
  if (exact) {
    for (std::uint64_t i = 0; i < exact_count && Peek(index); ++i) {
      Consume(index, false);
    }
  } else {
    while (Peek(index) && item.peek.time <= now_) {
      Consume(index, false);
    }
  }
}

bool SimBrokerage::Peek(std::size_t index) {
  ItemMarket& item = items_[index];
  if (item.has_peek) {
    return true;
  }
  if (item.replay) {
    if (item.replay_index >= replay_.size()) {
      return false;
    }
    item.peek = replay_[item.replay_index++];
  } else {
    item.peek = item.generator->Next();
  }
  item.has_peek = true;
  return true;
}

void SimBrokerage::Consume(std::size_t index, bool live) {
  ItemMarket& item = items_[index];
  const SimTick tick = item.peek;
  item.has_peek = false;
  item.history->Add(tick);
  item.last = tick;
  item.has_last = true;
  ++item.consumed;
  if (!live) {
    return;
  }
  if (connected_ && item.feed_on) {
    PendingEvent event{};
    event.kind = EventKind::kReal;
    event.due = tick.time;
    event.item = index;
    const std::int64_t day = FloorDiv(tick.time, kSecondsPerDay);
    if (day != formatted_day_) {
      char clock[16];
      FormatCivil(day * kSecondsPerDay, clock);
      std::memcpy(formatted_date_, clock, 8);
      formatted_day_ = day;
    }
    std::memcpy(event.real.date, formatted_date_, 8);
    event.real.date[8] = '\0';
    const std::int64_t in_day = tick.time - day * kSecondsPerDay;
    const std::int64_t parts[3] = {in_day / 3600, in_day / 60 % 60, in_day % 60};
    for (std::size_t i = 0; i < 3; ++i) {
      event.real.time[2 * i] = static_cast<char>('0' + parts[i] / 10);
      event.real.time[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    event.real.time[6] = '\0';
    WritePrice(*item.product, tick.price, event.real.price, sizeof event.real.price);
    event.real.book = false;
    if (options_.quote_book_feed) {
      PendingEvent book{};
      book.kind = EventKind::kReal;
      book.due = event.due;
      book.item = index;
      book.real = event.real;
      book.real.book = true;
      queue_.push_back(std::move(event));
      queue_.push_back(std::move(book));
    } else {
      queue_.push_back(std::move(event));
    }
    queued_.store(queue_.size(), std::memory_order_release);
  }
  MatchOrders(index);
}

void SimBrokerage::AfterClockMoved() {
  board_.Arrive(now_);
  if (reconnect_at_ != 0 && now_ >= reconnect_at_) {
    Reconnect();
  }
  if (held_balance_ != nullptr && now_ >= held_until_) {
    ReleaseHeldBalance(now_);
  }
  const std::int64_t day = BusinessDay(now_);
  if (day != account_.business_day) {
    account_.StartDay(day);
    state_dirty_ = true;
  }
  if (state_dirty_) {
    SaveState(true);
  } else if (now_ - last_saved_ >= options_.market_save_interval) {
    SaveState(false);
  }
}

void SimBrokerage::AdvanceLocked(std::int64_t civil_seconds) {
  if (civil_seconds < now_) {
    return;
  }
  ConsumeTradesBefore(civil_seconds + 1, items_.size());
  now_ = civil_seconds;
  AfterClockMoved();
}

void SimBrokerage::ConsumeTradesBefore(std::int64_t limit, std::size_t skip) {
  // In time order across the active items, an earlier item first on equal times.
  for (;;) {
    std::size_t next = items_.size();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (i != skip && items_[i].active && Peek(i) && items_[i].peek.time < limit &&
          (next == items_.size() || items_[i].peek.time < items_[next].peek.time)) {
        next = i;
      }
    }
    if (next == items_.size()) {
      return;
    }
    now_ = std::max(now_, items_[next].peek.time);
    Consume(next, true);
  }
}

void SimBrokerage::AdvanceTo(std::int64_t civil_seconds) {
  const std::lock_guard lock(mutex_);
  AdvanceLocked(civil_seconds);
}

bool SimBrokerage::AdvanceTo(std::string_view clock14) {
  std::int64_t seconds = 0;
  if (!CivilSecondsOf(clock14, seconds)) {
    return false;
  }
  AdvanceTo(seconds);
  return true;
}

bool SimBrokerage::NextTick() {
  const std::lock_guard lock(mutex_);
  if (!Peek(main_item_)) {
    return false;
  }
  const std::int64_t time = std::max(now_, items_[main_item_].peek.time);
  ConsumeTradesBefore(time, main_item_);  // other items' trades before this one first
  now_ = time;
  Consume(main_item_, true);
  AfterClockMoved();
  return true;
}

std::int64_t SimBrokerage::Now() const {
  const std::lock_guard lock(mutex_);
  return now_;
}

std::string SimBrokerage::ClockText() const {
  return CivilText(Now());
}

std::string SimBrokerage::NextTickClock() const {
  std::int64_t seconds = 0;
  return NextTickTime(seconds) ? CivilText(seconds) : std::string();
}

bool SimBrokerage::NextTickTime(std::int64_t& civil_seconds) const {
  const std::lock_guard lock(mutex_);
  auto& self = const_cast<SimBrokerage&>(*this);
  if (!self.Peek(main_item_)) {
    return false;
  }
  civil_seconds = std::max(now_, items_[main_item_].peek.time);
  return true;
}

bool SimBrokerage::AtEnd() const {
  const std::lock_guard lock(mutex_);
  const ItemMarket& item = items_[main_item_];
  return item.replay && !item.has_peek && item.replay_index >= replay_.size();
}

std::string SimBrokerage::MainItem() const {
  return items_[main_item_].code;
}

std::uint64_t SimBrokerage::TradesSent() const {
  const std::lock_guard lock(mutex_);
  return trades_sent_;
}

std::int64_t SimBrokerage::ContractsClosed() const {
  const std::lock_guard lock(mutex_);
  return contracts_closed_;
}

std::size_t SimBrokerage::QueuedEvents() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

// ---- events ----

void SimBrokerage::SetEventSink(BrokerControlEvents* sink) {
  const std::lock_guard lock(mutex_);
  sink_ = sink;
}

void SimBrokerage::QueueEvent(PendingEvent event) {
  queue_.push_back(std::move(event));
  queued_.store(queue_.size(), std::memory_order_release);
}

SimBrokerage::PendingEvent SimBrokerage::TextEvent(EventKind kind) {
  PendingEvent event{};
  event.kind = kind;
  event.due = now_;
  event.texts = std::make_unique<EventTexts>();
  return event;
}

void SimBrokerage::WritePrice(const SimProduct& product, std::int32_t price_ticks, char* out,
                              std::size_t size) const {
  // Whole numbers only: a price of whole ticks is exact in units of its last decimal.
  if (&product != price_product_) {
    std::int64_t scale = 1;
    for (std::int32_t i = 0; i < product.decimals; ++i) {
      scale *= 10;
    }
    price_scale_ = scale;
    price_units_ = std::llround(product.tick_size * static_cast<double>(scale));
    price_product_ = &product;
  }
  const std::int64_t scale = price_scale_;
  const std::int64_t value = static_cast<std::int64_t>(price_ticks) * price_units_;
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value / scale);
  std::size_t length = static_cast<std::size_t>(end - digits);
  if (error != std::errc{} || length + static_cast<std::size_t>(product.decimals) + 2 > size) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, digits, length);
  if (product.decimals > 0) {
    out[length++] = '.';
    std::int64_t fraction = value % scale;
    for (std::int32_t i = product.decimals - 1; i >= 0; --i) {
      out[length + static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    length += static_cast<std::size_t>(product.decimals);
  }
  out[length] = '\0';
}

void SimBrokerage::QueueMessage(std::string_view screen, std::string_view message_utf8,
                                std::uint64_t ends_order) {
  PendingEvent event = TextEvent(EventKind::kTrMessage);
  event.due = now_;
  event.ends_order = ends_order;
  event.texts->t1 = "M" + std::to_string(next_id_++);
  event.texts->t2 = std::string(screen);
  event.texts->t5 = Cp949(message_utf8);
  QueueEvent(std::move(event));
}

SimBrokerage::PendingEvent SimBrokerage::NoticeEvent(
    std::string_view kind, std::vector<std::pair<std::int32_t, std::string>> fields,
    std::int64_t delay) {
  PendingEvent event = TextEvent(EventKind::kOrder);
  event.due = now_ + std::max<std::int64_t>(0, faults_.delay_notices_seconds) +
              std::max<std::int64_t>(0, delay);
  event.texts->t1 = "N" + std::to_string(next_id_++);
  event.texts->t2 = std::string(kind);
  for (const auto& field : fields) {
    event.texts->t3 += std::to_string(field.first);
    event.texts->t3 += ';';
  }
  event.texts->notice.id = event.texts->t1;
  event.texts->notice.fields = std::move(fields);
  return event;
}

std::size_t SimBrokerage::DeliverEvents(std::size_t at_most) {
  std::size_t raised = 0;
  while (raised < at_most) {
    // Nothing queued: no need to take the lock to find that out.
    if (queued_.load(std::memory_order_acquire) == 0) {
      break;
    }
    PendingEvent event;
    BrokerControlEvents* sink = nullptr;
    {
      const std::lock_guard lock(mutex_);
      auto it = queue_.begin();
      if (it == queue_.end()) {
        break;
      }
      if (it->due > now_) {
        // Held back (a delayed notice): later events that are due go first.
        it = std::find_if(queue_.begin(), queue_.end(),
                          [&](const PendingEvent& e) { return e.due <= now_; });
        if (it == queue_.end()) {
          break;
        }
      }
      event = std::move(*it);
      if (it == queue_.begin()) {
        queue_.pop_front();
      } else {
        queue_.erase(it);
      }
      queued_.store(queue_.size(), std::memory_order_release);
      sink = sink_;
      bool deliver = sink != nullptr;
      switch (event.kind) {
        case EventKind::kReal: {
          deliver = deliver && connected_ && items_[event.item].feed_on;
          if (deliver) {
            current_real_ = event.real;
            if (!event.real.book && event.item == main_item_) {
              ++trades_sent_;
            }
          }
          break;
        }
        case EventKind::kOrder:
          deliver = deliver && connected_ && registered_;
          if (deliver) {
            delivered_notices_.push_back(event.texts->notice);
            if (delivered_notices_.size() > kKeptNotices) {
              delivered_notices_.pop_front();
            }
          }
          break;
        case EventKind::kTrData:
        case EventKind::kTrMessage:
          deliver = deliver && connected_;
          break;
        case EventKind::kConnect:
        case EventKind::kServerMessage:
          break;
      }
      if (!deliver) {
        continue;
      }
      if (event.ends_order != 0 && event.ends_order > records_base_) {
        records_[event.ends_order - records_base_ - 1].told = true;
      }
      if (event.tells_orders) {
        for (OrderRecord& record : records_) {
          if (record.end != 0 && record.end <= event.ends_covered) {
            record.answered = true;
          }
        }
      }
    }
    ++raised;
    const EventTexts* t = event.texts.get();
    switch (event.kind) {
      case EventKind::kConnect:
        sink->OnConnectStatus(t->t1, event.number);
        break;
      case EventKind::kTrData:
        sink->OnTrData(t->t1, t->t2, t->t3, t->t4, "", t->t5, "");
        break;
      case EventKind::kReal:
        // The item codes never change once the brokerage is open.
        sink->OnRealData("R", items_[event.item].code,
                         event.real.book ? Cp().book_feed : Cp().quote_feed, "");
        break;
      case EventKind::kOrder:
        sink->OnOrderEvent(t->t1, t->t2, 0, t->t3);
        break;
      case EventKind::kTrMessage:
        sink->OnTrMessage(t->t1, t->t2, "", "", t->t5);
        break;
      case EventKind::kServerMessage:
        sink->OnServerMessage(t->t1, t->t2, t->t5);
        break;
    }
  }
  return raised;
}

// ---- connection ----

std::int32_t SimBrokerage::LogIn(std::string_view, std::string_view, std::string_view,
                                 std::int32_t) {
  const std::lock_guard lock(mutex_);
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  if (faults_.fail_login) {
    event.number = -100;
  } else {
    connected_ = true;
    event.texts->t1 = kSimConnectionKey;
    event.number = 0;
  }
  QueueEvent(std::move(event));
  return 0;
}

std::int32_t SimBrokerage::RegisterAccount(std::string_view key, std::string_view account,
                                           std::string_view password) {
  const std::lock_guard lock(mutex_);
  if (!connected_ || key != kSimConnectionKey) {
    return -1;
  }
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  event.texts->t1 = std::string(key);
  if (TrimBlanks(account) != options_.account) {
    event.number = -302;
    QueueEvent(std::move(event));
    return -1;
  }
  if (password != options_.account_password) {
    event.number = -301;
    QueueEvent(std::move(event));
    return -1;
  }
  registered_ = true;
  return 0;
}

std::int32_t SimBrokerage::ReleaseScreen(std::string_view key, std::string_view screen) {
  const std::lock_guard lock(mutex_);
  if (key != kSimConnectionKey) {
    return -1;
  }
  if (screen == "8") {
    for (ItemMarket& item : items_) {
      item.feed_on = false;
    }
  } else if (screen == "14") {
    registered_ = false;
  }
  return 0;
}

void SimBrokerage::LoseConnection() {
  const std::lock_guard lock(mutex_);
  connected_ = false;
  registered_ = false;
  for (ItemMarket& item : items_) {
    item.feed_on = false;
  }
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  event.number = -1;
  QueueEvent(std::move(event));
}

void SimBrokerage::LoseConnectionFor(std::int64_t seconds) {
  if (!connected_) {
    return;
  }
  connected_ = false;
  registered_ = false;
  for (ItemMarket& item : items_) {
    item.feed_before_loss = item.feed_on;
    item.feed_on = false;
  }
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.number = -1;
  QueueEvent(std::move(event));
  reconnect_at_ = now_ + std::max<std::int64_t>(1, seconds);
}

void SimBrokerage::Reconnect() {
  reconnect_at_ = 0;
  connected_ = true;
  for (ItemMarket& item : items_) {
    item.feed_on = item.feed_before_loss;
  }
  // The control logs in again by itself; the account must be registered again.
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.texts->t1 = kSimConnectionKey;
  event.number = 0;
  QueueEvent(std::move(event));
}

void SimBrokerage::ScheduleFaults(std::vector<SimFaultSwitch> fault_switches) {
  const std::lock_guard lock(mutex_);
  board_.Schedule(std::move(fault_switches));
  board_.Arrive(now_);
}

std::uint64_t SimBrokerage::FaultsInjected() const {
  const std::lock_guard lock(mutex_);
  return board_.injected();
}

std::uint64_t SimBrokerage::FaultsInjected(SimFaultKind kind) const {
  const std::lock_guard lock(mutex_);
  return board_.injected(kind);
}

std::vector<SimFaultSwitch> SimBrokerage::FaultsStruck(std::size_t first) const {
  const std::lock_guard lock(mutex_);
  const std::vector<SimFaultSwitch>& strikes = board_.strikes();
  if (first >= strikes.size()) {
    return {};
  }
  return {strikes.begin() + static_cast<std::ptrdiff_t>(first), strikes.end()};
}

std::uint64_t SimBrokerage::OrdersTaken() const {
  const std::lock_guard lock(mutex_);
  return records_base_ + records_.size();
}

bool SimBrokerage::OrderSettled(std::uint64_t id) const {
  const std::lock_guard lock(mutex_);
  if (id == 0 || id > records_base_ + records_.size()) {
    return false;
  }
  if (id <= records_base_) {
    return true;  // forgotten once settled
  }
  const OrderRecord& record = records_[id - records_base_ - 1];
  return record.end != 0 && (record.told || record.answered);
}

bool SimBrokerage::Quiet() const {
  const std::lock_guard lock(mutex_);
  return connected_ && registered_ && queue_.empty() && held_balance_ == nullptr &&
         reconnect_at_ == 0 && account_.orders.empty();
}

std::uint64_t SimBrokerage::RecordOrder() {
  while (records_.size() >= kKeptOrderRecords) {
    const OrderRecord& front = records_.front();
    if (front.end == 0 || !(front.told || front.answered)) {
      break;
    }
    records_.pop_front();
    ++records_base_;
  }
  records_.push_back(OrderRecord{});
  return records_base_ + records_.size();
}

void SimBrokerage::EndOrder(std::uint64_t record) {
  if (record > records_base_ && record <= records_base_ + records_.size()) {
    records_[record - records_base_ - 1].end = ++ends_;
  }
}

const SimBrokerage::OrderMarks* SimBrokerage::MarksOf(std::int32_t number) const {
  const auto found = marks_.find(number);
  return found != marks_.end() ? &found->second : nullptr;
}

std::int32_t SimBrokerage::FillPart(const SimOrder& order) const {
  const OrderMarks* marks = MarksOf(order.number);
  const std::int32_t most =
      marks != nullptr && marks->partial_max > 0 ? marks->partial_max : options_.partial_fill_max;
  return most > 0 ? std::min(order.remaining(), most) : order.remaining();
}

void SimBrokerage::ReleaseHeldBalance(std::int64_t not_before) {
  if (held_balance_ == nullptr) {
    return;
  }
  PendingEvent event = std::move(*held_balance_);
  held_balance_.reset();
  event.due = std::max(event.due, not_before);
  QueueEvent(std::move(event));
}

void SimBrokerage::RaiseStatus(std::int32_t code) {
  const std::lock_guard lock(mutex_);
  PendingEvent event = TextEvent(EventKind::kConnect);
  event.due = now_;
  event.texts->t1 = connected_ ? kSimConnectionKey : "";
  event.number = code;
  QueueEvent(std::move(event));
}

void SimBrokerage::SendServerMessage(std::string_view type_utf8, std::string_view message_utf8) {
  const std::lock_guard lock(mutex_);
  PendingEvent event = TextEvent(EventKind::kServerMessage);
  event.due = now_;
  event.texts->t1 = "S" + std::to_string(next_id_++);
  event.texts->t2 = Cp949(type_utf8);
  event.texts->t5 = Cp949(message_utf8);
  QueueEvent(std::move(event));
}

// ---- requests ----

std::int32_t SimBrokerage::SetInput(std::string_view key, std::string_view field_name,
                                    std::string_view value) {
  const std::lock_guard lock(mutex_);
  if (key != kSimConnectionKey) {
    return -1;
  }
  inputs_.emplace_back(std::string(field_name), std::string(value));
  return 0;
}

std::string SimBrokerage::Input(std::string_view name_utf8) const {
  const std::string& name = Cp949Name(name_utf8);
  for (const auto& input : inputs_) {
    if (input.first == name) {
      return input.second;
    }
  }
  return "";
}

std::string SimBrokerage::PriceText(const SimProduct& product, std::int32_t price_ticks) const {
  char text[32];
  WritePrice(product, price_ticks, text, sizeof text);
  return text;
}

std::int32_t SimBrokerage::RequestTr(std::string_view key, std::string_view request_name,
                                     std::string_view tr_code, std::string_view continuation_key,
                                     std::string_view screen) {
  const std::lock_guard lock(mutex_);
  if (!connected_ || key != kSimConnectionKey) {
    inputs_.clear();
    return -1;
  }
  // The log-in's own request (screen "9999") is answered whatever the faults: its answer is
  // never read.
  const bool may_fault = screen != "9999";
  if (faults_.drop_answers > 0 || (may_fault && board_.Take(SimFaultKind::kDropAnswer))) {
    faults_.drop_answers = std::max(0, faults_.drop_answers - 1);
    inputs_.clear();
    return 0;
  }
  Answer answer;
  answer.id = "A" + std::to_string(next_id_++);
  answer.tr = std::string(tr_code);
  answer.request_name = std::string(request_name);
  std::string next_key;
  const std::string tr(tr_code);
  const std::string account = Input("계좌번호");
  const bool account_ok =
      TrimBlanks(account) == options_.account && Input("비밀번호") == options_.account_password;
  auto field = [](std::string_view name_utf8, std::string value) {
    return std::make_pair(Cp949Name(name_utf8), std::move(value));
  };
  bool account_refused = false;

  if (tr == "ph131501a") {
    if (!account_ok) {
      account_refused = true;
    } else {
      const SimAccountFigures f = FiguresLocked();
      answer.rows.push_back(Row{
          field("당일예탁금잔액", Fixed(f.deposit_balance, 0)),
          field("위탁증거금", Fixed(f.margin, 0)),
          field("추가증거금필요액", Fixed(f.additional_margin, 0)),
          field("청산손익", Fixed(f.realized, 0)),
          field("평가손익", Fixed(f.evaluation, 0)),
          field("수수료", Fixed(-f.fees, 0)),
          field("예탁자산평가액", Fixed(f.asset_evaluation, 0)),
          field("인출가능금액", Fixed(f.withdrawable, 0)),
          field("주문가능금액", Fixed(f.orderable, 0)),
      });
    }
  } else if (tr == "ph020401a") {
    if (!account_ok) {
      account_refused = true;
    } else {
      for (const SimPosition& position : account_.positions) {
        const std::size_t index = ItemIndex(position.code);
        const SimProduct& product = *FindSimProduct(position.code);
        const double price = index < items_.size() && items_[index].has_last
                                 ? items_[index].last.price * product.tick_size
                                 : position.average;
        answer.rows.push_back(Row{
            field("종목코드", position.code),
            field("매도매수구분", position.side == kSimBuy ? "1" : "2"),
            field("미결제수량", Whole(position.quantity)),
            field("평가손익", Fixed(SimAccount::Evaluation(product, position, price), 2)),
            field("평균가", Fixed(position.average, 6)),
            field("틱가치", Fixed(product.tick_value, 2)),
        });
      }
    }
  } else if (tr == "ph020201a") {
    if (!account_ok) {
      account_refused = true;
    } else {
      const std::string code(TrimBlanks(Input("종목코드")));
      for (const SimOrder& order : account_.orders) {
        if (!code.empty() && order.code != code) {
          continue;
        }
        const SimProduct& product = *FindSimProduct(order.code);
        answer.rows.push_back(Row{
            field("주문번호", Whole(order.number)),
            field("종목코드", order.code),
            field("매도매수구분", order.side == kSimBuy ? "1" : "2"),
            field("주문수량", Whole(order.quantity)),
            field("미체결수량", Whole(order.remaining())),
            field("주문가격", order.price_type == 2 ? PriceText(product, order.limit) : "0"),
            field("가격조건", Whole(order.price_type)),
        });
      }
    }
  } else if (tr == "ph710201") {
    const std::size_t index = ItemIndex(Input("종목코드"));
    if (!account_ok) {
      account_refused = true;
    } else if (index < items_.size()) {
      const std::int32_t side = LeadingInteger(Input("매수매도구분"));
      const SimPosition* position = account_.Find(items_[index].code);
      const std::int32_t held =
          position != nullptr && position->side == side ? position->quantity : 0;
      answer.rows.push_back(Row{
          field("청산가능수량", Whole(held)),
          field("주문가능수량", Whole(held + FreeQuantity(*items_[index].product))),
      });
    }
  } else if (tr == "pibo7012") {
    const std::size_t index = ItemIndex(Input("종목코드"));
    if (index < items_.size()) {
      Activate(index, 0, false);
      ItemMarket& item = items_[index];
      item.feed_on = true;
      char day[16];
      FormatCivil(BusinessDay(now_) * kSecondsPerDay, day);
      answer.rows.push_back(Row{
          field("종목코드", item.code),
          field("현재가", item.has_last ? PriceText(*item.product, item.last.price) : "0"),
          field("영업일자", std::string(day, 8)),
      });
    }
  } else if (tr == "pibg7302" || tr == "pibg7301") {
    const bool minutes = tr == "pibg7302";
    const std::size_t index = ItemIndex(Input("종목코드"));
    if (index < items_.size()) {
      Activate(index, 0, false);
      const ItemMarket& item = items_[index];
      const std::int32_t period = LeadingInteger(Input(minutes ? "N분" : "N틱"));
      std::int32_t rows = LeadingInteger(Input("요청데이터건수"));
      if (rows < 1 || rows > static_cast<std::int32_t>(kMaxPageRows)) {
        rows = static_cast<std::int32_t>(kMaxPageRows);
      }
      std::int64_t end_day = -1;
      std::int64_t end_seconds = 0;
      const std::string end_date(TrimBlanks(Input("조회종료일")));
      if (end_date.size() == 8 && CivilSecondsOf(end_date + "000000", end_seconds)) {
        end_day = FloorDiv(end_seconds, kSecondsPerDay);
      }
      const std::string page_key(TrimBlanks(continuation_key));
      const SimPage page =
          minutes
              ? item.history->MinutePage(period, static_cast<std::size_t>(rows), page_key, end_day)
              : item.history->TickPage(period, static_cast<std::size_t>(rows), page_key, end_day);
      next_key = page.next_key;
      const std::string& date_name = Cp949Name("일자");
      const std::string& time_name = Cp949Name("시간");
      const std::string& open_name = Cp949Name("시가");
      const std::string& close_name = Cp949Name("종가");
      const std::string& high_name = Cp949Name("고가");
      const std::string& low_name = Cp949Name("저가");
      const std::string& volume_name = Cp949Name("거래량");
      answer.rows.reserve(page.candles.size());
      for (const SimCandle& candle : page.candles) {
        char clock[16];
        FormatCivil(candle.start, clock);
        answer.rows.push_back(Row{
            {date_name, std::string(clock, 8)},
            {time_name, std::string(clock + 8, minutes ? 4 : 6)},
            {open_name, PriceText(*item.product, candle.open)},
            {close_name, PriceText(*item.product, candle.close)},
            {high_name, PriceText(*item.product, candle.high)},
            {low_name, PriceText(*item.product, candle.low)},
            {volume_name, Whole(candle.volume)},
        });
      }
    }
  }
  inputs_.clear();
  if (account_refused) {
    QueueMessage(screen, "[00301] 계좌번호 또는 비밀번호가 맞지 않습니다");
  }

  PendingEvent event = TextEvent(EventKind::kTrData);
  std::int64_t late = 0;
  if (may_fault && board_.Take(SimFaultKind::kLateAnswer, late)) {
    event.due = now_ + late;
  }
  event.tells_orders = tr == "ph020201a" || tr == "ph020401a";
  event.ends_covered = ends_;
  event.texts->t1 = answer.id;
  event.texts->t2 = std::string(screen);
  event.texts->t3 = answer.request_name;
  event.texts->t4 = answer.tr;
  event.texts->t5 = next_key;
  answers_.push_back(std::move(answer));
  if (answers_.size() > kKeptAnswers) {
    answers_.pop_front();
  }
  const std::int64_t answer_due = event.due;
  QueueEvent(std::move(event));
  if (tr == "ph710201") {
    // A balance report held back for this answer follows it.
    ReleaseHeldBalance(answer_due);
  }
  return 0;
}

std::int32_t SimBrokerage::GetRowCount(std::string_view text1, std::string_view text4,
                                       std::string_view text3) {
  const std::lock_guard lock(mutex_);
  // Answer ids are unique; the newest answer is the one read while its event is handled.
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    if (it->id == text1 && it->tr == text4 && it->request_name == text3) {
      return static_cast<std::int32_t>(it->rows.size());
    }
  }
  return 0;
}

std::string SimBrokerage::GetOutput(std::string_view text1, std::string_view text4,
                                    std::string_view text3, std::int32_t row,
                                    std::string_view field_name) {
  const std::lock_guard lock(mutex_);
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    const Answer& answer = *it;
    if (answer.id != text1 || answer.tr != text4 || answer.request_name != text3) {
      continue;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= answer.rows.size()) {
      return "";
    }
    for (const auto& field : answer.rows[static_cast<std::size_t>(row)]) {
      if (field.first == field_name) {
        return field.second;
      }
    }
    return "";
  }
  return "";
}

std::string SimBrokerage::GetRealField(std::string_view, std::string_view feed_name,
                                       std::int32_t field) {
  const std::lock_guard lock(mutex_);
  if (feed_name == Cp().quote_feed && !current_real_.book) {
    switch (field) {
      case 22:
        return current_real_.date;
      case 20:
        return current_real_.time;
      case 10:
        return current_real_.price;
      default:
        return "";
    }
  }
  if (feed_name == Cp().book_feed && current_real_.book) {
    // The book carries the last price as both the best bid and the best ask.
    switch (field) {
      case 22:
        return current_real_.date;
      case 20:
        return current_real_.time;
      case 51:
      case 52:
        return current_real_.price;
      default:
        return "";
    }
  }
  return "";
}

std::string SimBrokerage::GetOrderField(std::string_view text1, std::int32_t field) {
  const std::lock_guard lock(mutex_);
  for (const Notice& notice : delivered_notices_) {
    if (notice.id != text1) {
      continue;
    }
    for (const auto& f : notice.fields) {
      if (f.first == field) {
        return f.second;
      }
    }
    return "";
  }
  return "";
}

// ---- orders ----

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

std::int32_t SimBrokerage::FreeQuantity(const SimProduct& product) const {
  const SimAccountFigures figures = FiguresLocked();
  const double per_contract = product.margin * rules_.WonRate(product);
  if (per_contract <= 0.0 || figures.orderable <= 0.0) {
    return 0;
  }
  return TruncateToInt32(std::floor(figures.orderable / per_contract));
}

std::int32_t SimBrokerage::NewOrder(std::string_view, std::int32_t kind, std::string_view item_code,
                                    std::int32_t quantity, std::string_view price,
                                    std::string_view price_type) {
  const std::size_t index = ItemIndex(item_code);
  const std::string type(TrimBlanks(price_type));
  double limit_price = 0.0;
  bool valid = index < items_.size() && (kind == kSimSell || kind == kSimBuy) && quantity >= 1 &&
               (type == "1" || type == "2");
  std::int32_t limit = 0;
  if (valid && type == "2") {
    const double tick_size = items_[index].product->tick_size;
    valid = ParseDecimal(price, limit_price) && limit_price > 0.0;
    const double in_ticks = valid ? std::round(limit_price / tick_size) : 0.0;
    valid = valid && std::fabs(limit_price / tick_size - in_ticks) < 1e-6 && in_ticks < 2.0e9;
    limit = static_cast<std::int32_t>(in_ticks);
  }
  if (!valid) {
    QueueMessage("14", "[00700] 주문이 거부되었습니다 (주문입력값 오류)");
    return 0;
  }
  Activate(index, 0, false);
  ItemMarket& item = items_[index];
  SimOrder order;
  order.code = item.code;
  order.side = kind;
  order.quantity = quantity;
  order.price_type = type == "2" ? 2 : 1;
  order.limit = limit;

  if (faults_.reject_orders > 0) {
    --faults_.reject_orders;
    Reject(order, faults_.reject_by_message, faults_.accept_before_reject);
    return 0;
  }
  if (board_.Take(SimFaultKind::kReject)) {
    Reject(order, false, false);
    return 0;
  }
  if (board_.Take(SimFaultKind::kRejectAfterAccept)) {
    Reject(order, false, true);
    return 0;
  }
  if (board_.Take(SimFaultKind::kRejectByMessage)) {
    Reject(order, true, false);
    return 0;
  }
  const SimPosition* position = account_.Find(item.code);
  const std::int32_t opening = position != nullptr && position->side != kind
                                   ? std::max(0, quantity - position->quantity)
                                   : quantity;
  if (opening > FreeQuantity(*item.product)) {
    Reject(order, false, false);
    return 0;
  }
  order.number = account_.next_order_number++;
  OrderMarks marks;
  marks.record = RecordOrder();
  marks.silent = board_.Take(SimFaultKind::kNoNotice);
  if (!marks.silent) {
    board_.Take(SimFaultKind::kDelayNotices, marks.delay);
  }
  std::int64_t partial = 0;
  if (board_.Take(SimFaultKind::kPartialFills, partial)) {
    marks.partial_max = static_cast<std::int32_t>(std::max<std::int64_t>(1, partial));
  }
  std::int64_t outage = 0;
  const bool lose_connection = board_.Take(SimFaultKind::kLoseConnection, outage);
  marks_[order.number] = marks;
  account_.orders.push_back(order);
  QueueOrderReport(order, "11", 0, 0);
  state_dirty_ = true;
  // A market order, or a limit already at or beyond the market, fills at once.
  if (item.has_last) {
    SimOrder& placed = account_.orders.back();
    const std::int32_t current = item.last.price;
    const std::int32_t slip = std::max(0, options_.slippage_ticks);
    std::int32_t fill_price = 0;
    bool fills = false;
    if (placed.price_type == 1) {
      fills = true;
      fill_price = placed.side == kSimBuy ? current + slip : std::max(1, current - slip);
    } else if ((placed.side == kSimBuy && placed.limit >= current) ||
               (placed.side == kSimSell && placed.limit <= current)) {
      fills = true;
      fill_price = current;
    }
    if (fills) {
      Fill(placed, FillPart(placed), fill_price);
    }
  }
  if (lose_connection) {
    // The order was taken; what it did is never told on this connection.
    LoseConnectionFor(outage);
  }
  SaveState(true);
  return 0;
}

void SimBrokerage::Reject(SimOrder order, bool by_message, bool accept_first) {
  const std::uint64_t record = RecordOrder();
  EndOrder(record);
  if (by_message) {
    QueueMessage("14", "[00700] 주문이 거부되었습니다", record);
    return;
  }
  order.number = account_.next_order_number++;
  if (accept_first) {
    QueueOrderReport(order, "11", 0, 0);
  }
  QueueOrderReport(order, "90", 0, 0, record);
  SaveState(true);
}

std::int32_t SimBrokerage::CancelOrder(std::int32_t kind, std::string_view item_code,
                                       std::string_view order_number) {
  std::int64_t number = 0;
  const bool number_ok = ReadLeadingWhole(TrimBlanks(order_number), number) && number > 0;
  SimOrder* order = number_ok && number < INT32_MAX
                        ? account_.FindOrder(static_cast<std::int32_t>(number))
                        : nullptr;
  if (faults_.refuse_cancels || order == nullptr || order->code != TrimBlanks(item_code) ||
      order->side != kind - 2 || board_.Take(SimFaultKind::kRefuseCancel)) {
    QueueMessage("17", "[00701] 취소할 수 있는 주문이 없습니다");
    return 0;
  }
  const SimOrder cancelled = *order;
  account_.orders.erase(account_.orders.begin() + (order - account_.orders.data()));
  SimOrder report = cancelled;
  report.quantity = cancelled.remaining();
  const OrderMarks* marks = MarksOf(cancelled.number);
  const std::uint64_t record = marks != nullptr ? marks->record : 0;
  EndOrder(record);
  QueueOrderReport(report, "31", 0, 0, record);
  marks_.erase(cancelled.number);
  SaveState(true);
  return 0;
}

void SimBrokerage::QueueOrderReport(const SimOrder& order, std::string_view status,
                                    std::int32_t fill_qty, std::int32_t fill_price,
                                    std::uint64_t ends_order) {
  const OrderMarks* marks = MarksOf(order.number);
  if (marks != nullptr && marks->silent) {
    return;
  }
  const SimProduct& product = *FindSimProduct(order.code);
  std::vector<std::pair<std::int32_t, std::string>> fields = {
      {9203, Whole(order.number)},
      {979, options_.account},
      {9001, order.code},
      {900, Whole(order.quantity)},
      {901, order.price_type == 2 ? PriceText(product, order.limit) : PriceText(product, 0)},
      {907, order.side == kSimSell ? "2" : "1"},
      {910, fill_qty > 0 ? PriceText(product, fill_price) : ""},
      {911, fill_qty > 0 ? Whole(fill_qty) : ""},
      {913, std::string(status)},
  };
  PendingEvent event = NoticeEvent("0", std::move(fields), marks != nullptr ? marks->delay : 0);
  event.ends_order = ends_order;
  QueueEvent(std::move(event));
}

SimBrokerage::PendingEvent SimBrokerage::BalanceReport(const SimPosition& position,
                                                       const SimProduct& product,
                                                       std::int64_t delay) {
  std::vector<std::pair<std::int32_t, std::string>> fields = {
      {979, options_.account},
      {9001, position.code},
      {13334, Fixed(position.average, 6)},
      {8009, Whole(position.quantity)},
      {853, Fixed(product.tick_value, 2)},
      {930, Whole(position.quantity)},
  };
  return NoticeEvent("1", std::move(fields), delay);
}

void SimBrokerage::Fill(SimOrder& order, std::int32_t quantity, std::int32_t price_ticks) {
  if (quantity < 1) {
    return;
  }
  const SimProduct& product = *FindSimProduct(order.code);
  if (const SimPosition* before = account_.Find(order.code);
      before != nullptr && before->side != order.side) {
    contracts_closed_ += std::min(quantity, before->quantity);
  }
  SimPosition after = account_.ApplyFill(product, rules_, order.code, order.side, quantity,
                                         price_ticks * product.tick_size);
  after.code = order.code;
  order.filled += quantity;
  const std::int32_t number = order.number;
  const OrderMarks* marks = MarksOf(number);
  const bool ends = order.remaining() <= 0;
  const std::uint64_t record = ends && marks != nullptr ? marks->record : 0;
  EndOrder(record);
  if (marks == nullptr || !marks->silent) {
    // Balance reports keep their order: one held back goes before the next fill's.
    ReleaseHeldBalance(now_);
    const std::int64_t delay = marks != nullptr ? marks->delay : 0;
    enum class Shape { kPlain, kRepeated, kBalanceFirst, kBalanceHeld };
    Shape shape = Shape::kPlain;
    if (faults_.repeat_fill_notices || board_.Take(SimFaultKind::kRepeatFills)) {
      shape = Shape::kRepeated;
    } else if (board_.Take(SimFaultKind::kBalanceBeforeFill)) {
      shape = Shape::kBalanceFirst;
    } else if (board_.Take(SimFaultKind::kOrderableBetween)) {
      shape = Shape::kBalanceHeld;
    }
    for (int i = 0; i < (shape == Shape::kRepeated ? 2 : 1); ++i) {
      if (shape == Shape::kBalanceFirst) {
        QueueEvent(BalanceReport(after, product, delay));
      }
      QueueOrderReport(order, "11", quantity, price_ticks, record);
      if (shape == Shape::kBalanceHeld) {
        held_balance_ = std::make_unique<PendingEvent>(BalanceReport(after, product, delay));
        held_until_ = now_ + kHeldBalanceSeconds;
      } else if (shape != Shape::kBalanceFirst) {
        QueueEvent(BalanceReport(after, product, delay));
      }
    }
  }
  state_dirty_ = true;
  if (ends) {
    marks_.erase(number);
    account_.orders.erase(std::remove_if(account_.orders.begin(), account_.orders.end(),
                                         [&](const SimOrder& o) { return o.number == number; }),
                          account_.orders.end());
  }
}

void SimBrokerage::MatchOrders(std::size_t index) {
  const ItemMarket& item = items_[index];
  const std::int32_t price = item.last.price;
  for (std::size_t i = 0; i < account_.orders.size();) {
    SimOrder& order = account_.orders[i];
    std::int32_t fill_price = 0;
    bool fills = false;
    if (order.code != item.code) {
      ++i;
      continue;
    }
    if (order.price_type == 1) {
      const std::int32_t slip = std::max(0, options_.slippage_ticks);
      fills = true;
      fill_price = order.side == kSimBuy ? price + slip : std::max(1, price - slip);
    } else if ((order.side == kSimBuy && price < order.limit) ||
               (order.side == kSimSell && price > order.limit)) {
      fills = true;
      fill_price = order.limit;
    }
    if (!fills) {
      ++i;
      continue;
    }
    const std::size_t before = account_.orders.size();
    Fill(order, FillPart(order), fill_price);
    if (account_.orders.size() == before) {
      ++i;
    }
  }
}

// ---- account ----

SimAccountFigures SimBrokerage::FiguresLocked() const {
  SimAccountFigures f;
  f.realized = account_.realized_won;
  f.fees = account_.fees_won;
  f.deposit_balance = account_.deposit_won + account_.realized_won - account_.fees_won;
  double working_margin = 0.0;
  for (const SimPosition& position : account_.positions) {
    const SimProduct& product = *FindSimProduct(position.code);
    const double rate = rules_.WonRate(product);
    f.margin += position.quantity * product.margin * rate;
    const std::size_t index = ItemIndex(position.code);
    const double price = index < items_.size() && items_[index].has_last
                             ? items_[index].last.price * product.tick_size
                             : position.average;
    f.evaluation += SimAccount::Evaluation(product, position, price) * rate;
  }
  for (const SimOrder& order : account_.orders) {
    const SimProduct& product = *FindSimProduct(order.code);
    const SimPosition* position = account_.Find(order.code);
    if (position == nullptr || position->side == order.side) {
      working_margin += order.remaining() * product.margin * rules_.WonRate(product);
    }
  }
  f.asset_evaluation = f.deposit_balance + f.evaluation;
  f.additional_margin = std::max(0.0, f.margin - f.asset_evaluation);
  f.withdrawable = std::max(0.0, f.asset_evaluation - f.margin - working_margin);
  f.orderable = f.withdrawable;
  return f;
}

SimAccountFigures SimBrokerage::Figures() const {
  const std::lock_guard lock(mutex_);
  return FiguresLocked();
}

SimPosition SimBrokerage::PositionOf(std::string_view item_code) const {
  const std::lock_guard lock(mutex_);
  const SimPosition* position = account_.Find(TrimBlanks(item_code));
  return position != nullptr ? *position
                             : SimPosition{std::string(TrimBlanks(item_code)), 0, 0, 0.0};
}

std::int32_t SimBrokerage::SignedPosition(std::string_view item_code) const {
  const SimPosition position = PositionOf(item_code);
  return position.side == kSimSell ? -position.quantity : position.quantity;
}

std::vector<SimOrder> SimBrokerage::WorkingOrders() const {
  const std::lock_guard lock(mutex_);
  return account_.orders;
}

double SimBrokerage::LastPrice(std::string_view item_code) const {
  const std::lock_guard lock(mutex_);
  const std::size_t index = ItemIndex(item_code);
  if (index >= items_.size() || !items_[index].has_last) {
    return 0.0;
  }
  return items_[index].last.price * items_[index].product->tick_size;
}

// ---- durable state ----

bool SimBrokerage::Flush() {
  const std::lock_guard lock(mutex_);
  return SaveState(true);
}

std::filesystem::path SimBrokerage::StateFile() const {
  // Each account is a brokerage of its own: the demo account keeps the first file name.
  const std::string name = options_.account == kSimDemoAccount
                               ? std::string("brokerage.state")
                               : "brokerage-" + options_.account + ".state";
  return options_.home / "sim" / name;
}

bool SimBrokerage::SaveState(bool sync) {
  SimStateRecord record;
  record.identity = Identity();
  record.origin = origin_;
  record.now = now_;
  record.account = account_;
  for (const ItemMarket& item : items_) {
    if (item.active) {
      record.consumed.emplace_back(item.code, item.consumed);
    }
  }
  const bool ok = WriteFileAtomically(StateFile(), FormatSimState(record), sync);
  if (ok) {
    last_saved_ = now_;
    state_dirty_ = false;
  }
  return ok;
}

bool SimBrokerage::LoadState(std::string& error) {
  const std::filesystem::path file = StateFile();
  std::error_code exists_error;
  if (!std::filesystem::exists(file, exists_error)) {
    return true;
  }
  std::string text;
  SimStateRecord record;
  if (!ReadWholeFile(file, text) || !ParseSimState(text, record)) {
    error = "the brokerage state " + file.string() + " cannot be read";
    return false;
  }
  account_ = record.account;
  for (SimOrder& order : account_.orders) {
    if (ItemIndex(order.code) >= items_.size()) {
      error = "the brokerage state holds an order in " + order.code + ", which is not served";
      return false;
    }
  }
  for (const SimPosition& position : account_.positions) {
    if (ItemIndex(position.code) >= items_.size()) {
      error = "the brokerage state holds a position in " + position.code + ", which is not served";
      return false;
    }
  }
  if (record.identity != Identity()) {
    return true;  // another market: the account stays, the market starts afresh
  }
  origin_ = record.origin;
  now_ = record.now;
  for (const auto& [code, count] : record.consumed) {
    const std::size_t index = ItemIndex(code);
    if (index < items_.size()) {
      Activate(index, count, true);
    }
  }
  return true;
}

}  // namespace trevik
