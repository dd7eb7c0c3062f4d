#!/bin/sh
# Installs into a temporary prefix under DESTDIR, checks the tree a packager
# gets, and plays short scripts through the launcher: a first game, then a
# new version of the world installed over the first (as a package upgrade
# replaces its files), then a folder left by a launcher that kept no record.
set -eu
build="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

DESTDIR="$tmp/dest" cmake --install "$build" --prefix /opt/orlesk >/dev/null
root="$tmp/dest/opt/orlesk"
world="$root/share/games/orlesk"
test -x "$root/games/orlesk"
test -x "$root/games/orlesk-play"
test -f "$world/room.dat"
test -f "$root/share/man/man6/orlesk.6"
test -f "$root/share/man/man6/orlesk-play.6"
test -f "$root/share/man/man1/orlesk-check.1"
for f in README.md NEWS.md LICENSE world-building.md; do
  test -f "$root/share/doc/orlesk/$f" || fail "$f is not in share/doc/orlesk"
done
grep -q "Copyright (c) 2026 the ORLESK developers" "$root/share/doc/orlesk/LICENSE"
version=$("$root/games/orlesk" --version)
grep -qx "## $version (.*)" "$root/share/doc/orlesk/NEWS.md" || fail "NEWS.md has no entry for $version"
test -x "$root/bin/orlesk-check"
"$root/bin/orlesk-check" "$world"
# The editor beside it, its manual, and a look at the installed world that
# leaves the world as it was.
test -x "$root/bin/orlesk-build"
test -f "$root/share/man/man1/orlesk-build.1"
echo "rooms" | "$root/bin/orlesk-build" "$world" >/dev/null || fail "orlesk-build cannot open the installed world"
test ! -e "$world/.orlesk-build" || fail "orlesk-build wrote into the installed world"

# The help names the launcher and its folder.
"$root/games/orlesk" --help >"$tmp/help"
grep -q "orlesk-play" "$tmp/help" || fail "--help does not name orlesk-play"
grep -q '\$XDG_DATA_HOME/orlesk' "$tmp/help" || fail "--help does not name \$XDG_DATA_HOME/orlesk"

# Started where there is no world, the game says where it plays.
mkdir "$tmp/empty"
status=0
(cd "$tmp/empty" && "$root/games/orlesk" </dev/null >"$tmp/out0" 2>"$tmp/err0") || status=$?
[ "$status" -eq 1 ]
grep -q "Error, cannot open ROOM.DAT room data file." "$tmp/out0"
[ "$(cat "$tmp/err0")" = "orlesk plays in its data files' folder; orlesk-play plays the installed world." ] ||
  fail "unexpected standard error: $(cat "$tmp/err0")"

export XDG_DATA_HOME="$tmp/xdg"
mine="$XDG_DATA_HOME/orlesk"
# No terminal: one key for the colour notice, one for the banner, a name,
# one key after creation, then commands.
status=0
printf 'x\r\nTraveller\nx\nscore\nquit\n' | "$root/games/orlesk-play" >"$tmp/out1" 2>"$tmp/err1" || status=$?
[ "$status" -eq 1 ]
grep -q "This ranks you as Traveller" "$tmp/out1"
head -n 1 "$mine/player.dat" | grep -qx Traveller
[ ! -s "$tmp/err1" ] || fail "the first game printed on standard error: $(cat "$tmp/err1")"

# The player edits one world file; then version 2 changes two, and ships a
# stray player file, which must never reach the player.
echo "~ edited" >"$mine/help.dat"
cp "$mine/player.dat" "$tmp/player1"
printf 'World version 2.\n' | cat - "$world/room.dat" >"$tmp/room2" && mv "$tmp/room2" "$world/room.dat"
printf 'HELP2\n  version 2\n~\n' | cat - "$world/help.dat" >"$tmp/help2" && mv "$tmp/help2" "$world/help.dat"
printf 'Intruder\nthe Swordpupil\n27,90,80,0,0,20000,1\n' >"$world/player.dat"

status=0
printf 'x\r\nscore\nquit\n' | "$root/games/orlesk-play" >"$tmp/out2" 2>"$tmp/err2" || status=$?
[ "$status" -eq 1 ]
grep -q "This ranks you as Traveller" "$tmp/out2"
cmp -s "$world/room.dat" "$mine/room.dat" || fail "the unchanged room.dat was not brought up to date"
grep -qx "~ edited" "$mine/help.dat" || fail "the edited help.dat was replaced"
cmp -s "$world/obj.dat" "$mine/obj.dat"
[ "$(cat "$tmp/err2")" = "orlesk-play: kept your edited help.dat; the new installed one is $(readlink -f "$world/help.dat")" ] ||
  fail "unexpected standard error: $(cat "$tmp/err2")"
head -n 1 "$mine/player.dat" | grep -qx Traveller || fail "player.dat was replaced"

# The news about the edited file comes once.
status=0
printf 'x\r\nquit\n' | "$root/games/orlesk-play" >"$tmp/out3" 2>"$tmp/err3" || status=$?
[ "$status" -eq 1 ]
[ ! -s "$tmp/err3" ] || fail "the third game printed on standard error: $(cat "$tmp/err3")"

# A folder with copies but no record of them: files equal to the installed
# ones are taken as copies, any other is the player's and stays.
export XDG_DATA_HOME="$tmp/old"
mkdir -p "$XDG_DATA_HOME/orlesk"
cp "$world"/*.dat "$XDG_DATA_HOME/orlesk/"
cp "$tmp/player1" "$XDG_DATA_HOME/orlesk/player.dat"
echo "TYPES OF NPC'S: 0" >"$XDG_DATA_HOME/orlesk/npc.dat"
status=0
printf 'x\r\nquit\n' | "$root/games/orlesk-play" >"$tmp/out4" 2>"$tmp/err4" || status=$?
[ "$status" -eq 1 ]
grep -qx "TYPES OF NPC'S: 0" "$XDG_DATA_HOME/orlesk/npc.dat" || fail "an unrecorded edit was replaced"
grep -q "kept your edited npc.dat" "$tmp/err4"
head -n 1 "$XDG_DATA_HOME/orlesk/player.dat" | grep -qx Traveller
echo "install test passed"
