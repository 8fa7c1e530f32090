#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs each for SECONDS (default 600),
# starting from the seed files under fuzz/corpus/<target>/. New inputs the fuzzer finds are
# kept in build/fuzz/corpus/<target>/; a failing input is saved in build/fuzz/findings/ and
# the script ends with the target's exit code.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#   bash scripts/fuzz.sh --check [TARGET...]
#
# --check (what the test script runs) makes a short run that differs little between machines:
# a fixed seed, a fixed number of inputs per target, starting from the seed files only.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
seconds=600
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
elif [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
bash scripts/install-deps.sh

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREVIK_FUZZ=ON -DTREVIK_BUILD_GUI=OFF -DTREVIK_BUILD_TESTS=OFF -DTREVIK_BUILD_BENCH=OFF \
  -DTREVIK_WERROR=ON >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/%/_fuzz}"

mkdir -p build/fuzz/findings
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  seeds=()
  if [ -d "fuzz/corpus/$target" ]; then
    seeds=("fuzz/corpus/$target")
  fi
  if [ "$check" -eq 1 ]; then
    # Each input of the brokerage's events builds a whole engine: fewer of them.
    case "$target" in
      brokerage_events) runs=1000 ;;
      vendor_data) runs=50000 ;;
      *) runs=500000 ;;
    esac
    corpus=$(mktemp -d)
    limits=(-runs="$runs" -seed=1)
    echo "== $target: $runs inputs"
  else
    mkdir -p "$corpus"
    limits=(-max_total_time="$seconds")
    echo "== $target: ${seconds} s"
  fi
  set +e
  "build/fuzz/fuzz/${target}_fuzz" "${limits[@]}" -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="build/fuzz/findings/${target}-" -print_final_stats=1 \
    "$corpus" "${seeds[@]}" >"build/fuzz/${target}.log" 2>&1
  status=$?
  set -e
  if [ "$check" -eq 1 ]; then
    rm -rf "$corpus"
  fi
  grep -E "^stat::number_of_executed_units" "build/fuzz/${target}.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "build/fuzz/${target}.log"
    echo "$target failed (exit $status); the input is in build/fuzz/findings/"
    exit "$status"
  fi
done
