#!/usr/bin/env bash
# Times, paired in one run, tavwriter-cli's type + load of a 32 KiB and a 64 KiB program
# (fresh and reused working folder) against objcopy, srec_cat and an empty C++ program on the
# same Intel HEX file, and the window's time to first map against a Qt widgets hello-world;
# prints the ratios.  Builds its own Release tree in build/bench.
#   bench/cli_vs_tools.sh [--rounds N] [--window-rounds N] [--callgrind]
# --callgrind adds instruction counts, which a loaded machine does not disturb (needs valgrind).
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for tool in cmake ninja python3 objcopy srec_cat Xvfb; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
for arg in "$@"; do
  [ "$arg" = "--callgrind" ] && { command -v valgrind >/dev/null || missing+=(valgrind); }
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "cli_vs_tools: missing: ${missing[*]} (srec_cat is in the Debian package srecord;" \
       "scripts/install-deps.sh installs it)" >&2
  exit 1
fi

# A Release build at -O2, the level Debian builds its packages with.
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DTAV_BUILD_TESTS=OFF -DTAV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target tavwriter-cli tavwriter bench_empty peak_rss bench_qt_hello \
      first_map window_pieces program_load_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(--work "$work" --cli "$build/tavwriter-cli" --empty "$build/bench/bench_empty"
      --objcopy "$(command -v objcopy)" --srec-cat "$(command -v srec_cat)"
      --gui "$build/tavwriter" --hello "$build/bench/bench_qt_hello"
      --first-map "$build/bench/first_map" --peak-rss "$build/bench/peak_rss"
      --window-pieces "$build/bench/window_pieces"
      --load-bench "$build/bench/program_load_bench" "$@")
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
# The window is timed on $DISPLAY, or on a virtual display of its own when there is none.
python3 bench/paired_runs.py "${args[@]}"
