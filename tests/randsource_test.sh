#!/usr/bin/env bash
# The random source of the scratch names, replaced in a mount of the game's
# own: a FIFO at /dev/urandom never blocks a save, and /dev/zero (a source
# that repeats itself) with the first name it gives already taken still
# saves, under a new name. Exits 77 (skipped) where no private mount can be
# made.
#   tests/randsource_test.sh path/to/orlesk
set -u
game=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/orlesk-rand-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

private=(unshare -m)
[ "$(id -u)" -eq 0 ] || private=(unshare -rm)
if ! "${private[@]}" sh -c 'mount --bind /dev/zero /dev/urandom' 2>/dev/null; then
  echo "randsource: cannot give the game a /dev/urandom of its own (unshare -m, mount --bind); skipped"
  exit 77
fi

printf '~\nThe square.\n~\nThe chapel.\n~\n_\n' >room.dat
printf '2,0,0,0,0,0,\n1,0,0,0,0,0,\n' >ways.dat
printf "TYPES OF OBJ'S: -1\n" >obj.dat
printf "TYPES OF NPC'S: 0\n" >npc.dat
printf 'DROP\n drop things\n~\n_\n' >help.dat
old='Old
the Swordpupil
27,90,80,0,100,20000,1'
new='Old
the Swordpupil
27,90,80,0,10000,20000,5'
mkfifo fifo
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# play SOURCE PLANT: the game with SOURCE bound at /dev/urandom; PLANT
# (yes/no) first makes the scratch name a zero source gives on the first try.
play() {
  printf '%s\n' "$old" >player.dat
  rm -f player.dat.*.new out
  status=0
  printf 'x\r\rlevel\n5\nsave\nquit\n' |
    timeout -s KILL 20 "${private[@]}" bash -c 'mount --bind "$1" /dev/urandom || exit 125
      [ "$2" = no ] || : >"player.dat.$$.0000000000.new"
      exec "$3"' play "$1" "$2" "$game" >out 2>&1 || status=$?
}

play "$PWD/fifo" no
[ "$status" -eq 1 ] || fail "a FIFO as the source: status $status (137: it hung)"
[ "$(cat player.dat)" = "$new" ] || fail "a FIFO as the source: the character was not saved"
grep -q 'Error, cannot open PLAYER.DAT' out && fail "a FIFO as the source: a save failed"

play /dev/zero yes
[ "$status" -eq 1 ] || fail "a zero source with its name taken: status $status (137: it hung)"
[ "$(cat player.dat)" = "$new" ] || fail "a zero source with its name taken: the character was not saved"
planted=$(compgen -G 'player.dat.*.0000000000.new')
[ -n "$planted" ] && [ ! -s "$planted" ] || fail "a zero source with its name taken: the planted file was touched"
[ "$(compgen -G 'player.dat.*.new' | wc -l)" -eq 1 ] || fail "a scratch file was left behind"

[ "$failures" -eq 0 ] || exit 1
echo "randsource: a FIFO and a repeating source as /dev/urandom: saved each time"
