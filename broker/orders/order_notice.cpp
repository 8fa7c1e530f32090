/*
 * Splits an order notice's semicolon-ended field list into leading integers, dropping any trailing
 * unterminated text.
 */
#include "broker/orders/order_notice.h"

#include "base/leading_number.h"

namespace trevik {

std::vector<std::int32_t> SplitFieldList(std::string_view field_list) {
  std::vector<std::int32_t> fields;
  std::size_t start = 0;
  for (std::size_t end = field_list.find(';'); end != std::string_view::npos;
       end = field_list.find(';', start)) {
    // Empty pieces still add one entry each.
    fields.push_back(LeadingInteger(field_list.substr(start, end - start)));
    start = end + 1;
  }
  return fields;
}

}  // namespace trevik
