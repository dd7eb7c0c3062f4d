#!/usr/bin/env bash
# The player's character is never lost. With strace's fault injection the
# game is killed at every file system call of a save in turn, and given
# ENOSPC, EIO and EACCES at each of them, once and from then on; it is also
# killed with SIGKILL at random moments while it saves over and over. After
# each run player.dat must hold the whole old or the whole new character, a
# failed save must say so, and quit must ask before leaving without one.
# Finally the calls of a save are checked to come in a safe order.
#   tests/savesweep.sh path/to/orlesk [random kills]
# Exits 77 (skipped) when strace is missing or cannot trace here.
set -u

game=$(realpath "$1")
kills=${2:-300}

if ! command -v strace >/dev/null 2>&1; then
  echo "savesweep: strace is not installed; skipped"
  exit 77
fi
if ! strace -f -o /dev/null true >/dev/null 2>&1; then
  echo "savesweep: strace cannot trace processes here; skipped"
  exit 77
fi

work=$(realpath "$(mktemp -d /tmp/orlesk-save-XXXXXX)")
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '~\nThe square.\n~\nThe chapel.\n~\n_\n' >room.dat
printf '2,0,0,0,0,0,\n1,0,0,0,0,0,\n' >ways.dat
printf "TYPES OF OBJ'S: -1\n" >obj.dat
printf "TYPES OF NPC'S: 0\n" >npc.dat
printf 'DROP\n drop things\n~\n_\n' >help.dat
mkdir ref
printf 'Old\nthe Swordpupil\n27,90,80,0,100,20000,1\n' >ref/old
printf 'Old\nthe Swordpupil\n27,90,80,0,10000,20000,5\n' >ref/new

# The ANSI notice and the banner each take a key; level 5 gives the new
# character; quit's question, if it comes, is answered y.
printf 'x\r\rlevel\n5\nquit\ny' >ref/quit.keys
printf 'x\r\rlevel\n5\nsave\nquit\ny' >ref/save.keys

MSG=$'\n\aError, cannot open PLAYER.DAT player data file.\n\n'
ASK=$'For some reason I can\'t open your player data file (PLAYER.DAT) for\nwrite access.  Do you still want to quit? (Y/N): '

# Only the calls on the player's files and their folder are traced, and only
# they are counted by the injections.
paths=(-P "$work/player.dat.new" -P "$work/player.dat" -P "$work" -P player.dat.new -P player.dat -P .)

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run KEYS STRACE-OPTIONS...: the game under strace, keys through a pipe,
# output through a pipe into out; the trace in trace; status in $status.
run() {
  local keys=$1
  shift
  cp ref/old player.dat
  rm -f player.dat.new
  cat "ref/$keys" | strace -f -o trace "${paths[@]}" "$@" "$game" 2>/dev/null | cat >out
  status=${PIPESTATUS[1]}
}

# The traced calls, one a line, without the result.
calls() {
  grep -v -e '^[0-9]* *+++' -e '^[0-9]* *---' "$1" |
    sed -e 's/^[0-9]* *//' -e 's/ *= [^=]*$//' -e 's/ *<unfinished \.\.\.>$//'
}

holds() { cmp -s player.dat "ref/$1"; }
said() { [[ "$(cat out)" == *"$1"* ]]; }

# ---- the calls of a save, from an undisturbed run ----
run save.keys
[ "$status" -eq 1 ] || fail "undisturbed run ended with status $status"
holds new || fail "undisturbed run did not save the new character"
calls trace >ref/calls
mapfile -t C <ref/calls
# Each save begins by opening a player file for writing.
opens=()
for i in "${!C[@]}"; do
  case ${C[$i]} in
    'openat(AT_FDCWD, "player.dat'*O_WRONLY*) opens+=("$i") ;;
  esac
