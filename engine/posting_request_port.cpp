/*
 * Turns engine requests into messages 2525 and 2527 posted on the loop; once Close sets the flag,
 * neither call posts anything.
 */
#include "engine/posting_request_port.h"

namespace trevik {

void PostingRequestPort::PostRequest(std::int32_t window, std::int64_t wparam,
                                     std::int64_t lparam) {
  if (!closed_) {
    loop_.Post(Message{window, kMsgTrRequest, wparam, lparam});
  }
}

void PostingRequestPort::StopRealTime(std::int32_t window) {
  if (!closed_) {
    loop_.Post(Message{window, kMsgTrStopReal, 0, 0});
  }
}

}  // namespace trevik
