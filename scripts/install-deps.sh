#!/usr/bin/env bash
# Installs the Debian packages that build, test and run trevik. Safe to run again:
# when every package is present it does nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsqlite3-dev sqlite3 libsodium-dev libcurl4-openssl-dev libdbus-1-dev dbus-daemon
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev zlib1g-dev tzdata
  qt6-base-dev libqt6opengl6-dev libqt6sql6-sqlite libxkbcommon-dev qt6-multimedia-dev
  qt6-charts-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  python3-pyftpdlib python3-openssl openssl xvfb xauth imagemagick x11-apps fonts-nanum
  chromium lintian desktop-file-utils
  slurm-wlm munge
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
