#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trevik {

// One call into the brokerage control, with every text it needs copied at the moment it was
// posted: the request thread never reads the engine's records.
struct ControlCall {
  enum class Kind : std::uint8_t {
    kLogIn,
    kRegisterAccount,
    kRequest,
    kPlaceOrder,
    kReleaseScreen
  };

  Kind kind = Kind::kRequest;
  std::int32_t type = 0;  // the request type (screen number) it belongs to; 0 for log-in calls
  std::int32_t slot = 0;
  std::int32_t set_number = 0;  // orders and cancels: n > 0 entry of set n, n < 0 exit of set -n
  std::string key;              // the connection key when the call was posted

  // Log-in: user id, password, certificate password. Register: account, password.
  std::string text1;
  std::string text2;
  std::string text3;
  std::int32_t server = 0;

  // Requests: inputs in the order they are set, then the request itself.
  std::vector<std::pair<std::string, std::string>> inputs;
  std::string request_name;
  std::string tr_code;
  std::string continuation_key;
  std::string screen;

  // Orders and cancels (PlaceOrder arguments not covered above).
  std::string account;
  std::int32_t order_kind = 0;
  std::string item_code;
  std::int32_t quantity = 0;
  std::string price;
  std::string stop_price;
  std::string price_type;
  std::string order_number;

  bool is_order() const { return kind == Kind::kPlaceOrder; }
};

}  // namespace trevik
