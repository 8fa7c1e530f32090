#pragma once

#include <cstdint>

namespace trevik {

// The login of the running program, as the login dialog hands it to the engine.
struct LoginValues {
  char user_id[19];
  char password[19];
  char certificate_password[19];
  char account_number[19];
  char account_password[19];
  std::int32_t server_type;  // 0 real server, 1 mock server
};

}  // namespace trevik
