#!/bin/sh
# Installs into a temporary prefix under DESTDIR and plays a short script
# through the launcher, twice: the second run must find the character again
# and the player's files must not be replaced.
set -eu
build="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

DESTDIR="$tmp/dest" cmake --install "$build" --prefix /opt/orlesk >/dev/null
root="$tmp/dest/opt/orlesk"
test -x "$root/games/orlesk"
test -x "$root/games/orlesk-play"
test -f "$root/share/games/orlesk/room.dat"
test -f "$root/share/man/man6/orlesk.6"
test -x "$root/bin/orlesk-check"
"$root/bin/orlesk-check" "$root/share/games/orlesk"

export XDG_DATA_HOME="$tmp/xdg"
# No terminal: one key for the colour notice, one for the banner, a name,
# one key after creation, then commands.
printf 'x\r\nTraveller\nx\nscore\nquit\n' | "$root/games/orlesk-play" >"$tmp/out1" || status=$?
[ "${status:-0}" -eq 1 ]
grep -q "This ranks you as Traveller" "$tmp/out1"
head -n 1 "$XDG_DATA_HOME/orlesk/player.dat" | grep -qx Traveller

echo "~ edited" >"$XDG_DATA_HOME/orlesk/help.dat"
status=0
printf 'x\r\nscore\nquit\n' | "$root/games/orlesk-play" >"$tmp/out2" || status=$?
[ "$status" -eq 1 ]
grep -q "This ranks you as Traveller" "$tmp/out2"
grep -qx "~ edited" "$XDG_DATA_HOME/orlesk/help.dat"
echo "install test passed"
