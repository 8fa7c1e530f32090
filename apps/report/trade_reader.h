#pragma once

// Reads the closed sets of one account from a home folder's trade store. Nothing is written:
// the account database must already exist and hold the store's tables, and it is checked
// through a read-only connection before the store reads it.

#include <string>
#include <vector>

#include "apps/report/report_figures.h"

namespace trevik {

struct TradeSelection {
  std::string home;       // the home folder (holding "DataBase")
  std::string account;    // empty: the only account database of the home folder
  std::string first_day;  // inclusive exit days, YYYYMMDD
  std::string last_day;
};

struct TradeReading {
  std::string account;              // the account read
  std::vector<ClosedTrade> trades;  // in the order they were logged
};

// False with a one-line reason in error when the home folder, its store or the account cannot
// be found or read.
bool ReadClosedTrades(const TradeSelection& selection, TradeReading& reading, std::string& error);

}  // namespace trevik
