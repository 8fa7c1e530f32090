#pragma once

#include <cstdint>

namespace trevik {

// Window messages exchanged between the main window, the engine and the request windows.
inline constexpr std::uint32_t kMsgTrRequest = 2525;        // to request window n: ask for data
inline constexpr std::uint32_t kMsgTrDone = 2526;           // to the main window: engine event
inline constexpr std::uint32_t kMsgTrStopReal = 2527;       // to request window 8 or 14
inline constexpr std::uint32_t kMsgExitWhenFlat = 2533;     // to the main window: end the program
inline constexpr std::uint32_t kMsgDayGoalReached = 2535;   // to the main window: day-goal dialog
inline constexpr std::int32_t kTimerReserveRestart = 2930;  // main-window timer after a reserve

// Event codes carried in the first parameter of kMsgTrDone.
inline constexpr std::int32_t kEventStartup = 0;  // login succeeded / item changed: step 0
inline constexpr std::int32_t kEventTimer = 1;
inline constexpr std::int32_t kEventAccount = 3;
inline constexpr std::int32_t kEventPositions = 4;
inline constexpr std::int32_t kEventUnfilled = 5;
inline constexpr std::int32_t kEventOrderable = 7;
inline constexpr std::int32_t kEventQuote = 8;
inline constexpr std::int32_t kEventRealQuote = 9;
inline constexpr std::int32_t kEventMinuteHistory = 11;
inline constexpr std::int32_t kEventTickHistory = 13;
inline constexpr std::int32_t kEventOrderAccepted = 15;
inline constexpr std::int32_t kEventOrderFilled = 16;
inline constexpr std::int32_t kEventCancelConfirmed = 17;
inline constexpr std::int32_t kEventOrderRejected = 18;
inline constexpr std::int32_t kEventOrderError = 19;
// The brokerage refused a cancel: the order it named keeps working (or was already done).
inline constexpr std::int32_t kEventCancelRefused = 20;
// The link logged in again after a lost connection: the book is reconciled before trading.
inline constexpr std::int32_t kEventReconnected = 21;

// Request window numbers (the target of kMsgTrRequest and kMsgTrStopReal).
inline constexpr std::int32_t kRequestAccount = 3;
inline constexpr std::int32_t kRequestPositions = 4;
inline constexpr std::int32_t kRequestUnfilled = 5;
inline constexpr std::int32_t kRequestOrderable = 7;
inline constexpr std::int32_t kRequestQuote = 8;
inline constexpr std::int32_t kRequestMinuteHistory = 11;
inline constexpr std::int32_t kRequestTickHistory = 13;
inline constexpr std::int32_t kRequestOrder = 14;
inline constexpr std::int32_t kRequestCancel = 17;

// Message target of the main window; request windows are addressed by their number.
inline constexpr std::int32_t kMainWindow = 0;

// One window message: where it goes, which message it is and its two parameters.
struct Message {
  std::int32_t target;
  std::uint32_t code;
  std::int64_t wparam;
  std::int64_t lparam;
};

// Something that handles messages addressed to it (the main window, a request window).
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  virtual void Receive(const Message& message) = 0;
};

// A message loop as seen by those who put messages into it.
class MessagePoster {
 public:
  virtual ~MessagePoster() = default;
  // Queues the message; it is handled after everything queued before it.
  virtual void Post(const Message& message) = 0;
  // Handles the message now, on the loop's thread, before returning.
  virtual void Send(const Message& message) = 0;
};

}  // namespace trevik
