#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevik {

// Price display code of items quoted in 32nds; every other code means decimal display.
inline constexpr int kPriceDisplay32nds = 32;

// The printf format for d decimals, "%.<d>f"; negative decimals count as 0.
std::string DecimalsFormat(int decimals);

// The value written with that many decimals (negative counts as 0): the same text that
// DecimalsFormat(decimals) gives with printf, always with "." as the decimal point.
std::string FormatDecimals(double value, int decimals);

// Shapes a number text by the price rule: display code 32 gives the 32nds form
// "<whole>'<32nds with two decimals, at least five wide>" (120.5 gives 120'16.00), any other
// code adds thousands separators. A negative value in 32nds keeps one leading "-"
// (-120.5 gives -120'16.00). A text that is not a number is left as it is in 32nds.
void ApplyPriceRule(std::string& text, int display_code);

// Inserts "," every three digits left of the first "." (or of the end when there is no "."
// or the "." is the first character); a leading "+" or "-" gets no separator after it.
void AddThousandsSeparators(std::string& text);

// The price rule applied to a value formatted with the item's decimals.
std::string FormatPrice(double value, int decimals, int display_code);

// Compact local date-time texts: YYYYMMDD, YYYYMMDDHHMM or YYYYMMDDHHMMSS, digits only.
// The shift converts to local time (daylight saving decided by the platform), moves by the
// given count and writes the result back in the input's form.
//
// A text that is not one of the three forms or holds no real date or time (month 13, day
// 31 in April, hour 24, letters), or a result outside years 0000-9999, is not shifted:
// ShiftDateTime returns false and sets shifted to the input; ShiftMinutes and ShiftHours
// return the input unchanged.
bool ShiftDateTime(std::string_view text, std::int64_t seconds, std::string& shifted);
std::string ShiftMinutes(std::string_view text, int minutes);
std::string ShiftHours(std::string_view text, int hours);

// Removes leading and trailing white space (blank, tab, new line, carriage return, vertical
// tab, form feed).
void TrimBoth(std::string& text);

// The parts between runs of delimiter characters, in order, followed by one empty text:
// "a|b||c" split at "|" gives "a", "b", "c", "". Delimiters at the start or end make no
// empty parts; an empty text gives just "".
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiters);

}  // namespace trevik
