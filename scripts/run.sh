#!/usr/bin/env bash
# Builds trevik and runs the trading program (the simulated brokerage is the default).
set -euo pipefail
cd "$(dirname "$0")/.."
# With a display: the trading program's window, live against the simulated brokerage.
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  bash scripts/install-deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_WERROR=ON
  cmake --build build/release -j "$(nproc)" --target trevik
  exec build/release/apps/trevik/trevik "$@"
fi
# Without one: the program without a window trades six simulated hours by itself.
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_WERROR=ON
cmake --build build/release -j "$(nproc)" --target trevik-headless
exec build/release/apps/headless/trevik-headless --duration 21600 --start-trading "$@"
