#!/usr/bin/env bash
# Builds the Debian package of a build folder (or takes the newest one there), unpacks it into
# a fresh root with dpkg -x and checks it as an installed copy: every program answers --help
# from the installed path and has its manual page, nothing points into the build tree, a
# short replay runs from the installed trevik-headless and is reported by the installed
# trevik-report, and lintian finds no error.
#
# usage: package_test.sh BUILD_DIR [--no-build]
# Exit 0: all checks passed; 1: a check failed; 77: skipped (a tool is missing).
set -euo pipefail

build_dir=$(cd "$1" && pwd)
build_package=1
if [ "${2:-}" = "--no-build" ]; then
  build_package=0
fi

for tool in dpkg-deb readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

if [ "$build_package" = 1 ]; then
  echo "building the package in $build_dir"
  if ! cmake --build "$build_dir" --target package >"$work/package.log" 2>&1; then
    tail -40 "$work/package.log"
    echo "FAILED: the package target"
    exit 1
  fi
fi
deb=$(ls -t "$build_dir"/trevik_*.deb 2>/dev/null | head -n 1 || true)
if [ -z "$deb" ]; then
  echo "FAILED: no trevik_*.deb in $build_dir"
  exit 1
fi
echo "package: $deb"
dpkg-deb -f "$deb"

root="$work/root"
dpkg -x "$deb" "$root"
bin="$root/usr/bin"

# The programs this build has must all be in the package.
programs=()
for program in trevik trevik-headless trevik-report trevik_launcher trevik-simbroker trevik-sweep; do
  if [ -x "$bin/$program" ]; then
    programs+=("$program")
  fi
done
for required in trevik trevik-headless trevik-report trevik_launcher; do
  [ -x "$bin/$required" ] || fail "$required is not in /usr/bin of the package"
done
echo "programs: ${programs[*]}"

# Installed programs run without help from the environment or the build tree.
unset LD_LIBRARY_PATH
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset TREVIK_HOME

for program in "${programs[@]}"; do
  if readelf -d "$bin/$program" | grep -Eq 'R(UN)?PATH'; then
    fail "$program carries a search path: $(readelf -d "$bin/$program" | grep -E 'R(UN)?PATH')"
  fi
  if grep -qF "$build_dir" <(ldd "$bin/$program"); then
    fail "$program loads a library from the build tree"
  fi
  if grep -q 'not found' <(ldd "$bin/$program"); then
    fail "$program misses libraries: $(ldd "$bin/$program" | grep 'not found' | tr '\n' ' ')"
  fi
  if ! timeout 30 "$bin/$program" --help >"$work/help.txt" 2>&1; then
    fail "$program --help from the installed path"
  elif ! head -n 1 "$work/help.txt" | grep -q "^usage: $program "; then
    fail "$program --help does not start with its usage: $(head -n 1 "$work/help.txt")"
  fi
  page="$root/usr/share/man/man1/$program.1.gz"
  if [ ! -f "$page" ]; then
    fail "no manual page for $program"
  elif ! zcat "$page" | head -n 1 | grep -q '^\.TH '; then
    fail "the manual page of $program has no .TH line"
  else
    # Every option of --help is in the manual page, and the other way round.
    help_options=$(grep -oE '^  --[a-z-]+' "$work/help.txt" | sed 's/^ *//' | sort -u)
    man_options=$(zcat "$page" | grep -oE '^\\fB(\\-)+[a-z]+(\\-[a-z]+)*' |
                  sed 's/^\\fB//; s/\\-/-/g' | sort -u)
    if [ "$help_options" != "$man_options" ]; then
      fail "$program: --help and the manual page list different options"
    fi
  fi
done

[ -f "$root/usr/share/applications/trevik.desktop" ] || fail "no desktop entry"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/trevik.svg" ] || fail "no icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/trevik.desktop" || fail "desktop entry"
fi

# Two hours of ticks on the quarter-point grid, a seeded walk around 12,000.
awk 'BEGIN {
  srand(7); price = 48000; print "time,price,volume";
  for (s = 0; s < 7200; ++s) {
    r = rand(); drift = (int(s / 2400) % 2 == 0) ? 0.08 : -0.08;
    if (r < 0.46 + drift) ++price; else if (r < 0.92) --price;
    t = 9 * 3600 + s;
    printf "20201201%02d%02d%02d,%.2f,1\n", int(t / 3600), int(t % 3600 / 60), t % 60, price / 4;
  }
}' >"$work/ticks.csv"
if ! timeout 300 "$bin/trevik-headless" --home "$work/home" --ticks "$work/ticks.csv" \
      --start-trading --set day_loss_limit=100000000 --summary-json "$work/summary.json" \
      >"$work/replay.log" 2>&1; then
  tail -20 "$work/replay.log"
  fail "the replay from the installed trevik-headless"
elif ! grep -q '"ticks": 7200' "$work/summary.json"; then
  fail "the replay did not take every tick: $(cat "$work/summary.json")"
else
  echo "replay: $(tr -d '\n' <"$work/summary.json")"
  if ! timeout 120 "$bin/trevik-report" --home "$work/home" --html --out "$work/report" \
        >"$work/report.log" 2>&1; then
    cat "$work/report.log"
    fail "trevik-report from the installed path"
  elif [ ! -s "$work/report/report.html" ]; then
    fail "trevik-report wrote no report.html"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi

if ! command -v lintian >/dev/null; then
  echo "every check passed but lintian; SKIPPED: lintian is not installed" \
       "(scripts/install-deps.sh installs it)"
  exit 77
fi
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -q '^E: ' "$work/lintian.txt"; then
  echo "FAILED: lintian reports errors"
  exit 1
fi
echo "package checks passed"
