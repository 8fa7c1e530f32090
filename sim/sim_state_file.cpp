/*
 * Writes the simulated brokerage's saved state as lines of text and reads it back. FormatSimState
 * writes the header, then identity, origin, now, account and closed, one line per position, open
 * order and consumed count, and "end". ParseSimState takes the record lines in any order after the
 * header. It needs an account line and the end line, and fills `out` only when the whole text has
 * passed, so a failed read leaves the caller's record untouched.
 */
#include "sim/sim_state_file.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace trevik {
namespace {

// Must be the first line exactly; any other header refuses the whole text.
constexpr std::string_view kHeader = "trevik-sim-state 1";

// The shortest text that reads back to the same double, e.g. 0.1 gives "0.1"; Number reads it back
// with from_chars.
std::string Real(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? std::string(text, end) : std::string("0");
}

// Splits a line at blanks.
std::vector<std::string_view> Words(std::string_view line) {
  // Only ' ' separates words: runs of blanks collapse, so "a  b" gives "a" and "b", while a tab
  // stays inside a word.
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t begin = line.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
      break;
    }
    line.remove_prefix(begin);
    const std::size_t end = line.find(' ');
    words.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return words;
}

// The whole text must be the number; reals must also be finite, since from_chars reads "inf" and
// "nan" as well.
template <typename T>
bool Number(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if constexpr (std::is_floating_point_v<T>) {
    return error == std::errc{} && ptr == end && std::isfinite(value);
  } else {
    return error == std::errc{} && ptr == end;
  }
}

}  // namespace

std::string FormatSimState(const SimStateRecord& record) {
  std::string text(kHeader);
  text += "\nidentity " + record.identity;
  text += "\norigin " + std::to_string(record.origin);
  text += "\nnow " + std::to_string(record.now);
  const SimAccount& a = record.account;
  text += "\naccount " + Real(a.deposit_won) + " " + Real(a.realized_won) + " " + Real(a.fees_won) +
          " " + std::to_string(a.business_day) + " " + std::to_string(a.next_order_number);
  text += "\nclosed " + std::to_string(a.closed_contracts);
  for (const SimPosition& p : a.positions) {
    text += "\nposition " + p.code + " " + std::to_string(p.side) + " " +
            std::to_string(p.quantity) + " " + Real(p.average);
  }
  for (const SimOrder& o : a.orders) {
    text += "\norder " + std::to_string(o.number) + " " + o.code + " " + std::to_string(o.side) +
            " " + std::to_string(o.quantity) + " " + std::to_string(o.filled) + " " +
            std::to_string(o.price_type) + " " + std::to_string(o.limit);
  }
  for (const auto& [code, count] : record.consumed) {
    text += "\nconsumed " + code + " " + std::to_string(count);
  }
  text += "\nend\n";
  return text;
}

bool ParseSimState(std::string_view text, SimStateRecord& out) {
  SimStateRecord record;
  bool header = false;
  bool account = false;
  bool ended = false;
  while (!text.empty() && !ended) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!header) {
      if (line != kHeader) {
        return false;
      }
      header = true;
      continue;
    }
    // Checked before the split so that an identity keeps its inner blanks; everything after
    // "identity " is taken as it stands.
    if (line.rfind("identity ", 0) == 0) {
      record.identity = std::string(line.substr(9));
      continue;
    }
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) {
      return false;
    }
    bool ok = false;
    // Lines after "end" are never read. A repeated origin, now or account line overwrites the
    // earlier one, while positions, orders and consumed counts add up.
    if (w[0] == "end" && w.size() == 1) {
      ended = true;
      ok = true;
    } else if (w[0] == "origin" && w.size() == 2) {
      ok = Number(w[1], record.origin);
    } else if (w[0] == "now" && w.size() == 2) {
      ok = Number(w[1], record.now);
    } else if (w[0] == "account" && w.size() == 6) {
      SimAccount& a = record.account;
      ok = Number(w[1], a.deposit_won) && Number(w[2], a.realized_won) &&
           Number(w[3], a.fees_won) && Number(w[4], a.business_day) &&
           Number(w[5], a.next_order_number);
      account = ok;
    } else if (w[0] == "closed" && w.size() == 2) {
      // Not in the first files: a file without it counts from 0.
      ok = Number(w[1], record.account.closed_contracts) && record.account.closed_contracts >= 0;
    } else if (w[0] == "position" && w.size() == 5) {
      SimPosition p;
      p.code = std::string(w[1]);
      // A bad position is still pushed, but the local record is dropped as soon as `ok` is false,
      // so it never reaches `out`.
      ok = Number(w[2], p.side) && Number(w[3], p.quantity) && Number(w[4], p.average) &&
           (p.side == 1 || p.side == 2) && p.quantity > 0;
      record.account.positions.push_back(p);
    } else if (w[0] == "order" && w.size() == 8) {
      SimOrder o;
      o.code = std::string(w[2]);
      ok = Number(w[1], o.number) && Number(w[3], o.side) && Number(w[4], o.quantity) &&
           Number(w[5], o.filled) && Number(w[6], o.price_type) && Number(w[7], o.limit) &&
           (o.side == 1 || o.side == 2) && o.filled >= 0 && o.filled < o.quantity;
      record.account.orders.push_back(o);
    } else if (w[0] == "consumed" && w.size() == 3) {
      std::uint64_t count = 0;
      ok = Number(w[2], count);
      record.consumed.emplace_back(std::string(w[1]), count);
    }
    if (!ok) {
      return false;
    }
  }
  // origin and now may be missing and stay 0; the account line may not.
  if (!ended || !account) {
    return false;
  }
  out = std::move(record);
  return true;
}

}  // namespace trevik
