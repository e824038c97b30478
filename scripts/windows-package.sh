#!/usr/bin/env bash
# Packs the Windows build into build/windows/tavwriter-windows-x64.zip: tavwriter-cli.exe,
# the pictures (res/), the examples, README-Windows.txt and the WinUSB driver binding
# (tavwriter-winusb.inf).  Builds with the windows preset first.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
[ -f "$root/build/windows-deps/lib/libusb-1.0.a" ] || bash scripts/windows-deps.sh
[ -f "$build/build.ninja" ] || cmake --preset windows >/dev/null
cmake --build --preset windows --target tavwriter-cli

stage=$build/package/tavwriter-windows-x64
rm -rf "$build/package"
mkdir -p "$stage"
cp "$build/tavwriter-cli.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/tavwriter-cli.exe"
cp -r "$root/res" "$stage/res"
mkdir -p "$stage/examples"
cp "$root"/examples/*.h16 "$stage/examples/"
# Windows' own line ends for the texts an operator opens in Notepad.
sed 's/$/\r/' "$root/examples/README" >"$stage/examples/README.txt"
cp "$root/packaging/windows/README-Windows.txt" "$root/packaging/windows/tavwriter-winusb.inf" "$stage/"
cp "$root/LICENSE" "$stage/LICENSE.txt"

zip=$build/tavwriter-windows-x64.zip
rm -f "$zip"
(cd "$build/package" && zip -q -X -r "$zip" tavwriter-windows-x64)
echo "windows-package: $zip"
unzip -l "$zip" | tail -n 1
