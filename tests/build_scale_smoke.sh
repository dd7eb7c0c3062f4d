#!/bin/sh
# The editor's scale benchmark runs on a small generated world and prints
# its table; the figures are not looked at, only that every row is there.
#   tests/build_scale_smoke.sh SOURCE-DIR path/to/orlesk-build
# Exits 77 (skipped) without python3.
set -u
src=$1
tool=$(realpath "$2")
command -v python3 >/dev/null || { echo "build_scale_smoke: no python3; skipped"; exit 77; }
out=$(PYTHONDONTWRITEBYTECODE=1 python3 "$src/bench/build_scale.py" "$tool" --repeat 1 --rooms 12 \
  --room-bytes 3000 --edits 4 --script 10 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || { echo "build_scale_smoke: build_scale.py ended with status $status"; exit 1; }
printf '%s\n' "$out" | grep -q '^| measure | bundled | big | floor (big) | ratio | goal |' ||
  { echo "build_scale_smoke: no table"; exit 1; }
for row in 'an edit (name) / its floor' 'save of one file / its floor' 'edits in a script, big / bundled' \
  'peak memory'; do
  printf '%s\n' "$out" | grep -qF "$row" || { echo "build_scale_smoke: no row for $row"; exit 1; }
done
echo "build_scale_smoke: passed"
