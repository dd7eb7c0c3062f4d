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
# A neighbour's links at the scratch names the launcher once used (the world
# file's name, .new and its process number), in the folder and in its record,
# and dangling links in place of the world files: nothing outside the data
# folder is written, and every world file ends up a file of its own.
export XDG_DATA_HOME="$tmp/links"
mkdir -p "$XDG_DATA_HOME/orlesk/.installed" "$tmp/victim"
status=0
printf 'x\r\nTraveller\nx\nquit\n' | sh -c '
  for f in "$1"/*.dat; do
    n=${f##*/}
    [ "$n" = player.dat ] && continue
    echo victim >"$3/$n"
    ln -s "$3/$n" "$2/$n.new$$"
    ln -s "$3/$n" "$2/.installed/$n.new$$"
    ln -s "$3/gone.$n" "$2/$n"
  done
  exec "$4"' sh "$world" "$XDG_DATA_HOME/orlesk" "$tmp/victim" "$root/games/orlesk-play" >"$tmp/out5" 2>"$tmp/err5" ||
  status=$?
[ "$status" -eq 1 ] || fail "the game behind planted links ended with status $status: $(cat "$tmp/err5")"
for f in "$world"/*.dat; do
  n=${f##*/}
  [ "$n" = player.dat ] && continue
  [ "$(cat "$tmp/victim/$n")" = victim ] || fail "a planted link had $n written through it"
  for copy in "$XDG_DATA_HOME/orlesk/$n" "$XDG_DATA_HOME/orlesk/.installed/$n"; do
    [ -f "$copy" ] && [ ! -L "$copy" ] || fail "$copy is not a file of its own"
    cmp -s "$f" "$copy" || fail "$copy is not a copy of the installed $n"
  done
done
[ "$(ls "$tmp/victim" | grep -c gone)" -eq 0 ] || fail "a dangling link had a file made through it"

# A neighbour makes orlesk/ first, in a sticky folder everyone may write
# and in one without the sticky bit, with player.dat a link to a file of
# the player's: the launcher refuses to play there, naming the folder, and
# the file stays as it was. The neighbour is nobody; the player is root.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  echo "the player's own" >"$tmp/bashrc"
  for shared in 1777 0777; do
    XDG_DATA_HOME="$tmp/shared$shared"
    mkdir -m "$shared" "$XDG_DATA_HOME"
    mkdir -m 0777 "$XDG_DATA_HOME/orlesk"
    ln -s "$tmp/bashrc" "$XDG_DATA_HOME/orlesk/player.dat"
    chown -h nobody "$XDG_DATA_HOME/orlesk" "$XDG_DATA_HOME/orlesk/player.dat"
    status=0
    printf 'x\r\nsave\nquit\n' | "$root/games/orlesk-play" >"$tmp/out7" 2>"$tmp/err7" || status=$?
    [ "$status" -eq 1 ] || fail "in a $shared folder a neighbour made: status $status"
    grep -q "orlesk-play: .*$XDG_DATA_HOME" "$tmp/err7" || fail "in a $shared folder: no word of the folder: $(cat "$tmp/err7")"
    [ "$(cat "$tmp/bashrc")" = "the player's own" ] || fail "in a $shared folder: the neighbour's link was written through"
    [ ! -s "$tmp/out7" ] || fail "in a $shared folder: the game was started: $(cat "$tmp/out7")"
  done
  # The player's own orlesk/ in a sticky folder of everyone's is played; in
  # a folder others may write without the sticky bit it is not.
  chown -h root "$tmp/shared1777/orlesk"
  chmod 0700 "$tmp/shared1777/orlesk"
  rm "$tmp/shared1777/orlesk/player.dat"
  status=0
  printf 'x\r\nTraveller\nx\nquit\n' | XDG_DATA_HOME="$tmp/shared1777" "$root/games/orlesk-play" >"$tmp/out8" 2>"$tmp/err8" || status=$?
  [ "$status" -eq 1 ] && [ -f "$tmp/shared1777/orlesk/player.dat" ] || fail "the player's own folder in a sticky one: $(cat "$tmp/err8")"
else
  echo "install test: the neighbour's folder is tried only as root (a second user is needed)"
fi
# The launcher's folders are the player's alone, whatever the umask.
XDG_DATA_HOME="$tmp/umask/share"
(umask 000 && printf 'x\r\nTraveller\nx\nquit\n' | "$root/games/orlesk-play" >/dev/null 2>&1) || true
for d in "$tmp/umask" "$XDG_DATA_HOME" "$XDG_DATA_HOME/orlesk" "$XDG_DATA_HOME/orlesk/.installed"; do
  case $(ls -ld "$d") in
    drwx------*) ;;
    *) fail "$d was made as $(ls -ld "$d")" ;;
  esac
done

# Started through links, on a system whose readlink knows no -f (macOS,
# older BSDs): the launcher still finds the game and the world.
mkdir "$tmp/bin" "$tmp/throughlinks"
for c in dirname ls cp mv rm cmp mkdir cat mktemp chmod id; do
  ln -s "$(command -v "$c")" "$tmp/bin/$c"
done
printf '#!/bin/sh\n[ "$1" != -f ] || { echo "readlink: illegal option -- f" >&2; exit 1; }\nexec %s "$@"\n' \
  "$(command -v readlink)" >"$tmp/bin/readlink"
chmod +x "$tmp/bin/readlink"
ln -s "$root/games/orlesk-play" "$tmp/throughlinks/play"
ln -s play "$tmp/throughlinks/again"
export XDG_DATA_HOME="$tmp/linked"
status=0
printf 'x\r\nTraveller\nx\nscore\nquit\n' | PATH="$tmp/bin" "$tmp/throughlinks/again" >"$tmp/out6" 2>"$tmp/err6" || status=$?
[ "$status" -eq 1 ] || fail "through links without readlink -f: status $status: $(cat "$tmp/err6")"
grep -q "This ranks you as Traveller" "$tmp/out6"
cmp -s "$world/room.dat" "$XDG_DATA_HOME/orlesk/room.dat" || fail "through links: the world was not copied"
echo "install test passed"
