#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevik {

// Receives the brokerage control's events. The control raises every event on the thread that
// runs the engine, one at a time; a handler may call the control again.
//
// Every text crossing the control is CP949. Texts are passed as the control gives them.
class BrokerControlEvents {
 public:
  virtual ~BrokerControlEvents() = default;

  // 265: the connection key with status 0, or another status code of the connection.
  virtual void OnConnectStatus(std::string_view key, std::int32_t status) = 0;
  // 261: the answer to one RequestTr. Text 2 is the screen number, 3 the request name,
  // 6 the continuation key of the next page ("" when there is none).
  virtual void OnTrData(std::string_view text1, std::string_view screen,
                        std::string_view request_name, std::string_view text4,
                        std::string_view text5, std::string_view continuation_key,
                        std::string_view text7) = 0;
  // 262: one live record. Text 2 is the item code, 3 the feed name.
  virtual void OnRealData(std::string_view text1, std::string_view item_code,
                          std::string_view feed_name, std::string_view text4) = 0;
  // 264: an order notice. Kind "0" is an order report, "1" a balance report; the field list
  // names each field number followed by ";".
  virtual void OnOrderEvent(std::string_view text1, std::string_view kind, std::int32_t ignored,
                            std::string_view field_list) = 0;
  // 263: a message about a request. Text 2 is the screen number, 5 the message.
  virtual void OnTrMessage(std::string_view text1, std::string_view screen, std::string_view text3,
                           std::string_view text4, std::string_view message) = 0;
  // 267: a message of the server. Text 2 is the type, 3 the message.
  virtual void OnServerMessage(std::string_view text1, std::string_view type,
                               std::string_view message) = 0;
};

// The brokerage control: its methods, nothing more. Integer results are ignored by the
// callers; failures arrive as status and message events.
class BrokerControl {
 public:
  virtual ~BrokerControl() = default;

  // Where the events go. Set once before LogIn.
  virtual void SetEventSink(BrokerControlEvents* sink) = 0;

  // 313: server 0 real, 1 mock.
  virtual std::int32_t LogIn(std::string_view user_id, std::string_view password,
                             std::string_view certificate_password, std::int32_t server) = 0;
  // 331
  virtual std::int32_t RegisterAccount(std::string_view key, std::string_view account,
                                       std::string_view password) = 0;
  // 303: held for the next RequestTr.
  virtual std::int32_t SetInput(std::string_view key, std::string_view field_name,
                                std::string_view value) = 0;
  // 302
  virtual std::int32_t RequestTr(std::string_view key, std::string_view request_name,
                                 std::string_view tr_code, std::string_view continuation_key,
                                 std::string_view screen) = 0;
  // 305: texts 1, 4 and 3 of the data event.
  virtual std::int32_t GetRowCount(std::string_view text1, std::string_view text4,
                                   std::string_view text3) = 0;
  // 304: texts 1, 4 and 3 of the data event, the row and the output field name.
  virtual std::string GetOutput(std::string_view text1, std::string_view text4,
                                std::string_view text3, std::int32_t row,
                                std::string_view field_name) = 0;
  // 307: texts 1 and 3 of the real-time event and the field number.
  virtual std::string GetRealField(std::string_view text1, std::string_view feed_name,
                                   std::int32_t field) = 0;
  // 308: text 1 of the order event and the field number.
  virtual std::string GetOrderField(std::string_view text1, std::int32_t field) = 0;
  // 309: kind 1 sell, 2 buy, 3 cancel a sell, 4 cancel a buy.
  virtual std::int32_t PlaceOrder(std::string_view key, std::string_view request_name,
                                  std::string_view screen, std::string_view account,
                                  std::int32_t kind, std::string_view item_code,
                                  std::int32_t quantity, std::string_view price,
                                  std::string_view stop_price, std::string_view price_type,
                                  std::string_view cancel_order_number,
                                  std::string_view account_again) = 0;
  // 306: ends the feeds of screens "8" and "14".
  virtual std::int32_t ReleaseScreen(std::string_view key, std::string_view screen) = 0;
};

}  // namespace trevik
