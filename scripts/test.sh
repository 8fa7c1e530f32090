#!/usr/bin/env bash
# Builds trevik and runs every test in a normal build, then builds everything again under
# AddressSanitizer + UndefinedBehaviorSanitizer (leak checks on) and runs every test again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREVIK_SANITIZE=ON -DTREVIK_BUILD_BENCH=OFF -DTREVIK_WERROR=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

# Every reader of outside input, fuzzed briefly with a fixed seed (scripts/fuzz.sh SECONDS
# runs them long).
bash scripts/fuzz.sh --check
