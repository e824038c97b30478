#!/usr/bin/env bash
# Builds the libFuzzer targets (cmake --preset fuzz, clang) and runs each on its seed corpus.
#   scripts/fuzz.sh [--seconds N | --minutes N] [--runs N] [TARGET ...]
# Default: 30 seconds per target (the CI smoke run).  A soak: --runs 10000000 (each target
# stops after that many inputs; the time limit is then lifted unless one is given too).
# Targets: the *_fuzz programs of fuzz/ (h16_fuzz, ini_fuzz, cfg_fuzz, writer_reply_fuzz, ...).
# The seeds in fuzz/corpus/TARGET stay as they are; what a run learns goes to
# build/fuzz/corpus/TARGET, and a crash, leak or hang to build/fuzz/findings/TARGET/.  A
# finding is fixed and its input kept as a test or seed.  Exit status 1 when a target found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=30
runs_limit=0
time_given=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; time_given=1; shift 2 ;;
    --minutes) seconds=$(( $2 * 60 )); time_given=1; shift 2 ;;
    --runs) runs_limit="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]}"

limits=(-max_total_time="$seconds")
if [ "$runs_limit" -gt 0 ]; then
  limits=(-runs="$runs_limit")
  [ "$time_given" -eq 1 ] && limits+=(-max_total_time="$seconds")
fi

failed=0
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  findings="build/fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  log="build/fuzz/$t.log"
  echo "== $t: ${limits[*]}"
  status=0
  "build/fuzz/fuzz/$t" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/${t%_fuzz}" \
    >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$findings" -type f | wc -l)
  echo "   runs: ${runs:-?}  per second: ${rate:-?}  findings: $found  (log: $log)"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    tail -n 40 "$log"
  fi
done
exit $failed
