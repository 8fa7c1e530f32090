#pragma once

#include <string>

#include "broker/routing/tr_window.h"

namespace trevik {

// Type 14: sends the order of a set and reads the order notices.
class CQX_Order final : public CTrWnd {
 public:
  explicit CQX_Order(LinkContext& context) : CTrWnd(context, kRequestOrder) {}
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
  void HandleOrderEvent(std::string_view text1, std::string_view kind, std::int32_t ignored,
                        std::string_view field_list) override;
  bool ReleasesFeed() const override { return true; }
  // The account number of the last order report that carried one.
  const std::string& kept_account() const { return kept_account_; }

 private:
  struct Notice;
  void HandleOrderReport(const Notice& notice);
  void HandleBalanceReport(const Notice& notice);

  std::string kept_account_;
};

// Type 17: cancels the working order of a set.
class CQX_Order_Cancel final : public CTrWnd {
 public:
  explicit CQX_Order_Cancel(LinkContext& context) : CTrWnd(context, kRequestCancel) {}
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
};

// The set a request message of type 14 or 17 names, or null (logged).
PositionSet* RequestedSet(LinkContext& context, int slot, std::int64_t set_number);

}  // namespace trevik
