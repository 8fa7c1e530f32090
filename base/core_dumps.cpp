/*
 * Tries both protections independently, so a refusal of the first still leaves the second applied,
 * and succeeds only when both system calls do.
 */
#include "base/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace trevik {

bool KeepMemoryOutOfCoreDumps() {
  const rlimit none{0, 0};
  const bool no_core_file = ::setrlimit(RLIMIT_CORE, &none) == 0;
  const bool not_dumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return no_core_file && not_dumpable;
}

}  // namespace trevik
