/*
 * Handles the market-data requests: the current quote of an item with its live price feed, and the
 * paged minute or tick history of the trend chart. The quote window stores the price and business
 * date from a reply. It then checks each live record of the quote feed and applies the price to
 * the forming candle before signalling a live-quote event. The two history windows share one class
 * that differs only in request code, time width and which per-slot continuation key it keeps. Each
 * history reply stores the next key and appends checked candles, newest first, until the series is
 * full.
 */
#include "broker/routing/market_windows.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/leading_number.h"
#include "broker/routing/account_windows.h"
#include "engine/chart/trend_chart.h"

namespace trevik {
namespace {

inline constexpr const char* kQuoteFeed = "해외선물시세";

// Cuts the trimmed text to N-1 bytes so the terminating zero always fits; for char[9] and a
// ten-character value, 8 bytes are kept.
template <std::size_t N>
void CopyTrimmed(std::string_view text, char (&field)[N]) {
  const std::string_view trimmed = TrimAnswerBlanks(text);
  const std::size_t count = trimmed.size() < N - 1 ? trimmed.size() : N - 1;
  std::memcpy(field, trimmed.data(), count);
  field[count] = '\0';
}

}  // namespace

// Anything but eight digits is rejected, then std::chrono checks the calendar, so month 13 or day
// 31 of a 30-day month gives an empty string. Going through sys_days rolls the last day of a month
// into day 01 of the next month, and December 31 into January 1 of the next year.
std::string NextDate(std::string_view date) {
  if (!IsExactDigits(date, 8)) {
    return {};
  }
  const std::string_view text = TrimAnswerBlanks(date);
  const int year = LeadingInteger(text.substr(0, 4));
  const unsigned month = static_cast<unsigned>(LeadingInteger(text.substr(4, 2)));
  const unsigned day = static_cast<unsigned>(LeadingInteger(text.substr(6, 2)));
  const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{month},
                                        std::chrono::day{day}};
  if (!ymd.ok()) {
    return {};
  }
  const std::chrono::year_month_day next{std::chrono::sys_days{ymd} + std::chrono::days{1}};
  char out[16];
  std::snprintf(out, sizeof(out), "%04d%02u%02u", static_cast<int>(next.year()),
                static_cast<unsigned>(next.month()), static_cast<unsigned>(next.day()));
  return out;
}

// ---- current quote and live records ----

bool CQX_Current::BuildRequest(std::int64_t wparam, std::int64_t, ControlCall& call) {
  const int index = RequestSlot(context_, wparam);
  if (index < 0) {
    return false;
  }
  BeginRequest(call, "pibo7012", std::to_string(index));
  call.slot = index;
  AddInput(call, "종목코드", TrimmedItemCode(context_.slot(index)));
  return true;
}

TrOutcome CQX_Current::HandleTrData(std::string_view text1, std::string_view,
                                    std::string_view request_name, std::string_view text4,
                                    std::string_view, std::string_view) {
  const int index = context_.SlotOfRequestName(request_name);
  if (index < 0) {
    return TrOutcome{};
  }
  if (RowCount(text1, text4, request_name) < 1) {
    context_.Log("현재가 조회 응답에 내용이 없습니다");
    return TrOutcome{false, index, index};
  }
  const std::string price_text = Output(text1, text4, request_name, 0, "현재가");
  const std::string date = Output(text1, text4, request_name, 0, "영업일자");
  const double price = LeadingReal(price_text);
  // The reply is used only with a positive price and an eight-digit business date; the !(price >
  // 0.0) form also rejects NaN.
  if (!(price > 0.0) || !IsExactDigits(date, 8)) {
    context_.Log("현재가 조회 응답 오류로 무시합니다: " + price_text + " " + date);
    return TrOutcome{false, index, index};
  }
  ItemSlot& slot = context_.slot(index);
  slot.quote.price = price;
  CopyTrimmed(date, slot.identity.business_date);
  return TrOutcome{true, index, index};
}

void CQX_Current::HandleRealData(std::string_view text1, std::string_view item_code,
                                 std::string_view feed_name, std::string_view) {
  // The feed name is converted to the control's text once, on the first call.
  static const std::string quote_feed = ControlText(kQuoteFeed);
  if (feed_name != quote_feed) {
    return;  // the order-book feed is not used
  }
  const int index = context_.FindSlot(item_code);
  if (index < 0) {
    context_.LogOnce("매매종목이 아닌 시세는 무시합니다: " +
                     std::string(TrimAnswerBlanks(item_code)));
    return;
  }
  const std::string date = context_.control.GetRealField(text1, feed_name, 22);
  const std::string time = context_.control.GetRealField(text1, feed_name, 20);
  const std::string price_text = context_.control.GetRealField(text1, feed_name, 10);
  const std::string_view date8 = std::string_view(date).substr(0, 8);
  const std::string_view time8 = std::string_view(time).substr(0, 8);
  const double price = LeadingReal(price_text);
  // A live record is dropped unless the price is positive, the first 8 characters of the date are
  // digits and the time passes the six-digit check. A dropped record changes nothing in the slot.
  if (!(price > 0.0) || !IsExactDigits(date8, 8) || !IsExactDigits(time8, 6)) {
    context_.Log("시세 수신값 오류로 무시합니다: " + date + " " + time + " " + price_text);
    return;
  }
  ItemSlot& slot = context_.slot(index);
  CopyTrimmed(date8, slot.quote.trade_date);
  CopyTrimmed(time8, slot.quote.trade_time);
  slot.quote.price = price;
  // The quote fields are written first because the candle update reads the slot's date and time;
  // the live-quote event follows only a stored price.
  ApplyPriceToFormingCandle(slot.chart.trend, price, slot.quote.trade_date, slot.quote.trade_time);
  context_.Done(kEventRealQuote, index);
}

