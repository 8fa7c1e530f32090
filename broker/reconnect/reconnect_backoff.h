#pragma once

#include <cstdint>

namespace trevik {

// When the program logs in again after a lost connection. The first try comes
// kFirstWaitSeconds after the loss; after each failed try the wait is twice the last, up to
// kLongestWaitSeconds. A try that gets no answer within kTryAnswerSeconds counts as failed.
// Pure arithmetic on the engine's clock: nothing here sends or logs.
class ReconnectBackoff {
 public:
  static constexpr std::int32_t kFirstWaitSeconds = 1;
  static constexpr std::int32_t kLongestWaitSeconds = 30;
  static constexpr std::int32_t kTryAnswerSeconds = 15;

  enum class Phase : std::uint8_t {
    kConnected,  // nothing to do
    kWaiting,    // the next try is due at next_try_at()
    kTrying,     // a log-in went out and its answer is awaited
  };

  // The connection was lost at `now`: the first try is scheduled. False (nothing changes) when
  // it was already away.
  bool Lost(std::int64_t now);
  // A try is due now: the phase becomes kTrying. The caller sends the log-in.
  bool TryDue(std::int64_t now);
  // The try got no answer in time.
  bool TryOverdue(std::int64_t now) const;
  // The try failed at `now`: the next one is scheduled; returns the wait in seconds.
  std::int32_t Failed(std::int64_t now);
  // The log-in connected.
  void Connected();

  Phase phase() const { return phase_; }
  bool away() const { return phase_ != Phase::kConnected; }
  std::int64_t next_try_at() const { return next_try_at_; }
  std::int32_t tries() const { return tries_; }  // tries since the loss

 private:
  Phase phase_ = Phase::kConnected;
  std::int32_t wait_ = 0;
  std::int64_t next_try_at_ = 0;
  std::int64_t tried_at_ = 0;
  std::int32_t tries_ = 0;
};

}  // namespace trevik
