/*
 * Connects one account's simulated brokerage to a program that talks over the wire. Perform turns
 * each wire call into the matching brokerage call. The brokerage answers through the On callbacks,
 * which build wire events and give them to Pass to encode into the attached program's outbox.
 * Order notices and server messages are held, up to kMaxHeld, while no program is attached and
 * registered, and are flushed when a registration succeeds. Other events are dropped then. Attach
 * and Detach swap the outbox and reset registration.
 */
#include "apps/simbroker/account_brokerage.h"

#include <utility>

#include "sim/sim_options.h"

namespace trevik {
namespace {

std::string Text(std::string_view text) {
  return std::string(text);
}

// The field numbers of a notice's list: "9203;913;".
std::vector<std::int32_t> FieldNumbers(std::string_view list) {
  // For example, "9203;913;" gives {9203, 913}: the trailing ';' leaves an empty list that ends
  // the loop. Pieces that are not whole numbers are skipped.
  std::vector<std::int32_t> numbers;
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    std::int32_t number = 0;
    if (wire::ReadWhole(list.substr(0, end), number)) {
      numbers.push_back(number);
    }
    if (end == std::string_view::npos) {
      break;
    }
    list.remove_prefix(end + 1);
  }
  return numbers;
}

// The fields a live record is read by.
constexpr std::int32_t kRealFields[] = {22, 20, 10, 51, 52};

}  // namespace

AccountBrokerage::AccountBrokerage(std::string account, std::string password,
                                   std::unique_ptr<SimBrokerage> sim)
    : account_(std::move(account)), password_(std::move(password)), sim_(std::move(sim)) {
  // From here on the brokerage reports to this object; the destructor clears the sink so that
  // nothing reaches it once it is gone.
  sim_->SetEventSink(this);
}

AccountBrokerage::~AccountBrokerage() {
  sim_->SetEventSink(nullptr);
}

void AccountBrokerage::Attach(std::string* outbox) {
  outbox_ = outbox;
  // A newly attached program gets no held notices and no live feed until it registers its account.
  registered_ = false;
}

void AccountBrokerage::Detach() {
  outbox_ = nullptr;
  registered_ = false;
  // A program that released its account before it left still gets the notices of what its
  // orders do meanwhile, when it comes back.
  sim_->RegisterAccount(kSimConnectionKey, account_, password_);
}

void AccountBrokerage::Perform(const wire::Call& call) {
  const std::vector<std::string>& a = call.args;
  switch (call.kind) {
    case wire::CallKind::kLogIn:
      // Each case reads args by position, so a call must carry as many arguments as its case
      // reads, which is twelve for an order.
      sim_->LogIn(a[0], a[1], a[2], call.Number(3));
      break;
    case wire::CallKind::kRegisterAccount:
      // Held frames are flushed only when the registration returns 0 and a program is attached.
      if (sim_->RegisterAccount(a[0], a[1], a[2]) == 0 && outbox_ != nullptr) {
        registered_ = true;
        // What happened while the program was away comes first.
        for (const std::string& frame : held_) {
          outbox_->append(frame);
        }
        held_.clear();
      }
      break;
    case wire::CallKind::kSetInput:
      sim_->SetInput(a[0], a[1], a[2]);
      break;
    case wire::CallKind::kRequestTr:
      sim_->RequestTr(a[0], a[1], a[2], a[3], a[4]);
      break;
    case wire::CallKind::kPlaceOrder:
      sim_->PlaceOrder(a[0], a[1], a[2], a[3], call.Number(4), a[5], call.Number(6), a[7], a[8],
                       a[9], a[10], a[11]);
      break;
    case wire::CallKind::kReleaseScreen:
      sim_->ReleaseScreen(a[0], a[1]);
      break;
  }
}

std::size_t AccountBrokerage::Deliver() {
  return sim_->DeliverEvents();
}

void AccountBrokerage::Pass(const wire::ControlEvent& event, bool hold) {
  // An event that cannot pass now and is not one to hold is dropped before any encoding.
  const bool passing = outbox_ != nullptr && (registered_ || !hold);
  if (!passing && !hold) {
    return;
  }
  wire::Frame frame;
  std::string bytes;
  if (!wire::EventFrame(event, frame) || !wire::EncodeFrame(frame, bytes)) {
    return;  // an answer too large for a frame: the program's wait for it gives up
  }
  if (passing) {
    outbox_->append(bytes);
    return;
  }
  held_.push_back(std::move(bytes));
  // The queue keeps only the newest kMaxHeld frames; each one beyond that pushes out the oldest.
  if (held_.size() > kMaxHeld) {
    held_.pop_front();
  }
}

void AccountBrokerage::OnConnectStatus(std::string_view key, std::int32_t status) {
  wire::ControlEvent event;
  event.kind = wire::EventKind::kConnect;
  event.texts = {Text(key)};
  event.number = status;
  Pass(event, false);
}

void AccountBrokerage::OnTrData(std::string_view text1, std::string_view screen,
                                std::string_view request_name, std::string_view text4,
                                std::string_view text5, std::string_view continuation_key,
                                std::string_view text7) {
  // With no program attached the answer rows are never fetched.
  if (outbox_ == nullptr) {
    return;
  }
  wire::ControlEvent event;
  event.kind = wire::EventKind::kTrData;
  event.texts = {Text(text1), Text(screen),           Text(request_name), Text(text4),
                 Text(text5), Text(continuation_key), Text(text7)};
  event.rows = sim_->AnswerRows(text1, text4, request_name);
  Pass(event, false);
}

void AccountBrokerage::OnRealData(std::string_view text1, std::string_view item_code,
                                  std::string_view feed_name, std::string_view text4) {
  if (outbox_ == nullptr || !registered_) {
    return;  // nobody watches the feed
  }
  wire::ControlEvent event;
  event.kind = wire::EventKind::kReal;
  event.texts = {Text(text1), Text(item_code), Text(feed_name), Text(text4)};
  for (const std::int32_t field : kRealFields) {
    std::string value = sim_->GetRealField(text1, feed_name, field);
    if (!value.empty()) {
      event.fields.emplace_back(field, std::move(value));
    }
  }
  Pass(event, false);
}

void AccountBrokerage::OnOrderEvent(std::string_view text1, std::string_view kind,
                                    std::int32_t ignored, std::string_view field_list) {
  wire::ControlEvent event;
  event.kind = wire::EventKind::kOrder;
  event.texts = {Text(text1), Text(kind), std::to_string(ignored), Text(field_list)};
  event.number = ignored;
  for (const std::int32_t field : FieldNumbers(field_list)) {
    // Fields are read when the notice is built, so a held notice carries that moment's values.
    event.fields.emplace_back(field, sim_->GetOrderField(text1, field));
  }
  Pass(event, true);
}

void AccountBrokerage::OnTrMessage(std::string_view text1, std::string_view screen,
                                   std::string_view text3, std::string_view text4,
                                   std::string_view message) {
  wire::ControlEvent event;
  event.kind = wire::EventKind::kTrMessage;
  event.texts = {Text(text1), Text(screen), Text(text3), Text(text4), Text(message)};
  Pass(event, false);
}

void AccountBrokerage::OnServerMessage(std::string_view text1, std::string_view type,
                                       std::string_view message) {
  wire::ControlEvent event;
  event.kind = wire::EventKind::kServerMessage;
  event.texts = {Text(text1), Text(type), Text(message)};
  // Server messages are held the same way as order notices.
  Pass(event, true);
}

}  // namespace trevik
