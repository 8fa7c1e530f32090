#pragma once

#include <cstdint>
#include <string>

namespace trevik {

inline constexpr std::int32_t kStatusConnected = 0;
inline constexpr std::int32_t kStatusLoginFailed = -100;

// The message shown for a connection status code other than 0.
std::string StatusMessage(std::int32_t code);

// Codes that say the connection to the server is gone (not connected, server connection
// failed).
bool IsConnectionLoss(std::int32_t code);

// Codes by which the brokerage refuses an order call (order overload, order input error, no
// account password, account not allowed).
bool RefusesOrder(std::int32_t code);

}  // namespace trevik
