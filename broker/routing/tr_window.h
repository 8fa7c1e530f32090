#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "broker/control/control_call.h"
#include "broker/control/link_context.h"

namespace trevik {

// What an answer came to. When it counts as an answer, the link clears the request's wait and
// sends message 2526 with the window's type and `event_slot`.
struct TrOutcome {
  bool answered = false;
  int request_slot = 0;          // the slot the request was made for
  std::int64_t event_slot = -1;  // the second parameter of the notification
};

// One request type: builds its request from the engine's records when the engine posts it, and
// reads the answer, live records or notices the control routes back to it.
class CTrWnd {
 public:
  CTrWnd(LinkContext& context, std::int32_t type)
      : context_(context), type_(type), screen_(std::to_string(type)) {}
  virtual ~CTrWnd() = default;
  CTrWnd(const CTrWnd&) = delete;
  CTrWnd& operator=(const CTrWnd&) = delete;

  std::int32_t type() const { return type_; }
  const std::string& screen() const { return screen_; }

  // Message 2525, on the engine's thread: copies what the request needs into `call`. False
  // when there is nothing to send (the reason is logged).
  virtual bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call);
  // The answer of a request. Not answered: it counts as no answer (the old values are kept).
  virtual TrOutcome HandleTrData(std::string_view text1, std::string_view screen,
                                 std::string_view request_name, std::string_view text4,
                                 std::string_view text5, std::string_view continuation_key);
  virtual void HandleRealData(std::string_view text1, std::string_view item_code,
                              std::string_view feed_name, std::string_view text4);
  virtual void HandleOrderEvent(std::string_view text1, std::string_view kind, std::int32_t ignored,
                                std::string_view field_list);
  // Windows 8 and 14 end their feed on message 2527.
  virtual bool ReleasesFeed() const { return false; }

 protected:
  // A request with the account and password inputs first.
  void BeginRequest(ControlCall& call, std::string_view tr_code, std::string_view request_name);
  static void AddInput(ControlCall& call, std::string_view name, std::string_view value);
  std::string Output(std::string_view text1, std::string_view text4, std::string_view text3,
                     std::int32_t row, std::string_view field_name);
  std::int32_t RowCount(std::string_view text1, std::string_view text4, std::string_view text3);

  LinkContext& context_;

 private:
  const std::int32_t type_;
  const std::string screen_;
};

}  // namespace trevik
