#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Tav Writer.
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang-format
  clang libclang-rt-dev file
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
  libusb-1.0-0-dev libcurl4-openssl-dev
  libpqxx-dev postgresql postgresql-contrib  # the line database and its tests' own server
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth umockdev libumockdev-dev python3
  srecord libxcb1-dev  # bench/cli_vs_tools.sh: srec_cat, and the window-map watch
  dpkg-dev debhelper lintian appstream  # scripts/release-check.sh: the Debian package
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
