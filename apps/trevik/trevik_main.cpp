#include <cstdio>

#include "base/launcher_handoff.h"

int main(int argc, char** argv) {
  if (const int code = trevik::LauncherHandoffAtStart(argc, argv); code >= 0)
    return code;
  std::puts("trevik: the trading program cannot run yet; only its libraries and tests are built.");
  return 0;
}
