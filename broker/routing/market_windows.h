#pragma once

#include <string>

#include "broker/routing/tr_window.h"

namespace trevik {

// Type 8: the current quote of an item ("pibo7012"), which also starts its live feed; the
// live records of the feed come back to this window.
class CQX_Current final : public CTrWnd {
 public:
  explicit CQX_Current(LinkContext& context) : CTrWnd(context, kRequestQuote) {}
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
  TrOutcome HandleTrData(std::string_view text1, std::string_view screen,
                         std::string_view request_name, std::string_view text4,
                         std::string_view text5, std::string_view continuation_key) override;
  void HandleRealData(std::string_view text1, std::string_view item_code,
                      std::string_view feed_name, std::string_view text4) override;
  bool ReleasesFeed() const override { return true; }
};

// The pages of the trend-chart history, in minutes (type 11) or ticks (type 13).
class ChartHistoryWindow : public CTrWnd {
 public:
  bool BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) override;
  TrOutcome HandleTrData(std::string_view text1, std::string_view screen,
                         std::string_view request_name, std::string_view text4,
                         std::string_view text5, std::string_view continuation_key) override;

 protected:
  ChartHistoryWindow(LinkContext& context, std::int32_t type, bool minutes)
      : CTrWnd(context, type), minutes_(minutes) {}

 private:
  std::string& Key(int slot);
  const bool minutes_;
};

class CQX_Chart_Bun_T final : public ChartHistoryWindow {
 public:
  explicit CQX_Chart_Bun_T(LinkContext& context)
      : ChartHistoryWindow(context, kRequestMinuteHistory, true) {}
};

class CQX_Chart_Tick_T final : public ChartHistoryWindow {
 public:
  explicit CQX_Chart_Tick_T(LinkContext& context)
      : ChartHistoryWindow(context, kRequestTickHistory, false) {}
};

// The day after a date YYYYMMDD, as YYYYMMDD; empty when the date is not valid.
std::string NextDate(std::string_view date);

}  // namespace trevik
