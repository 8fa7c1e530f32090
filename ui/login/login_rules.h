#pragma once

#include <QString>
#include <cstdint>

#include "persistence/trade_database.h"

namespace trevik {

inline constexpr int kLoginFieldLength = 18;  // characters used of each edit

// The five texts of the login dialog.
struct LoginTexts {
  QString user_id;
  QString password;
  QString certificate_password;
  QString account_number;
  QString account_password;
};

// The real server needs all five texts; the mock server needs no certificate password and no
// account password.
bool LoginTextsComplete(const LoginTexts& texts, int server_type);

// The instance count a peer reports in its reply text: the number after the last "|" (the
// reply is "<account>|<count>"), or the number the whole text starts with when there is no
// "|"; 0 when no number is there.
std::int32_t PeerReplyCount(const QString& text);

// The account of the simulated brokerage's demo, offered on a first start: mock server.
AccountRecord DemoAccount();

}  // namespace trevik
