// The answers room: request inputs, the answers of the account and market requests, their
// rows and fields.
#include "sim/sim_brokerage.h"

#include <algorithm>
#include <array>

#include "base/leading_number.h"
#include "sim/brokerage/item_market.h"
#include "sim/brokerage/sim_texts.h"
#include "sim/civil_time.h"

namespace trevik {
namespace {

// Enough for the answers asked for while a late one is on its way.
constexpr std::size_t kKeptAnswers = 256;
// About five full chart pages: a long run's history requests no longer pile up.
constexpr std::size_t kKeptAnswerRows = 2000;
// A requested row count outside 1 to 400 is replaced by 400.
constexpr std::size_t kMaxPageRows = 400;

}  // namespace

// Inputs pile up in call order until the next RequestTr clears them. A repeated name is appended
// again, and since Input returns the first match, the first value set wins.
std::int32_t SimBrokerage::SetInput(std::string_view key, std::string_view field_name,
                                    std::string_view value) {
  const std::lock_guard lock(mutex_);
  if (key != kSimConnectionKey) {
    return -1;
  }
  inputs_.emplace_back(std::string(field_name), std::string(value));
  return 0;
}

// The UTF-8 name is turned into its CP949 form before comparing. The method takes no lock itself;
// it is called from builders that already run under mutex_. A missing name gives an empty text.
std::string SimBrokerage::Input(std::string_view name_utf8) const {
  const std::string& name = Cp949Name(name_utf8);
  for (const auto& input : inputs_) {
    if (input.first == name) {
      return input.second;
    }
  }
  return "";
}

namespace {

std::pair<std::string, std::string> Field(std::string_view name_utf8, std::string value) {
  return {Cp949Name(name_utf8), std::move(value)};
}

}  // namespace

// Which answer each TR code gets; a TR code not listed gets an answer without rows.
const std::array<SimBrokerage::AnswerBuilder, 7> SimBrokerage::kAnswerBuilders = {{
    {"ph131501a", true, &SimBrokerage::AnswerAccountSummary},
    {"ph020401a", true, &SimBrokerage::AnswerPositions},
    {"ph020201a", true, &SimBrokerage::AnswerWorkingOrders},
    {"ph710201", true, &SimBrokerage::AnswerOrderable},
    {"pibo7012", false, &SimBrokerage::AnswerCurrentQuote},
    {"pibg7302", false, &SimBrokerage::AnswerMinuteChart},
    {"pibg7301", false, &SimBrokerage::AnswerTickChart},
}};

// Gives one row with every amount rounded to whole won, and the fees given as a negative number.
void SimBrokerage::AnswerAccountSummary(AnswerRequest& request) {
  const SimAccountFigures f = FiguresLocked();
  request.answer.rows.push_back(Row{
      Field("당일예탁금잔액", Fixed(f.deposit_balance, 0)),
      Field("위탁증거금", Fixed(f.margin, 0)),
      Field("추가증거금필요액", Fixed(f.additional_margin, 0)),
      Field("청산손익", Fixed(f.realized, 0)),
      Field("평가손익", Fixed(f.evaluation, 0)),
      Field("수수료", Fixed(-f.fees, 0)),
      Field("예탁자산평가액", Fixed(f.asset_evaluation, 0)),
      Field("인출가능금액", Fixed(f.withdrawable, 0)),
      Field("주문가능금액", Fixed(f.orderable, 0)),
  });
}

// Gives one row per position with no filter; the side is "1" for buy and "2" otherwise.
void SimBrokerage::AnswerPositions(AnswerRequest& request) {
  for (const SimPosition& position : account_.positions) {
    const SimProduct& product = *FindSimProduct(position.code);
    request.answer.rows.push_back(Row{
        Field("종목코드", position.code),
        Field("매도매수구분", position.side == kSimBuy ? "1" : "2"),
        Field("미결제수량", Whole(position.quantity)),
        Field("평가손익", Fixed(SimAccount::Evaluation(product, position, MarkPrice(position)), 2)),
        Field("평균가", Fixed(position.average, 6)),
        Field("틱가치", Fixed(product.tick_value, 2)),
    });
  }
}

// An empty or blank item code lists every working order. The price is the limit only for price
// type 2 and "0" for other price types.
void SimBrokerage::AnswerWorkingOrders(AnswerRequest& request) {
  const std::string code(TrimBlanks(Input("종목코드")));
  for (const SimOrder& order : account_.orders) {
    if (!code.empty() && order.code != code) {
      continue;
    }
    const SimProduct& product = *FindSimProduct(order.code);
    request.answer.rows.push_back(Row{
        Field("주문번호", Whole(order.number)),
        Field("종목코드", order.code),
        Field("매도매수구분", order.side == kSimBuy ? "1" : "2"),
        Field("주문수량", Whole(order.quantity)),
        Field("미체결수량", Whole(order.remaining())),
        Field("주문가격", order.price_type == 2 ? PriceText(product, order.limit) : "0"),
        Field("가격조건", Whole(order.price_type)),
    });
  }
}

// An unknown item gives no rows. Only a position on the requested side counts as held: with 2 held
// on that side and a free quantity of 5, the answer is 2 closable and 7 orderable.
void SimBrokerage::AnswerOrderable(AnswerRequest& request) {
  const std::size_t index = ItemIndex(Input("종목코드"));
  if (index >= items_.size()) {
    return;
  }
  const std::int32_t side = LeadingInteger(Input("매수매도구분"));
  const SimPosition* position = account_.Find(items_[index].code);
  const std::int32_t held = position != nullptr && position->side == side ? position->quantity : 0;
  request.answer.rows.push_back(Row{
      Field("청산가능수량", Whole(held)),
      Field("주문가능수량", Whole(held + FreeQuantity(*items_[index].product))),
  });
}

// Asking for a quote activates the item and turns its feed on. The date field keeps the first 8
// characters of the formatted business day.
void SimBrokerage::AnswerCurrentQuote(AnswerRequest& request) {
  const std::size_t index = ItemIndex(Input("종목코드"));
  if (index >= items_.size()) {
    return;
  }
  Activate(index, 0, false);
  ItemMarket& item = items_[index];
  item.feed_on = true;
  char day[16];
  FormatCivil(BusinessDay(now_) * kSecondsPerDay, day);
  request.answer.rows.push_back(Row{
      Field("종목코드", item.code),
      Field("현재가", item.has_last ? PriceText(*item.product, item.last.price) : "0"),
      Field("영업일자", std::string(day, 8)),
  });
}

void SimBrokerage::AnswerMinuteChart(AnswerRequest& request) {
  AnswerChart(request, true);
}

void SimBrokerage::AnswerTickChart(AnswerRequest& request) {
  AnswerChart(request, false);
}

// The end date counts only when it has exactly 8 characters and parses; it becomes a day number by
// floor division, and otherwise stays −1. The page's next key is handed back through the event's
// fifth text. The field names are converted once, before the loop.
void SimBrokerage::AnswerChart(AnswerRequest& request, bool minutes) {
  const std::size_t index = ItemIndex(Input("종목코드"));
  if (index >= items_.size()) {
    return;
  }
  Activate(index, 0, false);
  const ItemMarket& item = items_[index];
  const std::int32_t period = LeadingInteger(Input(minutes ? "N분" : "N틱"));
  std::int32_t rows = LeadingInteger(Input("요청데이터건수"));
  if (rows < 1 || rows > static_cast<std::int32_t>(kMaxPageRows)) {
    rows = static_cast<std::int32_t>(kMaxPageRows);
  }
  std::int64_t end_day = -1;
  std::int64_t end_seconds = 0;
  const std::string end_date(TrimBlanks(Input("조회종료일")));
  if (end_date.size() == 8 && CivilSecondsOf(end_date + "000000", end_seconds)) {
    end_day = FloorDiv(end_seconds, kSecondsPerDay);
  }
  const std::string page_key(TrimBlanks(request.continuation_key));
  const SimPage page =
      minutes ? item.history->MinutePage(period, static_cast<std::size_t>(rows), page_key, end_day)
              : item.history->TickPage(period, static_cast<std::size_t>(rows), page_key, end_day);
  request.next_key = page.next_key;
  const std::string& date_name = Cp949Name("일자");
  const std::string& time_name = Cp949Name("시간");
  const std::string& open_name = Cp949Name("시가");
  const std::string& close_name = Cp949Name("종가");
  const std::string& high_name = Cp949Name("고가");
  const std::string& low_name = Cp949Name("저가");
  const std::string& volume_name = Cp949Name("거래량");
  request.answer.rows.reserve(page.candles.size());
  for (const SimCandle& candle : page.candles) {
    char clock[16];
    FormatCivil(candle.start, clock);
    // The formatted start is read as date then clock: characters 0 to 7 are the date, and the next
    // 4 (HHMM) for minute candles or 6 (HHMMSS) for tick candles are the time.
    request.answer.rows.push_back(Row{
        {date_name, std::string(clock, 8)},
        {time_name, std::string(clock + 8, minutes ? 4 : 6)},
        {open_name, PriceText(*item.product, candle.open)},
        {close_name, PriceText(*item.product, candle.close)},
        {high_name, PriceText(*item.product, candle.high)},
        {low_name, PriceText(*item.product, candle.low)},
        {volume_name, Whole(candle.volume)},
    });
  }
}

// Every return path clears inputs_, so the next request starts from no inputs.
std::int32_t SimBrokerage::RequestTr(std::string_view key, std::string_view request_name,
                                     std::string_view tr_code, std::string_view continuation_key,
                                     std::string_view screen) {
  const std::lock_guard lock(mutex_);
  if (!connected_ || key != kSimConnectionKey) {
    inputs_.clear();
    return -1;
  }
  // The log-in's own request (screen "9999") is answered whatever the faults: its answer is
  // never read.
  const bool may_fault = screen != "9999";
  // The forced drop counter applies even to screen "9999"; only the random drop is skipped for it.
  // A dropped request returns 0 and queues no event.
  if (faults_.drop_answers > 0 || (may_fault && board_.Take(SimFaultKind::kDropAnswer))) {
    faults_.drop_answers = std::max(0, faults_.drop_answers - 1);
    inputs_.clear();
    return 0;
  }
  AnswerRequest request;
  request.answer.id = "A" + std::to_string(next_id_++);
  request.answer.tr = std::string(tr_code);
  request.answer.request_name = std::string(request_name);
  request.continuation_key = continuation_key;
  // A TR code missing from the table, or a refused account, still yields an answer with no rows
  // and an event. A refusal also queues the error message.
  bool account_refused = false;
  const auto builder = std::find_if(kAnswerBuilders.begin(), kAnswerBuilders.end(),
                                    [&](const AnswerBuilder& b) { return b.tr == tr_code; });
  if (builder != kAnswerBuilders.end()) {
    const bool account_ok = TrimBlanks(Input("계좌번호")) == options_.account &&
                            Input("비밀번호") == options_.account_password;
    account_refused = builder->needs_account && !account_ok;
    if (!account_refused) {
      (this->*builder->build)(request);
    }
  }
  // Inputs are cleared only after the builder ran, because builders read them.
  inputs_.clear();
  if (account_refused) {
    QueueMessage(screen, "[00301] 계좌번호 또는 비밀번호가 맞지 않습니다");
  }

  // A late-answer fault moves the event's due time from now by the delay drawn from the board.
  PendingEvent event = TextEvent(EventKind::kTrData);
  std::int64_t late = 0;
  if (may_fault && board_.Take(SimFaultKind::kLateAnswer, late)) {
    event.due = now_ + late;
  }
  event.tells_orders = tr_code == "ph020201a" || tr_code == "ph020401a";
  event.ends_covered = ends_;
  event.texts->t1 = request.answer.id;
  event.texts->t2 = std::string(screen);
  event.texts->t3 = request.answer.request_name;
  event.texts->t4 = request.answer.tr;
  event.texts->t5 = request.next_key;
  // The answer is stored before its event is queued, so the id the event carries can be found when
  // the event is handled.
  KeepAnswer(std::move(request.answer));
  const std::int64_t answer_due = event.due;
  QueueEvent(std::move(event));
  // answer_due is copied before the event is moved, so the held balance report is released at the
  // same due time as this answer.
  if (tr_code == "ph710201") {
    // A balance report held back for this answer follows it.
    ReleaseHeldBalance(answer_due);
  }
  return 0;
}

// Two limits apply. Past 256 answers, the oldest is dropped whether or not it was raised. Then,
// while the rows total more than 2000, raised answers are erased oldest first, except the last
// raised one. For example, six raised answers of 400 rows each (2400 rows) lose their oldest
// answer, leaving 2000.
void SimBrokerage::KeepAnswer(Answer answer) {
  kept_answer_rows_ += answer.rows.size();
  answers_.push_back(std::move(answer));
  if (answers_.size() > kKeptAnswers) {
    kept_answer_rows_ -= answers_.front().rows.size();
    answers_.pop_front();
  }
  // Answers still waiting for their event, and the one being read, always stay.
  for (auto it = answers_.begin(); kept_answer_rows_ > kKeptAnswerRows && it != answers_.end();) {
    if (it->raised && it->id != last_raised_answer_) {
      kept_answer_rows_ -= it->rows.size();
      it = answers_.erase(it);
    } else {
      ++it;
    }
  }
}

// Searches from the newest and remembers the match as the last raised answer, which KeepAnswer
// never erases.
void SimBrokerage::MarkAnswerRaised(std::string_view id) {
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    if (it->id == id) {
      it->raised = true;
      last_raised_answer_ = it->id;
      return;
    }
  }
}

