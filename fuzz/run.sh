#!/usr/bin/env bash
# Builds the fuzz targets and runs each from its seed corpus for a bounded time.
#   fuzz/run.sh [seconds per target] [target...]
# FUZZ_SECONDS (default 60), FUZZ_JOBS (targets at once, default: cores, at most 7)
# and FUZZ_BUILD (default build-fuzz) change the defaults. What the runs find
# stays in the build folder: the seeds in fuzz/corpus are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

secs=${1:-${FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(room ways obj npc help player keys)
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -le ${#targets[@]} ] || jobs=${#targets[@]}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DORLESK_FUZZ=ON -DORLESK_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

out="$build/fuzz-runs"
rm -rf "$out"
mkdir -p "$out"

run_one() {
  local t=$1
  mkdir -p "$out/$t/corpus" "$out/$t/crashes"
  cp fuzz/corpus/"$t"/* "$out/$t/corpus/"
  local rc=0
  "$build/fuzz/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$t/crashes/" "$out/$t/corpus" \
    >"$out/$t/log" 2>&1 || rc=$?
  echo "$rc" >"$out/$t/rc"
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-8s %12s %8s  %s\n' target executions corpus result
for t in "${targets[@]}"; do
  execs=$(sed -n 's/^stat::number_of_executed_units: //p' "$out/$t/log" | tail -1)
  corpus=$(ls "$out/$t/corpus" | wc -l)
  rc=$(cat "$out/$t/rc")
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="FAILED (status $rc): $(ls "$out/$t/crashes" | tr '\n' ' ')"
    failed=1
  fi
  printf '%-8s %12s %8s  %s\n' "$t" "${execs:-?}" "$corpus" "$result"
done
if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    if [ "$(cat "$out/$t/rc")" -ne 0 ]; then
      echo "---- $t ----"
      grep -v '^#' "$out/$t/log" | tail -60
    fi
  done
  exit 1
fi
