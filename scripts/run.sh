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
# Without one: the program without a window trades twelve simulated hours by itself. The day
# loss limit of a new account is 250 won (it stops after the first losing trade); the run sets
# 2,000,000 won so the day shows several trades.
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVIK_WERROR=ON
cmake --build build/release -j "$(nproc)" --target trevik-headless
exec build/release/apps/headless/trevik-headless --duration 43200 --start-trading \
  --set day_loss_limit=2000000 "$@"
