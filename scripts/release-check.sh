#!/usr/bin/env bash
# The release as a user and as a distribution get it:
# - the release preset exactly as the README builds it (in build/release-check, with -Werror
#   added, so that build/release keeps the README's plain flags), installed into a temporary
#   prefix and run from an empty folder on the virtual Writer;
# - the Debian source package built from a clean copy of the tree with dpkg-buildpackage
#   (the distribution's hardening flags), its control fields and contents checked, lintian
#   run (no error, no warning), and, as root, the package installed, its autopkgtest job run
#   and the package removed without a trace.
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
cmake --preset release -B build/release-check -DTAV_WERROR=ON >/dev/null
cmake --build build/release-check

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"

echo "== installed into a temporary prefix"
cmake --install build/release-check --prefix "$work/prefix" >/dev/null
(cd / && "$work/prefix/bin/tavwriter-cli" --writer sim --workdir "$work/empty" \
  type=KR3579,LQ032 load="$work/prefix/share/tavwriter/examples/kr35xx-KR3579.h16" download \
  auto) >"$work/run.txt"
grep -q '^===== Process....OK. =====$' "$work/run.txt"
ls "$work/empty/Log"/log_*.txt >/dev/null
test -f "$work/prefix/share/tavwriter/res/Pass 165x60.bmp"

echo "== Debian package from a clean copy of the tree"
mkdir "$work/src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z | xargs -0 cp --parents -t "$work/src"
else
  cp -a . "$work/src"
  rm -rf "$work/src/build"
fi
chmod +x "$work/src/debian/rules" "$work/src/debian/tests/virtual-writer-job"
(cd "$work/src" && dpkg-buildpackage -us -uc -b >"$work/dpkg-buildpackage.log" 2>&1) || {
  tail -40 "$work/dpkg-buildpackage.log"
  exit 1
}
deb=$(ls "$work"/tavwriter_*_*.deb)
ls "$work"/tavwriter-dbgsym_*.deb >/dev/null
dpkg-deb -c "$deb" >"$work/contents.txt"
for path in ./usr/bin/tavwriter ./usr/bin/tavwriter-cli "./usr/share/tavwriter/res/Pass 165x60.bmp" \
  ./usr/share/tavwriter/examples/kr35xx-KR3579.h16 ./usr/lib/udev/rules.d/70-tavwriter.rules \
  ./usr/share/applications/tavwriter.desktop ./usr/share/metainfo/tavwriter.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/tavwriter.svg ./usr/share/man/man1/tavwriter.1.gz \
  ./usr/share/man/man1/tavwriter-cli.1.gz ./usr/share/doc/tavwriter/copyright \
  ./usr/share/doc/tavwriter/changelog.gz; do
  grep -qF " $path" "$work/contents.txt" || { echo "missing from $deb: $path"; exit 1; }
done
# Control fields: one clean description (no line begun by the ";" of a joined list), lines
# of at most 80.
dpkg-deb -f "$deb" Package Version Architecture Depends Description >"$work/control.txt"
cat "$work/control.txt"
grep -q '^Package: tavwriter$' "$work/control.txt"
grep -q '^Depends: .*libqt6widgets6' "$work/control.txt"
if dpkg-deb -f "$deb" Description | grep -q '^ *;'; then
  echo "a description line begins with ';' (a joined CMake list)"
  exit 1
fi
if dpkg-deb -f "$deb" Description | awk 'length > 80 { long = 1 } END { exit !long }'; then
  echo "a description line is longer than 80 characters"
  exit 1
fi
appstreamcli validate --no-net packaging/tavwriter.metainfo.xml >/dev/null
# Lintian: errors and warnings fail the check; infos are shown.
lintian --fail-on error,warning -I "$deb" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || { echo "lintian found errors or warnings"; exit 1; }

dpkg-deb -x "$deb" "$work/deb"
"$work/deb/usr/bin/tavwriter-cli" --version
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/deb/usr/bin/tavwriter" --version

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W tavwriter >/dev/null 2>&1; then
  echo "== installed package: autopkgtest job, then removal"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >/dev/null
  dpkg -L tavwriter >"$work/installed.txt"
  AUTOPKGTEST_TMP="$work/autopkgtest" debian/tests/virtual-writer-job >"$work/job.txt" ||
    { cat "$work/job.txt"; apt-get purge -y -q tavwriter >/dev/null; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q tavwriter >/dev/null
  while read -r f; do
    if [ -e "$f" ] && [ ! -d "$f" ]; then echo "left after removal: $f"; exit 1; fi
  done <"$work/installed.txt"
fi
echo "release check passed: $(basename "$deb")"
