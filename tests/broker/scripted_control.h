/*
 * Records every call the link makes on the brokerage control and raises the events a test scripts.
 * SetInput values pile up until RequestTr bundles them into one Request. Each event method files
 * its data under a fresh text 1 key and then calls the sink. The link's GetRowCount, GetOutput,
 * GetRealField and GetOrderField calls read that data back by the key. Texts cross the interface
 * in CP949 and are kept in UTF-8. The recorded calls, requests and pending inputs are guarded by
 * one mutex.
 */
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/text_encoding.h"
#include "broker/control/broker_control.h"

namespace trevik {

// A stand-in for the outside brokerage control: records every call (texts shown in UTF-8) and
// raises the events a test scripts, with the data the link then reads back through the Get
// methods. Calls may come from a worker thread.
class ScriptedControl final : public BrokerControl {
 public:
  using Row = std::map<std::string, std::string>;  // output field name (UTF-8) -> value

  // One RequestTr call, with the inputs set since the RequestTr before it.
  struct Request {
    std::string tr_code;
    std::string request_name;
    std::string continuation_key;
    std::string screen;
    std::vector<std::pair<std::string, std::string>> inputs;  // UTF-8
  };

  void SetEventSink(BrokerControlEvents* sink) override { sink_ = sink; }

  std::int32_t LogIn(std::string_view id, std::string_view password, std::string_view cert,
                     std::int32_t server) override {
    // Join turns each text into UTF-8, so a test can expect a line such as "LogIn(a,b,c,0)"
    // written in UTF-8; the call always returns 0.
    Record("LogIn(" + Join({id, password, cert}) + "," + std::to_string(server) + ")");
    return 0;
  }
  std::int32_t RegisterAccount(std::string_view key, std::string_view account,
                               std::string_view password) override {
    Record("RegisterAccount(" + Join({key, account, password}) + ")");
    return 0;
  }
  // The first argument is not kept; the pair waits in inputs_ until the next RequestTr takes it.
  std::int32_t SetInput(std::string_view, std::string_view name, std::string_view value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_.emplace_back(Utf8(name), Utf8(value));
    return 0;
  }
  std::int32_t RequestTr(std::string_view key, std::string_view name, std::string_view tr,
                         std::string_view continuation, std::string_view screen) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls.push_back("RequestTr(" + Join({key, name, tr, continuation, screen}) + ")");
    // The moved-from vector is left valid but unspecified, so the clear below is what makes sure
    // the next request starts with no inputs.
    requests.push_back(Request{std::string(tr), std::string(name), std::string(continuation),
                               std::string(screen), std::move(inputs_)});
    inputs_.clear();
    return 0;
  }
  // A text 1 that no Answer filed gives zero rows.
  std::int32_t GetRowCount(std::string_view text1, std::string_view, std::string_view) override {
    const auto found = tables_.find(std::string(text1));
    return found == tables_.end() ? 0 : static_cast<std::int32_t>(found->second.size());
  }
  std::string GetOutput(std::string_view text1, std::string_view, std::string_view,
                        std::int32_t row, std::string_view field) override {
    // The count rises on every read, misses included, so a test can tell whether the link read the
    // output at all.
    ++output_reads;
    const auto found = tables_.find(std::string(text1));
    // An unknown key or a row out of range, negative included, gives an empty string.
    if (found == tables_.end() || row < 0 ||
        static_cast<std::size_t>(row) >= found->second.size()) {
      return {};
    }
    const Row& values = found->second[static_cast<std::size_t>(row)];
    // The field name arrives in CP949 and is looked up in UTF-8, and the value goes back in CP949,
    // as the link reads it.
    const auto value = values.find(Utf8(field));
    return value == values.end() ? std::string() : Cp949(value->second);
  }
  std::string GetRealField(std::string_view text1, std::string_view, std::int32_t field) override {
    return Field(real_fields_, text1, field);
  }
  std::string GetOrderField(std::string_view text1, std::int32_t field) override {
    return Field(order_fields_, text1, field);
  }
  std::int32_t PlaceOrder(std::string_view key, std::string_view name, std::string_view screen,
                          std::string_view account, std::int32_t kind, std::string_view code,
                          std::int32_t quantity, std::string_view price,
                          std::string_view stop_price, std::string_view price_type,
                          std::string_view order_number, std::string_view account2) override {
    Record("PlaceOrder(" + Join({key, name, screen, account}) + "," + std::to_string(kind) + "," +
           std::string(code) + "," + std::to_string(quantity) + "," +
           Join({price, stop_price, price_type, order_number, account2}) + ")");
    // A test sets place_order_result to make the order call fail, for example to -1.
    return place_order_result;
  }
  std::int32_t ReleaseScreen(std::string_view key, std::string_view screen) override {
    Record("ReleaseScreen(" + Join({key, screen}) + ")");
    return 0;
  }