done
if [ ${#opens[@]} -lt 2 ]; then
  echo "FAIL: the trace shows no two saves:"
  cat ref/calls
  exit 1
fi
first=${opens[0]}
second=${opens[1]}
# The new character is in place once the rename is done; a save without
# one only when its last call is.
rename1=$((second - 1))
for ((i = second - 1; i >= first; i--)); do
  case ${C[$i]} in rename*) rename1=$i ;; esac
done

name_of() { echo "${1%%(*}"; }
# ordinal I: how many calls of the same name, up to and including call I.
ordinal() {
  local n=0 want
  want=$(name_of "${C[$1]}")
  for ((j = 0; j <= $1; j++)); do
    [ "$(name_of "${C[$j]}")" = "$want" ] && n=$((n + 1))
  done
  echo "$n"
}

# ---- killed at each call of both saves ----
points=0
for ((i = first; i < ${#C[@]}; i++)); do
  name=$(name_of "${C[$i]}")
  k=$(ordinal "$i")
  run save.keys -e inject="$name:signal=SIGKILL:when=$k"
  got=$(calls trace | wc -l)
  last=$(calls trace | tail -1)
  if [ "$got" -ne $((i + 1)) ] || [ "${last:0:16}" != "${C[$i]:0:16}" ]; then
    fail "kill at call $i (${C[$i]}) landed on call $((got - 1)) ($last)"
    continue
  fi
  grep -q 'killed by SIGKILL' trace || fail "kill at call $i (${C[$i]}): the game was not killed"
  if [ "$i" -le "$rename1" ]; then want=old; else want=new; fi
  if holds "$want"; then
    points=$((points + 1))
  else
    fail "killed at ${C[$i]} (call $i): player.dat is not the whole $want character: $(od -c player.dat | head -5)"
  fi
done
echo "savesweep: killed at $points of $((${#C[@]} - first)) file system calls of two saves; player.dat whole each time"

# ---- an error at each call of a save, once and from then on ----
errors=0
for keys in quit.keys save.keys; do
  for ((i = first; i < second; i++)); do
    name=$(name_of "${C[$i]}")
    k=$(ordinal "$i")
    for err in ENOSPC EIO EACCES; do
      for mode in once always; do
        when=$k
        [ "$mode" = always ] && when="$k+"
        run "$keys" -e inject="$name:error=$err:when=$when"
        errors=$((errors + 1))
        what="$err at ${C[$i]} ($mode, $keys)"
        [ "$status" -eq 1 ] || fail "$what: status $status"
        grep -q INJECTED trace || fail "$what: nothing was injected"
        # Did the save in question fail? Failure must show: the message, the
        # old file untouched and no scratch file left behind.
        failed=no
        if [ "$keys" = save.keys ]; then
          said "Saving Old..."$'\n'"$MSG" && failed=yes
        else
          said "$MSG" && failed=yes
        fi
        case $name in
          openat | write | fsync | fdatasync | close | rename | renameat | renameat2)
            if [ "$i" -le "$rename1" ] && [ "$failed" = no ]; then
              fail "$what: the save did not report the error"
            fi ;;
        esac
        if [ "$i" -gt "$rename1" ] && [ "$failed" = yes ]; then
          fail "$what: the file was already in place, yet the save failed"
        fi
        [ -e player.dat.new ] && fail "$what: the scratch file was left behind"
        # How it ends: quit asks only when its own save failed, and then
        # the file holds what the last save that worked wrote.
        if said "$ASK"; then
          said "$MSG$ASK" || fail "$what: quit asked without the message"
          if [ "$keys" = quit.keys ] || [ "$failed" = yes ]; then
            holds old || fail "$what: the old file was changed: $(od -c player.dat | head -5)"
          else
            holds new || fail "$what: the earlier save was lost"
          fi
        else
          holds new || fail "$what: the new character was not saved"
        fi
        if [ "$failed" = yes ] && { [ "$keys" = quit.keys ] || [ "$mode" = always ]; }; then
          said "$ASK" || fail "$what: quit left without a save and without asking"
        fi
        if [ "$keys" = save.keys ] && [ "$mode" = once ]; then
          said "$ASK" && fail "$what: quit asked although only the earlier save was hit"
        fi
      done
    done
  done
done
echo "savesweep: $errors errors injected (ENOSPC, EIO, EACCES, once and persistent, at $((second - first)) calls, on save and on quit)"

# ---- the order of a save's calls ----
run save.keys -e trace=openat,write,fsync,fdatasync,rename,renameat,renameat2,close
awk '
  /^[0-9]+ +(\+\+\+|---)/ { next }
  { sub(/^[0-9]+ +/, "") }
  step == 0 && /^openat\(AT_FDCWD, "player.dat.new", O_WRONLY/ { fd = $NF; step = 1; next }
  step == 1 && index($0, "write(" fd ",") == 1 { wrote = 1; next }
  step == 1 && wrote && (index($0, "fsync(" fd ")") == 1 || index($0, "fdatasync(" fd ")") == 1) { step = 2; next }
  step == 2 && index($0, "close(" fd ")") == 1 { step = 3; next }
  step == 3 && /^rename(at2?)?\(.*"player.dat.new".*"player.dat"/ { step = 4; next }
  step == 4 && /^openat\(AT_FDCWD, "\.", .*O_DIRECTORY/ { dfd = $NF; step = 5; next }
  step == 5 && index($0, "fsync(" dfd ")") == 1 { step = 6; next }
  step == 6 && index($0, "close(" dfd ")") == 1 { step = 7; exit }
  step >= 1 { bad = bad "\n  unexpected at step " step ": " $0 }
  END { if (step != 7 || bad != "") { print "step " step bad; exit 1 } }
' trace >order || fail "a save does not write, flush, close, rename and flush the folder in that order: $(cat order)"
echo "savesweep: a save opens player.dat.new, writes, fsyncs, closes, renames it over player.dat, then fsyncs the folder"

# ---- killed at random moments while saving over and over ----
levexp=(0 900 1800 4000 10000 25000 50000 100000 200000)
keys='x\r\r'
for ((i = 0; i < 400; i++)); do
  l=$((2 + i % 8))
  keys+="level\n$l\nsave\n"
done
printf "${keys}quit\n" >ref/many.keys
for ((l = 2; l <= 9; l++)); do
  printf 'Old\nthe Swordpupil\n27,90,80,0,%d,20000,%d\n' "${levexp[$((l - 1))]}" "$l" >"ref/level$l"
done
start=$(date +%s%N)
cp ref/old player.dat
cat ref/many.keys | "$game" 2>&1 | cat >/dev/null
span=$((($(date +%s%N) - start) / 1000000))
[ "$span" -ge 1 ] || span=1
mid=0
for ((n = 0; n < kills; n++)); do
  cp ref/old player.dat
  "$game" <ref/many.keys >/dev/null 2>&1 &
  pid=$!
  d=$((RANDOM * 32768 + RANDOM))
  d=$((d % span))
  sleep "$((d / 1000)).$(printf '%03d' $((d % 1000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ $? -eq 137 ] && mid=$((mid + 1))
  ok=no
  for f in ref/old ref/level?; do
    cmp -s player.dat "$f" && ok=yes
  done
  [ "$ok" = yes ] || fail "after a random kill player.dat holds: $(od -c player.dat | head -5)"
done
echo "savesweep: $kills random kills during a run of 400 saves (${span} ms), $mid of them mid-run; player.dat whole each time"

if [ "$failures" -ne 0 ]; then
  echo "savesweep: $failures failures"
  exit 1
fi
echo "savesweep: passed"
