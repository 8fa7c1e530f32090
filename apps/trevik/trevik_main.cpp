#include <cstdio>

int main() {
  std::puts("trevik: the trading program cannot run yet; only its libraries and tests are built.");
  return 0;
}
