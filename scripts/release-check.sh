#!/usr/bin/env bash
# The release as a user gets it: builds the release preset with -Werror, installs it into a
# temporary prefix, runs the installed tavwriter-cli on the virtual Writer from an empty
# folder, builds the Debian package and checks what it holds and that its programs run.
#   scripts/release-check.sh [--compiler gcc|clang]
# With clang only the build is checked (build/release-clang).
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=gcc
[ "${1:-}" = "--compiler" ] && compiler="${2:-gcc}"

if [ "$compiler" = clang ]; then
  cmake --preset release -B build/release-clang -DCMAKE_CXX_COMPILER=clang++ -DTAV_WERROR=ON \
    >/dev/null
  cmake --build build/release-clang
  exit 0
fi
cmake --preset release -DTAV_WERROR=ON >/dev/null
cmake --build --preset release

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty" "$work/prog"
printf ':04C000000102030432\r\n:00000001FF\r\n' >"$work/prog/p.h16"

echo "== installed into a temporary prefix"
cmake --install build/release --prefix "$work/prefix" >/dev/null
(cd / && "$work/prefix/bin/tavwriter-cli" --writer sim --workdir "$work/empty" \
  type=KR3579,LQ032 load="$work/prog/p.h16" download auto) >"$work/run.txt"
grep -q '^===== Process....OK. =====$' "$work/run.txt"
ls "$work/empty/Log"/log_*.txt >/dev/null
test -f "$work/prefix/share/tavwriter/res/Pass 165x60.bmp"

echo "== Debian package"
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/tavwriter_*.deb)
dpkg-deb -c "$deb" >"$work/contents.txt"
for path in ./usr/bin/tavwriter ./usr/bin/tavwriter-cli "./usr/share/tavwriter/res/Pass 165x60.bmp" \
  ./usr/lib/udev/rules.d/70-tavwriter.rules ./usr/share/applications/tavwriter.desktop \
  ./usr/share/icons/hicolor/scalable/apps/tavwriter.svg ./usr/share/man/man1/tavwriter.1 \
  ./usr/share/man/man1/tavwriter-cli.1; do
  grep -qF " $path" "$work/contents.txt" || { echo "missing from $deb: $path"; exit 1; }
done
dpkg-deb -f "$deb" Depends
dpkg-deb -x "$deb" "$work/deb"
"$work/deb/usr/bin/tavwriter-cli" --version
QT_QPA_PLATFORM=offscreen "$work/deb/usr/bin/tavwriter" --version
echo "release check passed: $deb"
