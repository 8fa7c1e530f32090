// The state room: the brokerage's state file, written on every change and read when opened.
#include "sim/sim_brokerage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/atomic_file.h"
#include "base/whole_file.h"
#include "sim/brokerage/item_market.h"
#include "sim/brokerage/sim_texts.h"
#include "sim/sim_state_file.h"

namespace trevik {

// Names the market source: the replay file with its trade count, time range, live_from and item,
// or else the generator's start clock, plus seed, rate and history days. LoadState restores the
// clock and consumed counts only when the stored identity equals this text.
std::string SimBrokerage::Identity() const {
  std::string identity;
  if (replay_.trades != 0) {
    identity = "file " + options_.tick_file.string() + " " + std::to_string(replay_.trades) + " " +
               std::to_string(replay_.first_time) + " " + std::to_string(replay_.last_time) + " " +
               options_.live_from + " " + options_.replay_item;
  } else {
    identity = "generator " + options_.start_clock;
  }
  return identity + " seed " + std::to_string(options_.seed) + " rate " +
         Fixed(options_.tick_rate, 6) + " days " + std::to_string(options_.history_days);
}

bool SimBrokerage::Flush() {
  const std::lock_guard lock(mutex_);
  // With sync set, the written file is flushed to disk before returning.
  return SaveState(true);
}

std::filesystem::path SimBrokerage::StateFile() const {
  // Each account is a brokerage of its own: the demo account keeps the first file name.
  const std::string name = options_.account == kSimDemoAccount
                               ? std::string("brokerage.state")
                               : "brokerage-" + options_.account + ".state";
  // All state files sit in home/sim, beside their ".lock" files.
  return options_.home / "sim" / name;
}

// Takes a non-blocking exclusive flock on a side file and keeps the descriptor open in
// state_lock_fd_, so the lock lasts while it stays open. SaveState refuses to write without this
// descriptor. A folder that cannot be made shows up as the open failure.
bool SimBrokerage::LockState(std::string& error) {
  const std::filesystem::path lock_file = StateFile().string() + ".lock";
  std::error_code folder_error;
  std::filesystem::create_directories(lock_file.parent_path(), folder_error);
  const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + lock_file.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    error = "the brokerage state " + StateFile().string() + " is in use by another process";
    return false;
  }
  state_lock_fd_ = fd;
  return true;
}

bool SimBrokerage::SaveState(bool sync) {
  if (state_lock_fd_ < 0) {
    return false;  // another process keeps this state
  }
  // The snapshot holds the identity, origin, clock, account and the consumed count of each active
  // item.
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
  std::string error_text;
  const bool ok = WriteFileAtomically(StateFile(), FormatSimState(record),
                                      {.flush = sync, .make_folder = true}, error_text);
  if (ok) {
    last_saved_ = now_;
    state_dirty_ = false;
    state_save_error_.clear();
  } else if (error_text != state_save_error_) {
    state_save_error_ = error_text;
    PendingEvent event = TextEvent(EventKind::kServerMessage);
    event.due = now_;
    event.texts->t1 = "S" + std::to_string(next_id_++);
    event.texts->t2 = Cp949("9");
    event.texts->t5 = Cp949("모의 증권사 상태 저장 실패: " + error_text);
    QueueEvent(std::move(event));
  }
  return ok;
}

bool SimBrokerage::LoadState(std::string& error) {
  const std::filesystem::path file = StateFile();
  std::error_code exists_error;
  // A missing file means a fresh brokerage, not an error.
  if (!std::filesystem::exists(file, exists_error)) {
    return true;
  }
  std::string text;
  SimStateRecord record;
  if (!ReadWholeFile(file, text) || !ParseSimState(text, record)) {
    error = "the brokerage state " + file.string() + " cannot be read";
    return false;
  }
  // The account is taken before the identity check, so an order or position in an item not served
  // fails the load whichever market the file came from.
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
  // Consumed counts for items not served are skipped.
  for (const auto& [code, count] : record.consumed) {
    const std::size_t index = ItemIndex(code);
    if (index < items_.size()) {
      Activate(index, count, true);
    }
  }
  return true;
}

}  // namespace trevik
