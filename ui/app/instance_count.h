#pragma once

#include <cstdint>

namespace trevik {

// The number of trading programs that take part in this run: 1 for this one, moved by peers
// that attach and detach and by the login dialog.
struct InstanceCount {
  std::int32_t value = 0;
};

}  // namespace trevik
