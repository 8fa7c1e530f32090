#pragma once

#include <cstdint>

#include "engine/messages.h"
#include "engine/ports.h"

namespace trevik {

// The request port over a message loop: requests become messages 2525 and 2527 posted to
// the numbered request windows. After Close nothing more is posted.
class PostingRequestPort final : public RequestPort {
 public:
  explicit PostingRequestPort(MessagePoster& loop) : loop_(loop) {}

  void PostRequest(std::int32_t window, std::int64_t wparam, std::int64_t lparam) override;
  void StopRealTime(std::int32_t window) override;
  void Close() override { closed_ = true; }
  bool closed() const { return closed_; }

 private:
  MessagePoster& loop_;
  bool closed_ = false;
};

}  // namespace trevik
