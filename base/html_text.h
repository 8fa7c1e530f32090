#pragma once

#include <string>
#include <string_view>

namespace trevik {

// Text with &, <, >, " and ' written as entities, safe inside HTML text and attribute values.
std::string EscapeHtml(std::string_view text);

}  // namespace trevik
