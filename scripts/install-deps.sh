#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the console.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-speech-dev qt6-declarative-dev qt6-multimedia-dev qt6-speech-flite-plugin
  qt6-translations-l10n libqt6svg6 libqt6sql6-sqlite libqt6sql6-psql libxkbcommon-dev libgl-dev
  libxlsxwriter-dev unzip file libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-noto-cjk xvfb xauth sqlite3
  postgresql
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
