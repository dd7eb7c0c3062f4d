#!/bin/sh
# The bench kit runs from the tree on a tiny world and prints its table; the
# figures are not looked at, only that every program was measured.
#   tests/bench_smoke.sh SOURCE-DIR path/to/orlesk
# Exits 77 (skipped) without python3 or a C compiler.
set -u
src=$1
game=$(realpath "$2")
for tool in python3 cc c++; do
  command -v "$tool" >/dev/null || { echo "bench_smoke: no $tool; skipped"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlesk-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/world"
cd "$work/world" || exit 1
printf '~\nThe square.\n~\nThe chapel.\n~\n_\n' >room.dat
printf '2,0,0,0,0,0,\n1,0,0,0,0,0,\n' >ways.dat
printf "TYPES OF OBJ'S: -1\n" >obj.dat
printf "TYPES OF NPC'S: 0\n" >npc.dat
printf 'LOOK\n look about\n~\n_\n' >help.dat
cd "$work" || exit 1
PYTHONDONTWRITEBYTECODE=1 python3 "$src/bench/compare.py" "$game" --world "$work/world" --repeat 1 -n 5 --idle 0.2 \
  --settle 0.05 --script 20 >table 2>errors
status=$?
cat table errors
[ "$status" -eq 0 ] || { echo "bench_smoke: compare.py ended with status $status"; exit 1; }
grep -q '^| program | median latency ms |' table || { echo "bench_smoke: no table"; exit 1; }
for row in 'prompt (the floor)' 'prompt as C++' 'ORLESK'; do
  grep -qF "| $row | " table || { echo "bench_smoke: no row for $row"; exit 1; }
done
grep -q 'failed' errors && { echo "bench_smoke: a measure failed"; exit 1; }
echo "bench_smoke: passed"
