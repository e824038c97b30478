#!/usr/bin/env bash
# What the Windows build needs on this Debian machine: the MinGW-w64 cross compilers and Wine
# from the archive, and, built for Windows into build/windows-deps, libusb (from Debian's own
# source package, static), GoogleTest (from the sources libgtest-dev ships) and libcurl's
# headers (the library itself is a DLL opened when the update check runs).  Safe to run again:
# what is there already is kept, so a second run takes seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/windows-deps
toolchain=$root/cmake/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32
jobs=${TAV_JOBS:-2}

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# 1. Packages.
pkgs=(
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64
  cmake ninja-build make pkg-config dpkg-dev zip
  libgtest-dev libcurl4-openssl-dev
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$deps/src"

# 2. libusb for Windows, from the source package of the archive the machine installs from.
if [ ! -f "$deps/lib/libusb-1.0.a" ]; then
  shopt -s nullglob
  srcdirs=("$deps"/src/libusb-1.0-*/)
  if [ ${#srcdirs[@]} -eq 0 ]; then
    # A deb-src entry for every deb entry of the machine's sources, once.
    if ! grep -qs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
         /etc/apt/sources.list.d/*.list; then
      list=/etc/apt/sources.list.d/tavwriter-deb-src.sources
      for f in /etc/apt/sources.list.d/*.sources; do
        [ "$f" = "$list" ] && continue
        # Each stanza whose Types is plain deb, again as deb-src.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             { if (sub(/(^|\n)Types:[ \t]*deb[ \t]*\n/, "\nTypes: deb-src\n")) { sub(/^\n/, ""); print } }' "$f"
      done | $SUDO tee "$list" >/dev/null
      $SUDO apt-get update -q
    fi
    (cd "$deps/src" && apt-get source -q libusb-1.0)
    srcdirs=("$deps"/src/libusb-1.0-*/)
  fi
  [ ${#srcdirs[@]} -eq 1 ] || { echo "windows-deps: libusb's source not found in $deps/src" >&2; exit 1; }
  src=${srcdirs[0]}
  rm -rf "$deps/src/libusb-build"
  mkdir -p "$deps/src/libusb-build"
  log=$deps/src/libusb-build.log
  echo "windows-deps: building libusb for Windows (log: $log)"
  if ! (cd "$deps/src/libusb-build" &&
          "$src/configure" --host=$triplet CC=$triplet-gcc-posix --enable-static --disable-shared \
            --disable-examples-build --disable-tests-build --prefix="$deps" &&
          make -j"$jobs" && make install) >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "windows-deps: libusb did not build" >&2
    exit 1
  fi
fi

# 3. GoogleTest, built with the same compiler and runtime as the tests.
if [ ! -f "$deps/lib/cmake/GTest/GTestConfig.cmake" ]; then
  rm -rf "$deps/src/googletest-build"
  cmake -S /usr/src/googletest -B "$deps/src/googletest-build" -G Ninja --toolchain "$toolchain" \
    -DTAV_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/src/googletest-build" -j "$jobs"
  cmake --install "$deps/src/googletest-build" >/dev/null
fi

# 4. libcurl's headers: plain C declarations, the same for every system.
if [ ! -f "$deps/include/curl/curl.h" ]; then
  header=$(dpkg -L libcurl4-openssl-dev | grep '/curl/curl\.h$' | head -n1)
  mkdir -p "$deps/include"
  cp -r "$(dirname "$header")" "$deps/include/curl"
fi

echo "windows-deps: ready in $deps"
