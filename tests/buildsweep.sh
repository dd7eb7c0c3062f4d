#!/usr/bin/env bash
# A world is never torn. With strace's fault injection orlesk-build is
# killed at every file system call of a save that rewrites four files (a
# deleted room renumbers room.dat, ways.dat, obj.dat and npc.dat), and
# given an error at every write, sync, close and rename of it. After each
# run the world must be the whole old one or the whole new one, or a state
# that the next start finishes or rolls back, saying so; a save reported as
# saved must have saved, and one that failed must say so.
#   tests/buildsweep.sh path/to/orlesk-build
# Exits 77 (skipped) when strace is missing or cannot trace here.
set -u

build=$(realpath "$1")

if ! command -v strace >/dev/null 2>&1; then
  echo "buildsweep: strace is not installed; skipped"
  exit 77
fi
if ! strace -o /dev/null true >/dev/null 2>&1; then
  echo "buildsweep: strace cannot trace processes here; skipped"
  exit 77
fi

work=$(realpath "$(mktemp -d /tmp/orlesk-buildsweep-XXXXXX)")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

FILES="room.dat ways.dat obj.dat npc.dat"
mkdir old
{
  printf '~\n'
  for r in 1 2 3 4 5; do printf 'Room %s.\n~\n' "$r"; done
  printf '_\n'
} >old/room.dat
printf '0,0,0,2,0,0,\n0,0,1,3,0,0,\n0,0,2,4,0,0,\n0,0,3,5,0,0,\n0,0,4,0,0,0,\n' >old/ways.dat
printf "TYPES OF OBJ'S: 0\n5,0,0,0,0,0,0,0\nA cup lies here.\na cup\ncup\nnull\nnull\nnull\n" >old/obj.dat
printf "TYPES OF NPC'S: 1\n1\n4,0,10,0,10,90,0,10,0,1,0,1,1,0\nA dog sits here.\na dog\ndog\nnull\nnull\nnull\n" >old/npc.dat
printf 'DROP\n drop things\n~\n_\n' >old/help.dat
printf 'goto 3\ndelroom\nsave\n' >plan

fresh() {
  rm -rf w
  cp -r old w
}

# What the world's four files are: old, new or a mix.
state() {
  local o=1 n=1 f
  for f in $FILES; do
    cmp -s "w/$f" "old/$f" || o=0
    cmp -s "w/$f" "new/$f" || n=0
  done
  if [ $o = 1 ]; then echo old; elif [ $n = 1 ]; then echo new; else echo mix; fi
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The reference: an undisturbed save, traced.
fresh
strace -o trace -e trace=%file,%desc "$build" w <plan >out 2>&1
mkdir new
for f in $FILES; do cp "w/$f" "new/$f"; done
[ "$(cmp -s old/room.dat new/room.dat && echo same)" = same ] && { echo "FAIL: the plan changed nothing"; exit 1; }
grep -q 'Saved room.dat, ways.dat, obj.dat, npc.dat.' out || { echo "FAIL: the undisturbed save did not save:"; cat out; exit 1; }

# The calls from the save's first on (its backup folder), each with its
# name and how many calls of that name came up to it.
mapfile -t C < <(grep -v -e '^+++' -e '^---' trace | sed -e 's/ *= [^=]*$//')
start=-1
for i in "${!C[@]}"; do
  if [[ ${C[$i]} == mkdir*backup* ]]; then start=$i; break; fi
done
[ "$start" -ge 0 ] || { echo "FAIL: the trace shows no save"; exit 1; }
declare -A count
names=()
ords=()
calls=()
for i in "${!C[@]}"; do
  n=${C[$i]%%(*}
  count[$n]=$((${count[$n]:-0} + 1))
  if [ "$i" -ge "$start" ]; then
    names+=("$n")
    ords+=("${count[$n]}")
    calls+=("${C[$i]}")
  fi
done

# After a disturbed run: the next start (which finishes or rolls back, and
# must say so when the files were a mix) leaves the old world or the new.
after() {
  local what=$1 before now
  before=$(state)
  "$build" --discard w </dev/null >out2 2>&1
  now=$(state)
  if [ "$before" = mix ] && ! grep -q -e 'finished a save' -e 'rolled back a save' out2; then
    fail "$what: a mix of old and new files and the next start said nothing"
  fi
  [ "$now" = mix ] && fail "$what: the next start left a mix of old and new files"
  ls -a w | grep -q '\.build-' && fail "$what: scratch files left after the next start"
  [ -e w/.orlesk-build/intent ] && fail "$what: the intent file left after the next start"
  echo "$now"
}

# ---- killed at each call of the save ----
kills=0
for j in "${!names[@]}"; do
  fresh
  strace -o /dev/null -e trace=%file,%desc -e inject="${names[$j]}:signal=SIGKILL:when=${ords[$j]}" \
    "$build" w <plan >out 2>&1
  if grep -q 'Saved room.dat' out && [ "$(state)" != new ]; then
    fail "killed at ${names[$j]} #${ords[$j]}: said saved, but the world is $(state)"
  fi
  after "killed at ${names[$j]} #${ords[$j]}" >/dev/null
  kills=$((kills + 1))
done
echo "buildsweep: killed at each of $kills calls of a four-file save; the world whole each time"

# ---- an error at each write, sync, close and rename of the save ----
errors=0
for j in "${!names[@]}"; do
  case ${names[$j]} in
    write | fsync | fdatasync | close | rename | renameat | renameat2 | openat | mkdir) ;;
    *) continue ;;
  esac
  # What the builder is told is no part of the world.
  case ${calls[$j]} in
    'write(1,'* | 'write(2,'*) continue ;;
  esac
  errs="EIO"
  [ "${names[$j]}" = write ] && errs="EIO ENOSPC"
  for err in $errs; do
    fresh
    strace -o /dev/null -e trace=%file,%desc -e inject="${names[$j]}:error=$err:when=${ords[$j]}" \
      "$build" w <plan >out 2>&1
    status=$?
    said_saved=0
    grep -q 'Saved room.dat' out && said_saved=1
    grep -q 'Not saved' out && [ $said_saved = 1 ] && fail "$err at ${names[$j]} #${ords[$j]}: said both"
    now=$(state)
    if [ $said_saved = 1 ] && [ "$now" != new ]; then
      fail "$err at ${names[$j]} #${ords[$j]}: said saved, but the world is $now"
    fi
    if [ $said_saved = 0 ]; then
      [ "$status" -eq 1 ] || fail "$err at ${names[$j]} #${ords[$j]}: no save and status $status"
      grep -q 'Not saved' out || fail "$err at ${names[$j]} #${ords[$j]}: no save and no word of it: $(cat out)"
      # Unless it says the next start finishes, the old world stands at once.
      if ! grep -q 'next start' out && [ "$now" != old ]; then
        fail "$err at ${names[$j]} #${ords[$j]}: not saved, but the world is $now"
      fi
    fi
    after "$err at ${names[$j]} #${ords[$j]}" >/dev/null
    errors=$((errors + 1))
  done
done
echo "buildsweep: an error at each of $errors calls of the save; never a false word, never a torn world"

if [ "$failures" -gt 0 ]; then
  echo "buildsweep: $failures failures"
  exit 1
fi