// ---- chart history ----

std::string& ChartHistoryWindow::Key(int slot) {
  // Each slot keeps separate continuation keys for minute and tick history, so paging one kind
  // leaves the other's position alone.
  return minutes_ ? context_.slots[slot].minute_key : context_.slots[slot].tick_key;
}

bool ChartHistoryWindow::BuildRequest(std::int64_t wparam, std::int64_t lparam, ControlCall& call) {
  const int index = RequestSlot(context_, wparam);
  if (index < 0) {
    return false;
  }
  ItemSlot& slot = context_.slot(index);
  BeginRequest(call, minutes_ ? "pibg7302" : "pibg7301", std::to_string(index));
  call.slot = index;
  AddInput(call, "종목코드", TrimmedItemCode(slot));
  AddInput(call, minutes_ ? "N분" : "N틱", std::to_string(slot.chart.in_tick_t));
  AddInput(call, "요청데이터건수", "400");
  // Minute history ends at the first 8 characters of the engine clock. Tick history ends at the
  // day after slot 0's business date, and NextDate sends empty text when that date is not valid.
  if (minutes_) {
    AddInput(call, "조회종료일", std::string_view(context_.engine->clock_text()).substr(0, 8));
  } else {
    AddInput(call, "조회종료일", NextDate(context_.slot(0).identity.business_date));
  }
  // lparam 1 asks for the next page with the stored key; any other value starts over with an empty
  // key.
  call.continuation_key = lparam == 1 ? Key(index) : std::string();
  return true;
}

TrOutcome ChartHistoryWindow::HandleTrData(std::string_view text1, std::string_view,
                                           std::string_view request_name, std::string_view text4,
                                           std::string_view, std::string_view continuation_key) {
  const int index = context_.SlotOfRequestName(request_name);
  if (index < 0) {
    return TrOutcome{};
  }
  // The returned key is stored before the rows are read, and a blank key marks this page as the
  // last.
  Key(index).assign(continuation_key);
  ChartState& chart = context_.slot(index).chart;
  chart.history_page_final = TrimAnswerBlanks(continuation_key).empty();
  const std::size_t time_digits = minutes_ ? 4 : 6;
  const std::int32_t rows = RowCount(text1, text4, request_name);
  // The field names in the control's code page, looked up once for the page.
  const std::string& date_name = ControlText("일자");
  const std::string& time_name = ControlText("시간");
  const std::string& open_name = ControlText("시가");
  const std::string& close_name = ControlText("종가");
  const std::string& high_name = ControlText("고가");
  const std::string& low_name = ControlText("저가");
  const std::string& volume_name = ControlText("거래량");
  // Row 0 is the newest candle; the series is written newest first.
  for (std::int32_t row = 0; row < rows && chart.history_count < kSeriesLength; ++row) {
    const auto text = [&](const std::string& field) {
      return context_.control.GetOutput(text1, text4, request_name, row, field);
    };
    const std::string date = text(date_name);
    const std::string time = text(time_name);
    const double open = LeadingReal(text(open_name));
    const double close = LeadingReal(text(close_name));
    const double high = LeadingReal(text(high_name));
    const double low = LeadingReal(text(low_name));
    // A row is skipped unless its date and time have the expected digits (4 for minutes, 6 for
    // ticks) and all four prices are positive. An unreadable volume counts as 0.
    if (!IsExactDigits(date, 8) || !IsExactDigits(time, time_digits) || !(open > 0.0) ||
        !(close > 0.0) || !(high > 0.0) || !(low > 0.0)) {
      context_.Log("차트 수신값 오류로 무시합니다: " + date + " " + time);
      continue;
    }
    std::int64_t volume = 0;
    if (!ReadLeadingWhole(text(volume_name), volume)) {
      volume = 0;
    }
    const std::string trimmed_date(TrimAnswerBlanks(date));
    const std::string trimmed_time(TrimAnswerBlanks(time));
    // Each kept row must be strictly older than the last candle held. With the same date and a
    // last time of 0930, rows at 0930 or 0931 are skipped and one at 0929 is appended.
    if (chart.history_count > 0) {
      // Rows come newest first: a row not older than the last one held is held already.
      const Candle& last = chart.trend.candles[chart.history_count - 1];
      if (std::string_view(last.date) < trimmed_date ||
          (std::string_view(last.date) == trimmed_date &&
           std::string_view(last.time) <= trimmed_time)) {
        context_.Log("차트 중복 수신값은 무시합니다: " + trimmed_date + " " + trimmed_time);
        continue;
      }
    }
    AppendHistoryCandle(chart, trimmed_date.c_str(), trimmed_time.c_str(), open, high, low, close,
                        volume);
  }
  return TrOutcome{true, index, index};
}

}  // namespace trevik
