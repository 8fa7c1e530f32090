/*
 * Exercises SimulatedLoop, which delivers each Message to the receiver registered for its target,
 * and PostingRequestPort, which posts request and real-time-stop messages into it. Post queues a
 * message behind the pending ones, while Send delivers it at once. RunPending drains the queue,
 * including messages posted during handling. RunSeconds advances the clock and, while the second
 * timer runs, delivers one timer message per second to the main window. Quit stops further
 * delivery, and messages for a target without a receiver are counted as dropped.
 */
#include "engine/simulated_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/posting_request_port.h"

namespace trevik {
namespace {

// Records every message it receives and optionally reacts to it.
class Recorder final : public MessageReceiver {
 public:
  // Records before calling the hook, so `seen` also holds the message that triggers a reaction.
  void Receive(const Message& message) override {
    seen.push_back(message);
    if (on_receive) {
      on_receive(message);
    }
  }
  std::vector<Message> seen;
  std::function<void(const Message&)> on_receive;
};

TEST(SimulatedLoop, HandlesPostedMessagesInPostingOrderAfterTheCurrentOne) {
  SimulatedLoop loop(1000);
  Recorder main_window;
  Recorder requests;
  loop.SetReceiver(kMainWindow, &main_window);
  loop.SetReceiver(kRequestAccount, &requests);
  std::vector<int> order;
  main_window.on_receive = [&](const Message& m) {
    order.push_back(static_cast<int>(m.wparam));
    if (m.wparam == 1) {
      // Posted while message 1 is being handled, these go behind message 2, which was already
      // queued.
      loop.Post(Message{kRequestAccount, kMsgTrRequest, 0, 0});
      loop.Post(Message{kMainWindow, kMsgTrDone, 3, -1});
      order.push_back(100);  // still inside the first message
    }
  };
  requests.on_receive = [&](const Message&) { order.push_back(50); };
  loop.Post(Message{kMainWindow, kMsgTrDone, 1, -1});
  loop.Post(Message{kMainWindow, kMsgTrDone, 2, -1});
  // Four messages are handled: 1, 2, the account request and 3, and the request's handler adds 50
  // between 2 and 3.
  EXPECT_EQ(loop.RunPending(), 4u);
  EXPECT_EQ(order, (std::vector<int>{1, 100, 2, 50, 3}));
}

TEST(SimulatedLoop, SendIsHandledBeforeItReturns) {
  SimulatedLoop loop(0);
  Recorder main_window;
  loop.SetReceiver(kMainWindow, &main_window);
  loop.Send(Message{kMainWindow, kMsgTrDone, 8, 0});
  ASSERT_EQ(main_window.seen.size(), 1u);
  EXPECT_EQ(main_window.seen[0].wparam, 8);
  EXPECT_EQ(main_window.seen[0].lparam, 0);
  // Send does not pass through the queue, so nothing is left pending.
  EXPECT_EQ(loop.pending(), 0u);
}

TEST(SimulatedLoop, ProducesOneTimerEventPerSecondOnlyWhileTheTimerRuns) {
  // The clock starts at 500. Two idle seconds reach 502, the three timed seconds deliver at 503,
  // 504 and 505, and two more idle seconds end at 507.
  SimulatedLoop loop(500);
  Recorder main_window;
  std::vector<std::int64_t> times;
  main_window.on_receive = [&](const Message&) { times.push_back(loop.clock().EpochSeconds()); };
  loop.SetReceiver(kMainWindow, &main_window);
  loop.RunSeconds(2);
  EXPECT_TRUE(times.empty());
  loop.clock().StartSecondTimer();
  loop.RunSeconds(3);
  loop.clock().StopSecondTimer();
  loop.RunSeconds(2);
  EXPECT_EQ(times, (std::vector<std::int64_t>{503, 504, 505}));
  for (const Message& m : main_window.seen) {
    EXPECT_EQ(m.code, kMsgTrDone);
    EXPECT_EQ(m.wparam, kEventTimer);
    EXPECT_EQ(m.lparam, -1);
  }
  EXPECT_EQ(loop.now(), 507);
}

TEST(SimulatedLoop, QuitStopsAfterTheCurrentMessage) {
  SimulatedLoop loop(0);
  Recorder main_window;
  main_window.on_receive = [&](const Message& m) {
    if (m.wparam == 2) {
      // Quitting inside message 2 leaves 3 and 4 undelivered, and the later timer seconds deliver
      // nothing either.
      loop.clock().Quit();
    }
  };
  loop.SetReceiver(kMainWindow, &main_window);
  for (int code = 1; code <= 4; ++code) {
    loop.Post(Message{kMainWindow, kMsgTrDone, code, -1});
  }
  loop.RunPending();
  EXPECT_EQ(main_window.seen.size(), 2u);
  EXPECT_TRUE(loop.quit_requested());
  loop.clock().StartSecondTimer();
  loop.RunSeconds(5);
  EXPECT_EQ(main_window.seen.size(), 2u);
}

TEST(SimulatedLoop, DropsMessagesWithoutReceiver) {
  SimulatedLoop loop(0);
  // kRequestQuote has no receiver in this test, and 99 and -1 are not registered targets, so all
  // three count as dropped.
  loop.Post(Message{kRequestQuote, kMsgTrRequest, 0, 0});
  loop.Post(Message{99, kMsgTrRequest, 0, 0});
  loop.Post(Message{-1, kMsgTrRequest, 0, 0});
  loop.RunPending();
  EXPECT_EQ(loop.dropped(), 3u);
}

TEST(PostingRequestPort, PostsRequestAndStopMessagesUntilClosed) {
  SimulatedLoop loop(0);
  Recorder quote_window;
  Recorder order_window;
  loop.SetReceiver(kRequestQuote, &quote_window);
  loop.SetReceiver(kRequestOrder, &order_window);
  PostingRequestPort port(loop);
  port.PostRequest(kRequestQuote, 0, 0);
  port.PostRequest(kRequestOrder, 0, -3);
  port.StopRealTime(kRequestQuote);
  // After Close the port posts nothing, so the later quote request and the order stop never reach
  // a window.
  port.Close();
  port.PostRequest(kRequestQuote, 0, 0);
  port.StopRealTime(kRequestOrder);
  loop.RunPending();
  ASSERT_EQ(quote_window.seen.size(), 2u);
  EXPECT_EQ(quote_window.seen[0].code, kMsgTrRequest);
  EXPECT_EQ(quote_window.seen[1].code, kMsgTrStopReal);
  ASSERT_EQ(order_window.seen.size(), 1u);
  EXPECT_EQ(order_window.seen[0].code, kMsgTrRequest);
  // The lparam given to PostRequest reaches the receiver unchanged.
  EXPECT_EQ(order_window.seen[0].lparam, -3);
}

}  // namespace
}  // namespace trevik
