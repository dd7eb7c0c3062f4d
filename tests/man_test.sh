#!/bin/sh
# The manual pages must format without a single complaint from either
# formatter. Skipped (77) where neither is installed.
set -u
dir="$1"
have=0
bad=0
for page in "$dir"/*.[0-9]; do
  if command -v mandoc >/dev/null; then
    have=1
    out=$(mandoc -Tlint "$page" 2>&1)
    [ -z "$out" ] || { echo "$out"; bad=1; }
  fi
  if command -v groff >/dev/null; then
    have=1
    out=$(groff -ww -man -z "$page" 2>&1)
    [ -z "$out" ] || { echo "$page: $out"; bad=1; }
  fi
done
[ "$have" -eq 1 ] || { echo "neither mandoc nor groff is installed"; exit 77; }
exit "$bad"
