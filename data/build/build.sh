#!/bin/sh
# Builds Wrenmere, second edition, from the first with orlesk-build: the
# first edition's rooms, exits, objects and NPCs from git, the help file as
# it stands in data/ (the scripts rewrite their own entries whole, so they
# can run over it again), then every NN-*.obs script here in order, each in
# one run of the editor that saves at its end.  The result is checked and
# copied over data/.
#
#   data/build/build.sh [BUILD_DIR] [LAST]
#
# BUILD_DIR holds orlesk-build and orlesk-check (default: build); LAST stops
# after the script of that number (default: all of them).  The scripts live
# here, out of the install's way: it ships data/*.dat alone, and the game
# reads only its five files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
bin=$(cd "${1:-$top/build}" && pwd)
last=${2:-99}
first=57308a00901282312401144046d91c3201dbb6ab

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in room ways obj npc; do
  git -C "$top" show "$first:data/$f.dat" > "$work/$f.dat"
done
cp "$top/data/help.dat" "$work/help.dat"

for script in "$here"/[0-9][0-9]-*.obs; do
  n=$(basename "$script" | cut -c1-2)
  [ "$n" -le "$last" ] || break
  echo "$(basename "$script")"
  "$bin/orlesk-build" "$work" < "$script" > "$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
done

"$bin/orlesk-check" "$work"
for f in room ways obj npc help; do
  cp "$work/$f.dat" "$top/data/$f.dat"
done