  // ---- events ----

  void Connect(std::int32_t status, const char* key = "KEY") {
    // SetEventSink must come before any event method, because the sink is called without a check.
    sink_->OnConnectStatus(key, status);
  }

  // One answer: the rows are read back with text 1 of the event.
  void Answer(const std::string& screen, const std::string& request_name, std::vector<Row> rows,
              const std::string& continuation = "") {
    // One counter serves all kinds of event, so keys stay unique: a first Answer files "tr1" and a
    // RealRecord after it files "rd2".
    const std::string text1 = "tr" + std::to_string(++events_);
    // Tables are never dropped, so a later read for an earlier event still finds its rows.
    tables_[text1] = std::move(rows);
    sink_->OnTrData(text1, screen, request_name, "t4", "", continuation, "");
  }

  void RealRecord(const std::string& code, const std::string& feed_utf8,
                  std::map<std::int32_t, std::string> fields) {
    const std::string text1 = "rd" + std::to_string(++events_);
    real_fields_[text1] = std::move(fields);
    // The feed name is given in UTF-8 and is raised in CP949, like the message texts below.
    sink_->OnRealData(text1, code, Cp949(feed_utf8), "");
  }

  // An order event with its field list as given and the values by field number.
  void Notice(const std::string& kind, const std::string& field_list,
              std::map<std::int32_t, std::string> fields) {
    const std::string text1 = "oe" + std::to_string(++events_);
    order_fields_[text1] = std::move(fields);
    sink_->OnOrderEvent(text1, kind, 0, field_list);
  }

  void TrMessage(const std::string& screen, const std::string& message_utf8) {
    sink_->OnTrMessage("m", screen, "", "", Cp949(message_utf8));
  }

  // ---- what was called ----

  std::vector<std::string> TakeCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> all;
    // The swap leaves the recorded list empty, so the next Take returns only calls made after this
    // one.
    all.swap(calls);
    return all;
  }
  std::vector<Request> TakeRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Request> all;
    all.swap(requests);
    return all;
  }
  std::size_t CallCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls.size();
  }

  // Only these five kinds of call are recorded; SetInput and the Get reads are not.
  std::vector<std::string> calls;  // LogIn, RegisterAccount, RequestTr, PlaceOrder, ReleaseScreen
  std::vector<Request> requests;
  std::int32_t place_order_result = 0;
  int output_reads = 0;

  // When the conversion fails, the input comes back unchanged rather than empty.
  static std::string Cp949(std::string_view utf8) {
    std::string out;
    return Utf8ToCp949(utf8, out) ? out : std::string(utf8);
  }
  static std::string Utf8(std::string_view cp949) {
    std::string out;
    return Cp949ToUtf8(cp949, out) ? out : std::string(cp949);
  }

 private:
  void Record(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls.push_back(std::move(call));
  }
  // Each text is converted to UTF-8 and commas go only between texts: {"KEY", "8"} becomes
  // "KEY,8".
  static std::string Join(std::initializer_list<std::string_view> texts) {
    std::string joined;
    bool first = true;
    for (std::string_view text : texts) {
      if (!first) {
        joined += ",";
      }
      first = false;
      joined += Utf8(text);
    }
    return joined;
  }
  static std::string Field(const std::map<std::string, std::map<std::int32_t, std::string>>& all,
                           std::string_view text1, std::int32_t field) {
    const auto found = all.find(std::string(text1));
    if (found == all.end()) {
      return {};
    }
    const auto value = found->second.find(field);
    return value == found->second.end() ? std::string() : value->second;
  }

  BrokerControlEvents* sink_ = nullptr;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> inputs_;
  // The rows of each Answer, keyed by the text 1 of its event.
  std::map<std::string, std::vector<Row>> tables_;
  // Field values by field number, keyed by the text 1 of the real-data event and of the order
  // event.
  std::map<std::string, std::map<std::int32_t, std::string>> real_fields_;
  std::map<std::string, std::map<std::int32_t, std::string>> order_fields_;
  int events_ = 0;
};

}  // namespace trevik
