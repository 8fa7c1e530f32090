#pragma once

#include "broker/routing/tr_window.h"

namespace trevik {

// Type 3: the account summary ("ph131501a").
class CQX_Asset final : public CTrWnd {
 public:
  explicit CQX_Asset(LinkContext& context) : CTrWnd(context, kRequestAccount) {}
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
  TrOutcome HandleTrData(std::string_view text1, std::string_view screen,
                         std::string_view request_name, std::string_view text4,
                         std::string_view text5, std::string_view continuation_key) override;
};

// Type 4: the open positions of the account ("ph020401a").
class CQX_Migyul final : public CTrWnd {
 public:
  explicit CQX_Migyul(LinkContext& context) : CTrWnd(context, kRequestPositions) {}
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
  TrOutcome HandleTrData(std::string_view text1, std::string_view screen,
                         std::string_view request_name, std::string_view text4,
                         std::string_view text5, std::string_view continuation_key) override;
};

// Type 5: the unfilled orders of an item ("ph020201a").
class CQX_Michegyul final : public CTrWnd {
 public:
  explicit CQX_Michegyul(LinkContext& context) : CTrWnd(context, kRequestUnfilled) {}
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
  TrOutcome HandleTrData(std::string_view text1, std::string_view screen,
                         std::string_view request_name, std::string_view text4,
                         std::string_view text5, std::string_view continuation_key) override;
};

// Type 7: the orderable quantities of an item for one side ("ph710201").
class CQX_Avail final : public CTrWnd {
 public:
  explicit CQX_Avail(LinkContext& context) : CTrWnd(context, kRequestOrderable) {}
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
  TrOutcome HandleTrData(std::string_view text1, std::string_view screen,
                         std::string_view request_name, std::string_view text4,
                         std::string_view text5, std::string_view continuation_key) override;
};

// The slot a request message names, when it is a slot in use; -1 otherwise (logged).
int RequestSlot(LinkContext& context, std::int64_t wparam);
// The slot's item code without surrounding blanks; the slot keeps the trimmed code.
std::string TrimmedItemCode(ItemSlot& slot);

}  // namespace trevik
