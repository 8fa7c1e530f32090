// The notices room: queued events and their delivery, order notices and balance reports, the
// record of orders taken and whether the program was told of their ends.
#include "sim/sim_brokerage.h"

#include <algorithm>

#include "sim/brokerage/item_market.h"
#include "sim/brokerage/sim_texts.h"

namespace trevik {
namespace {

// GetOrderField can answer only from the last 32 delivered order notices; the 33rd delivered
// pushes out the oldest.
constexpr std::size_t kKeptNotices = 32;
// Settled orders beyond this many are forgotten from the front of the record.
constexpr std::size_t kKeptOrderRecords = 1024;

}  // namespace

// Stamping the current session lets DeliverEvents drop events of an earlier log-in. queued_
// mirrors the queue size after every push and pop, so DeliverEvents can find an empty queue
// without locking.
void SimBrokerage::QueueEvent(PendingEvent event) {
  event.session = session_;
  queue_.Push(std::move(event));
  queued_.store(queue_.size(), std::memory_order_release);
}

// Every non-live event carries its own texts block. The event starts due now, with all other
// fields zero.
SimBrokerage::PendingEvent SimBrokerage::TextEvent(EventKind kind) {
  PendingEvent event{};
  event.kind = kind;
  event.due = now_;
  event.texts = std::make_unique<EventTexts>();
  return event;
}

void SimBrokerage::QueueMessage(std::string_view screen, std::string_view message_utf8,
                                std::uint64_t ends_order) {
  PendingEvent event = TextEvent(EventKind::kTrMessage);
  event.due = now_;
  event.ends_order = ends_order;
  // The id counter is shared with notices ("N") and server messages ("S"), so ids never repeat
  // across kinds. next_id_ 7 gives "M7" and leaves 8.
  event.texts->t1 = "M" + std::to_string(next_id_++);
  event.texts->t2 = std::string(screen);
  event.texts->t5 = Cp949(message_utf8);
  QueueEvent(std::move(event));
}

SimBrokerage::PendingEvent SimBrokerage::NoticeEvent(
    std::string_view kind, std::vector<std::pair<std::int32_t, std::string>> fields,
    std::int64_t delay) {
  PendingEvent event = TextEvent(EventKind::kOrder);
  // Negative delays are clamped to zero, so a notice is never due before now. Now 1000, a fault
  // delay of 5 and a delay of -3 give 1005.
  event.due = now_ + std::max<std::int64_t>(0, faults_.delay_notices_seconds) +
              std::max<std::int64_t>(0, delay);
  event.texts->t1 = "N" + std::to_string(next_id_++);
  event.texts->t2 = std::string(kind);
  // t3 lists only the field numbers, each followed by ';': fields 9203 and 979 give "9203;979;".
  // The values stay in notice.fields.
  for (const auto& field : fields) {
    event.texts->t3 += std::to_string(field.first);
    event.texts->t3 += ';';
  }
  // The notice shares its id with t1, which OnOrderEvent passes as text1, so GetOrderField can
  // find it by that text.
  event.texts->notice.id = event.texts->t1;
  event.texts->notice.fields = std::move(fields);
  return event;
}

// Pops due events until at_most are raised. Under the lock it decides each event's delivery and
// updates the bookkeeping, then calls the sink after releasing the lock. Dropped events are
// consumed but not counted, and the return is the number raised.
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
      // False also when events are queued but none is due yet, which ends the round.
      if (!queue_.PopDue(now_, event)) {
        break;
      }
      queued_.store(queue_.size(), std::memory_order_release);
      // The sink is read under the lock, and the call after the lock uses that same pointer.
      sink = sink_;
      bool deliver = sink != nullptr;
      const bool this_session = event.session == session_;
      switch (event.kind) {
        case EventKind::kReal: {
          // Live records also need the item's feed switched on. current_real_ is the record
          // GetRealField answers from during OnRealData. Only trade records of the main item count
          // in trades_sent_.
          deliver = deliver && this_session && connected_ && items_[event.item].feed_on;
          if (deliver) {
            current_real_ = event.real;
            if (!event.real.book && event.item == main_item_) {
              ++trades_sent_;
            }
          }
          break;
        }
        case EventKind::kOrder:
          deliver = deliver && this_session && connected_ && registered_;
          if (deliver) {
            // The notice is kept before it is raised, so GetOrderField can read it from inside
            // OnOrderEvent.
            delivered_notices_.push_back(event.texts->notice);
            if (delivered_notices_.size() > kKeptNotices) {
              delivered_notices_.pop_front();
            }
          }
          break;
        case EventKind::kTrData:
          deliver = deliver && this_session && connected_;
          if (deliver) {
            MarkAnswerRaised(event.texts->t1);
          }
          break;
        case EventKind::kTrMessage:
          deliver = deliver && this_session && connected_;
          break;
        case EventKind::kConnect:
        // Connect and server-message events are raised whenever a sink is set, whatever the
        // session or connection.
        case EventKind::kServerMessage:
          break;
      }
      if (!deliver) {
        // An undelivered event is discarded here, so its order record is never marked told.
        continue;
      }
      // Record ids map to index id - records_base_ - 1, and ids at or below the base are already
      // forgotten. Base 3 and id 5 give index 1.
      if (event.ends_order != 0 && event.ends_order > records_base_) {
        records_[event.ends_order - records_base_ - 1].told = true;
      }
      if (event.tells_orders) {
        // An answer marks every ended record whose end number is at most ends_covered. With
        // ends_covered 4, ends 1 to 4 are answered; end 5 and unended records (end 0) are not.
        for (OrderRecord& record : records_) {
          if (record.end != 0 && record.end <= event.ends_covered) {
            record.answered = true;
          }
        }
      }
    }
    ++raised;
    // The sink is called after the lock is released, so a callback that calls GetRealField or
    // GetOrderField, which take mutex_, can lock it.
    const EventTexts* t = event.texts.get();
    switch (event.kind) {
      case EventKind::kConnect:
        sink->OnConnectStatus(t->t1, event.number);
        break;
      case EventKind::kTrData:
        sink->OnTrData(t->t1, t->t2, t->t3, t->t4, "", t->t5, "");
        break;
      // OnRealData carries no values; the sink reads them through GetRealField from current_real_.
      case EventKind::kReal:
        // The item codes never change once the brokerage is open.
        sink->OnRealData("R", items_[event.item].code,
                         event.real.book ? SimFeeds().book_feed : SimFeeds().quote_feed, "");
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

std::uint64_t SimBrokerage::OrdersTaken() const {
  const std::lock_guard lock(mutex_);
  // Ids run from 1 to base plus kept records, so the count includes orders already forgotten.
  return records_base_ + records_.size();
}

bool SimBrokerage::OrderSettled(std::uint64_t id) const {
  const std::lock_guard lock(mutex_);
  // Id 0 and ids not yet handed out are never settled.
  if (id == 0 || id > records_base_ + records_.size()) {
    return false;
  }
  if (id <= records_base_) {
    // RecordOrder forgets only settled records, so any forgotten id is settled.
    return true;  // forgotten once settled
  }
  const OrderRecord& record = records_[id - records_base_ - 1];
  // A kept order settles once it has ended and either its ending event was delivered or an answer
  // covered its end.
  return record.end != 0 && (record.told || record.answered);
}

bool SimBrokerage::Quiet() const {
  const std::lock_guard lock(mutex_);
  // Events queued but not yet due also count against quiet.
  return connected_ && registered_ && queue_.empty() && held_balance_ == nullptr &&
         account_.orders.empty();
}

std::uint64_t SimBrokerage::RecordOrder() {
  // Records are forgotten from the front only while the front is settled. The first unsettled
  // record stops this, so the record can grow past 1024.
  while (records_.size() >= kKeptOrderRecords) {
    const OrderRecord& front = records_.front();
    if (front.end == 0 || !(front.told || front.answered)) {
      break;
    }
    records_.pop_front();
    ++records_base_;
  }
  records_.push_back(OrderRecord{});
  // Ids are one-based: with base 0 and no records, the first order gets 1.
  return records_base_ + records_.size();
}

void SimBrokerage::EndOrder(std::uint64_t record) {
  if (record > records_base_ && record <= records_base_ + records_.size()) {
    // The prefix increment numbers ends from 1 in the order orders end, keeping 0 for "not ended".
    // Ids outside the kept range are ignored.
    records_[record - records_base_ - 1].end = ++ends_;
  }
}

void SimBrokerage::ReleaseHeldBalance(std::int64_t not_before) {
  if (held_balance_ == nullptr) {
    return;
  }
  // The held report is moved out and the pointer cleared, so it is queued once.
  PendingEvent event = std::move(*held_balance_);
  held_balance_.reset();
  // The report keeps its own due time if it is already later than not_before.
  event.due = std::max(event.due, not_before);
  QueueEvent(std::move(event));
}

namespace {

// The feed name as raised is the very text the brokerage holds; any other is compared.
bool IsFeed(std::string_view name, const std::string& feed) {
  // A caller that passes the very string SimFeeds holds, as DeliverEvents does, matches on pointer
  // and size; any other name is compared by content.
  return (name.data() == feed.data() && name.size() == feed.size()) || name == feed;
}

}  // namespace

std::string SimBrokerage::GetRealField(std::string_view, std::string_view feed_name,
                                       std::int32_t field) {
  const std::lock_guard lock(mutex_);
  // This is the last delivered live record. A feed name of the other kind yields empty text.
  const SimRealRecord& real = current_real_;
  if (!IsFeed(feed_name, real.book ? SimFeeds().book_feed : SimFeeds().quote_feed)) {
    return "";
  }
  switch (field) {
    case 22:
      return std::string(real.date, real.date_size);
    case 20:
      return std::string(real.time, real.time_size);
    case 10:  // the trade's price
      // A trade record has a price but no bid or ask, and a book record the reverse; other field
      // numbers give empty text.
      return real.book ? "" : std::string(real.price, real.price_size);
    case 51:  // the book's best bid and best ask
      return real.book ? std::string(real.bid, real.bid_size) : "";
    case 52:
      return real.book ? std::string(real.ask, real.ask_size) : "";
    default:
      return "";
  }
}

std::string SimBrokerage::GetOrderField(std::string_view text1, std::int32_t field) {
  const std::lock_guard lock(mutex_);
  // Only kept notices are searched. The first notice with a matching id ends the search, and an
  // unknown id or field gives empty text.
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

void SimBrokerage::QueueOrderReport(const SimOrder& order, std::string_view status,
                                    std::int32_t fill_qty, std::int32_t fill_price,
                                    std::uint64_t ends_order) {
  const OrderMarks* marks = MarksOf(order.number);
  // Orders marked silent raise no notice; the marks' delay is added to the notice's delay.
  if (marks != nullptr && marks->silent) {
    return;
  }
  const SimProduct& product = *FindSimProduct(order.code);
  // The limit price is sent only when price_type is 2, otherwise the price text of 0. Fill price
  // and quantity are empty when fill_qty is not positive.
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
  // This ties the notice to the order record, so its delivery marks the record told.
  event.ends_order = ends_order;
  QueueEvent(std::move(event));
}

SimBrokerage::PendingEvent SimBrokerage::BalanceReport(const SimPosition& position,
                                                       const SimProduct& product,
                                                       std::int64_t delay) {
  // The position's quantity goes in both 8009 and 930. The average is written with 6 decimals and
  // the tick value with 2.
  std::vector<std::pair<std::int32_t, std::string>> fields = {
      {979, options_.account},
      {9001, position.code},
      {13334, Fixed(position.average, 6)},
      {8009, Whole(position.quantity)},
      {853, Fixed(product.tick_value, 2)},
      {930, Whole(position.quantity)},
  };
  // The report is returned, not queued, so the caller chooses when it is queued.
  return NoticeEvent("1", std::move(fields), delay);
}

}  // namespace trevik