// An answer matches only when its id, TR code and request name all agree. One no longer kept gives
// 0 rows.
std::int32_t SimBrokerage::GetRowCount(std::string_view text1, std::string_view text4,
                                       std::string_view text3) {
  const std::lock_guard lock(mutex_);
  // Answer ids are unique; the newest answer is the one read while its event is handled.
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    if (it->id == text1 && it->tr == text4 && it->request_name == text3) {
      return static_cast<std::int32_t>(it->rows.size());
    }
  }
  return 0;
}

// Returns a copy of every row of the matching answer, or none.
std::vector<std::vector<std::pair<std::string, std::string>>> SimBrokerage::AnswerRows(
    std::string_view text1, std::string_view text4, std::string_view text3) const {
  const std::lock_guard lock(mutex_);
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    if (it->id == text1 && it->tr == text4 && it->request_name == text3) {
      return it->rows;
    }
  }
  return {};
}

// The field name is compared as given with no conversion, so callers pass the stored CP949 name. A
// row out of range or a missing field gives an empty text.
std::string SimBrokerage::GetOutput(std::string_view text1, std::string_view text4,
                                    std::string_view text3, std::int32_t row,
                                    std::string_view field_name) {
  const std::lock_guard lock(mutex_);
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    const Answer& answer = *it;
    if (answer.id != text1 || answer.tr != text4 || answer.request_name != text3) {
      continue;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= answer.rows.size()) {
      return "";
    }
    for (const auto& field : answer.rows[static_cast<std::size_t>(row)]) {
      if (field.first == field_name) {
        return field.second;
      }
    }
    return "";
  }
  return "";
}

}  // namespace trevik
