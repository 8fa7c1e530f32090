/*
 * Default behaviour of the request windows and the helpers their subclasses use to build a
 * ControlCall and read answers through the control. The base methods send nothing and ignore every
 * answer, so a type overrides only what it handles. BeginRequest comes before AddInput, because it
 * sets the call's kind, type, code, request name and screen; the two readers only forward to the
 * control held in context_.
 */
#include "broker/routing/tr_window.h"

namespace trevik {

// Without an override there is nothing to send for this type.
bool CTrWnd::BuildRequest(std::int64_t, std::int64_t, ControlCall&) {
  return false;
}

TrOutcome CTrWnd::HandleTrData(std::string_view, std::string_view, std::string_view,
                               std::string_view, std::string_view, std::string_view) {
  // A default TrOutcome has answered false, so the link treats it as no answer and keeps the
  // request's wait.
  return TrOutcome{};
}

void CTrWnd::HandleRealData(std::string_view, std::string_view, std::string_view,
                            std::string_view) {}

void CTrWnd::HandleOrderEvent(std::string_view, std::string_view, std::int32_t, std::string_view) {}

void CTrWnd::BeginRequest(ControlCall& call, std::string_view tr_code,
                          std::string_view request_name) {
  call.kind = ControlCall::Kind::kRequest;
  call.type = type_;
  call.tr_code = tr_code;
  call.request_name = request_name;
  // The screen is the type number as text, set once in the constructor.
  call.screen = screen_;
}

void CTrWnd::AddInput(ControlCall& call, std::string_view name, std::string_view value) {
  // Inputs keep the order in which they are added.
  call.inputs.emplace_back(ControlText(name), ControlValue(value));
}

std::string CTrWnd::Output(std::string_view text1, std::string_view text4, std::string_view text3,
                           std::int32_t row, std::string_view field_name) {
  return context_.control.GetOutput(text1, text4, text3, row, ControlText(field_name));
}

std::int32_t CTrWnd::RowCount(std::string_view text1, std::string_view text4,
                              std::string_view text3) {
  return context_.control.GetRowCount(text1, text4, text3);
}

}  // namespace trevik
