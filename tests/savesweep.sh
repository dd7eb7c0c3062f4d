#!/usr/bin/env bash
# The player's character is never lost. With strace's fault injection the
# game is killed at every file system call of a save in turn, and given
# ENOSPC, EIO and EACCES at each of them, once and from then on; it is also
# killed with SIGKILL at random moments while it saves over and over, alone
# and with a second game saving in the same folder. After each run
# player.dat must hold the whole old or the whole new character, a failed
# save must say so, and quit must ask before leaving without one. The calls
# of a save are checked to come in a safe order; a player file that cannot
# be read is never replaced; and where the folder takes no scratch file
# (run as nobody, when run as root) the save in place is swept the same way.
#   tests/savesweep.sh path/to/orlesk [random kills] [rounds of two games] [calls|nocalls]
# nocalls leaves out the sweeps of every call, so that ctest can run the
# parts side by side. Exits 77 (skipped) when strace is missing or cannot
# trace here.
set -u

game=$(realpath "$1")
kills=${2:-300}
rounds=${3:-20}
sweepcalls=${4:-calls}

if ! command -v strace >/dev/null 2>&1; then
  echo "savesweep: strace is not installed; skipped"
  exit 77
fi
if ! strace -f -o /dev/null true >/dev/null 2>&1; then
  echo "savesweep: strace cannot trace processes here; skipped"
  exit 77
fi

work=$(realpath "$(mktemp -d /tmp/orlesk-save-XXXXXX)")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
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
# they are counted by the injections. A scratch file is named after the game's
# process and a random part, so strace is started in the very process that
# becomes the game (-D keeps the tracer out of its way), which knows its
# number, in a mount of its own where /dev/urandom gives only zeros: the
# random part is then 0000000000, and strace is told that name.
# (The game takes only a device for its source, so /dev/zero it is.)
zeros=/dev/zero
private=(unshare -m)
[ "$(id -u)" -eq 0 ] || private=(unshare -rm)
if ! "${private[@]}" sh -c 'mount --bind "$1" /dev/urandom && [ "$(od -An -tx1 -N1 /dev/urandom)" = " 00" ]' sh "$zeros" 2>/dev/null; then
  echo "savesweep: cannot give the game a /dev/urandom of its own (unshare -m, mount --bind); skipped"
  exit 77
fi
traced() {
  ZEROS=$zeros "${private[@]}" bash -c 'mount --bind "$ZEROS" /dev/urandom || exit 125
           p=(-P "$PWD/player.dat" -P "$PWD" -P player.dat -P .)
           p+=(-P "$PWD/player.dat.$$.0000000000.new" -P "player.dat.$$.0000000000.new")
           exec strace -D -f -o trace "${p[@]}" "$@"' traced "$@"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The figures: saves begun, failures reported by saves that did not fail,
# and times player.dat was found not to be one whole character.
tried=0
falsefail=0
lost=0
lose() {
  fail "$*"
  lost=$((lost + 1))
}
falsely() {
  fail "$*"
  falsefail=$((falsefail + 1))
}

# The game, and whom it runs as (strace -u).
bin=$game
user=()

# The look whether player.dat is a link, by whichever name the system calls
# it: newfstatat (x86-64), fstatat64 or statx (32-bit), lstat (older ones).
LOOK='^([0-9]+ +)?((newfstatat|fstatat64|statx)\(AT_FDCWD, "player\.dat", .*AT_SYMLINK_NOFOLLOW|lstat(64)?\("player\.dat", )'

# run KEYS STRACE-OPTIONS...: the game under strace, keys through a pipe,
# output through a pipe into out; the trace in trace; status in $status.
run() {
  local keys=$1
  shift
  cp ref/old player.dat
  rm -f player.dat.*.new trace
  cat "ref/$keys" | traced "${user[@]}" "$@" "$bin" 2>/dev/null | cat >out
  status=${PIPESTATUS[1]}
  # The tracer is no child of ours: wait for it to finish the trace.
  for ((t = 0; t < 500; t++)); do
    [ -f trace ] && tail -1 trace | grep -q '+++' && break
    sleep 0.01
  done
  # The load and each save begin by looking whether player.dat is a link.
  local n
  n=$(grep -c -E "$LOOK" trace)
  [ "$n" -gt 0 ] && n=$((n - 1))
  tried=$((tried + n))
}

# The traced calls, one a line, without the result.
calls() {
  grep -v -e '^[0-9]* *+++' -e '^[0-9]* *---' "$1" |
    sed -e 's/^[0-9]* *//' -e 's/ *= [^=]*$//' -e 's/ *<unfinished \.\.\.>$//'
}

holds() { cmp -s player.dat "ref/$1"; }
said() { [[ "$(cat out)" == *"$1"* ]]; }
ends_with() { [[ "$(cat out; echo .)" == *"$1." ]]; }
scratch_left() { compgen -G 'player.dat.*.new' >/dev/null; }

# reference DONE: an undisturbed run of save.keys gives the calls C of its
# two saves, from call first on; the second begins at call second. Until the
# first save's call DONE (a pattern) has run, player.dat holds the old
# character; from then on the new one. done1 is that call.
name_of() { echo "${1%%(*}"; }
reference() {
  run save.keys
  [ "$status" -eq 1 ] || fail "undisturbed run ended with status $status"
  holds new || lose "undisturbed run did not save the new character"
  said "$MSG" && falsely "undisturbed run reported a failed save"
  calls trace >ref/calls
  mapfile -t C <ref/calls
  # The scratch file's descriptor: its close counts, that of the old file (only
  # looked at) does not.
  scratchfd=$(grep -m1 -o 'O_EXCL.*= [0-9]*' trace | sed 's/.*= //')
  local opens=() i
  for i in "${!C[@]}"; do
    [[ ${C[$i]} =~ $LOOK ]] && opens+=("$i")
  done
  # The first is the load's.
  if [ ${#opens[@]} -lt 3 ]; then
    echo "FAIL: the trace shows no load and two saves:"
    cat ref/calls
    exit 1
  fi
  first=${opens[1]}
  second=${opens[2]}
  done1=$((second - 1))
  for ((i = second - 1; i >= first; i--)); do
    [[ ${C[$i]} == $1 ]] && done1=$i
  done
}

# ordinal I: how many calls of the same name, up to and including call I.
ordinal() {
  local n=0 want
  want=$(name_of "${C[$1]}")
  for ((j = 0; j <= $1; j++)); do
    [ "$(name_of "${C[$j]}")" = "$want" ] && n=$((n + 1))
  done
  echo "$n"
}

# killsweep: killed at each call of both saves in turn.
killsweep() {
  points=0
  for ((i = first; i < ${#C[@]}; i++)); do
    name=$(name_of "${C[$i]}")
    k=$(ordinal "$i")
    run save.keys -e inject="$name:signal=SIGKILL:when=$k"
    got=$(calls trace | wc -l)
    last=$(calls trace | tail -1)
    # The first argument names the call well enough, the game's number left out.
    want=${C[$i]%%,*}
    last=${last%%,*}
    if [ "$got" -ne $((i + 1)) ] || [ "${last//[0-9]/}" != "${want//[0-9]/}" ]; then
      fail "kill at call $i (${C[$i]}) landed on call $((got - 1)) ($last)"
      continue
    fi
    grep -q 'killed by SIGKILL' trace || fail "kill at call $i (${C[$i]}): the game was not killed"
    if [ "$i" -le "$done1" ]; then want=old; else want=new; fi
    if holds "$want"; then
      points=$((points + 1))
    else
      lose "killed at ${C[$i]} (call $i): player.dat is not the whole $want character: $(od -c player.dat | head -5)"
    fi
  done
}

if [ "$sweepcalls" = calls ]; then
# ---- killed at each call of both saves ----
reference 'rename*'
rename1=$done1
killsweep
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
        # A folder that refuses the scratch file has the file rewritten in place.
        inplace=no
        [ "$err" = EACCES ] && [[ ${C[$i]} == openat*O_EXCL* ]] && inplace=yes
        if [ "$inplace" = yes ] && [ "$failed" = yes ]; then
          falsely "$what: the file could be written in place, yet the save failed"
        fi
        case ${C[$i]} in
          openat* | write* | fsync* | fdatasync* | "close($scratchfd)" | rename*)
            if [ "$i" -le "$rename1" ] && [ "$failed" = no ] && [ "$inplace" = no ]; then
              fail "$what: the save did not report the error"
            fi ;;
        esac
        if [ "$i" -gt "$rename1" ] && [ "$failed" = yes ]; then
          falsely "$what: the file was already in place, yet the save failed"
        fi
        scratch_left && fail "$what: the scratch file was left behind"
        # How it ends: quit asks only when its own save failed, and then
        # the file holds what the last save that worked wrote.
        if said "$ASK"; then
          said "$MSG$ASK" || fail "$what: quit asked without the message"
          if [ "$keys" = quit.keys ] || [ "$failed" = yes ]; then
            holds old || lose "$what: the old file was changed: $(od -c player.dat | head -5)"
          else
            holds new || lose "$what: the earlier save was lost"
          fi
        else
          holds new || lose "$what: the new character was not saved"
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
run save.keys -e trace=openat,write,fsync,fdatasync,rename,renameat,renameat2,close,fchmod
awk '
  /^[0-9]+ +(\+\+\+|---)/ { next }
  { sub(/^[0-9]+ +/, "") }
  step == 0 && /^openat\(AT_FDCWD, "player\.dat\.[0-9]+\.0000000000\.new", O_WRONLY\|O_CREAT\|O_EXCL\|(O_LARGEFILE\|)?O_NOFOLLOW/ { fd = $NF; step = 1; next }
  # Before writing, the scratch file takes the mode of the old one, which is then let go.
  step == 1 && !wrote && index($0, "fchmod(" fd ",") == 1 { next }
  step == 1 && !wrote && /^close\(/ && index($0, "close(" fd ")") != 1 { next }
  step == 1 && index($0, "write(" fd ",") == 1 { wrote = 1; next }
  step == 1 && wrote && (index($0, "fsync(" fd ")") == 1 || index($0, "fdatasync(" fd ")") == 1) { step = 2; next }
  step == 2 && index($0, "close(" fd ")") == 1 { step = 3; next }
  step == 3 && /^rename(at2?)?\(.*"player\.dat\.[0-9]+\.0000000000\.new".*"player.dat"/ { step = 4; next }
  step == 4 && /^openat\(AT_FDCWD, "\.", .*O_DIRECTORY/ { dfd = $NF; step = 5; next }
  step == 5 && index($0, "fsync(" dfd ")") == 1 { step = 6; next }
  step == 6 && index($0, "close(" dfd ")") == 1 { step = 7; exit }
  step >= 1 { bad = bad "\n  unexpected at step " step ": " $0 }
  END { if (step != 7 || bad != "") { print "step " step bad; exit 1 } }
' trace >order || fail "a save does not write, flush, close, rename and flush the folder in that order: $(cat order)"
echo "savesweep: a save creates a scratch file of its own, writes, fsyncs, closes, renames it over player.dat, then fsyncs the folder"

# ---- a player file that cannot be read is never replaced ----
# The load is the first open and the first reads of player.dat.
for fault in read:EIO:1 read:EIO:2 openat:EIO:1 openat:EACCES:1; do
  IFS=: read -r call err when <<<"$fault"
  run save.keys -e inject="$call:error=$err:when=$when"
  what="$err at read $when of the load"
  [ "$call" = openat ] && what="$err at the load's open"
  grep -q INJECTED trace || fail "$what: nothing was injected"
  [ "$status" -eq 1 ] || fail "$what: status $status"
  ends_with "$MSG" || fail "$what: it did not end with the message: $(tail -c 200 out | od -c)"
  said 'Ah, I see we have a new player!' && fail "$what: a new character was made"
  said 'Saving' && fail "$what: the game went on"
  holds old || lose "$what: the character was replaced: $(od -c player.dat | head -5)"
  scratch_left && fail "$what: a scratch file was made"
done
echo "savesweep: EIO at either read and EIO or EACCES at the open of the load end the game, the character untouched"

# ---- a folder that takes no scratch file: the file rewritten in place ----
# Only a user without root's powers is refused: the game runs as nobody in a
# folder of root's, on a player.dat of nobody's.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  mkdir ro
  cp ./*.dat ro/
  cp "$game" ro/orlesk
  ln -s ../ref ro/ref
  chmod 755 "$work" ro ro/orlesk
  touch ro/player.dat
  chown nobody ro/player.dat
  cd ro
  bin=./orlesk
  user=(-u nobody)
  reference 'write(*'
  compgen -G 'player.dat.*' >/dev/null && fail "a save in place left a file beside player.dat"
  killsweep
  echo "savesweep: in place, killed at $points of $((${#C[@]} - first)) file system calls of two saves; player.dat whole each time"
  errors=0
  for ((i = first; i < second; i++)); do
    case ${C[$i]} in write* | ftruncate* | fsync*) ;; *) continue ;; esac
    name=$(name_of "${C[$i]}")
    k=$(ordinal "$i")
    for err in ENOSPC EIO; do
      run quit.keys -e inject="$name:error=$err:when=$k"
      errors=$((errors + 1))
      what="in place, $err at ${C[$i]}"
      [ "$status" -eq 1 ] || fail "$what: status $status"
      said "$MSG$ASK" || fail "$what: the failure was not reported"
      holds old || holds new || lose "$what: player.dat is not one whole character: $(od -c player.dat | head -5)"
    done
  done
  echo "savesweep: in place, $errors errors injected (ENOSPC, EIO at the write, the truncation and the flush)"
  cd "$work"
  bin=$game
  user=()
else
  echo "savesweep: not root, so the save in place (a folder nobody may write) is not swept"
fi

fi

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
  "$game" <ref/many.keys >out 2>&1 &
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
  [ "$ok" = yes ] || lose "after a random kill player.dat holds: $(od -c player.dat | head -5)"
  tried=$((tried + $(grep -c '^Saving Old\.\.\.' out)))
  grep -q 'Error, cannot open PLAYER.DAT' out && falsely "a save reported a failure before the random kill"
  [ $(((n + 1) % 15)) -eq 0 ] && echo "savesweep: $((n + 1)) of $kills random kills so far"
done
[ "$kills" -gt 0 ] && echo "savesweep: $kills random kills during a run of 400 saves (${span} ms), $mid of them mid-run; player.dat whole each time"

# ---- two games in one folder, saving at once ----
# Both play the 400 saves; one of them, in turn, is killed at a random
# moment. Meanwhile player.dat is read over and over: each time it must be
# one whole character, and neither game may report a failed save.
declare -A whole
for f in ref/old ref/level?; do
  IFS= read -r -d '' text <"$f"
  whole[$text]=1
done
samples=0
for ((n = 0; n < rounds; n++)); do
  cp ref/old player.dat
  "$game" <ref/many.keys >out.0 2>&1 &
  pids=($!)
  "$game" <ref/many.keys >out.1 2>&1 &
  pids+=($!)
  victim=$((n % 2))
  d=$((RANDOM * 32768 + RANDOM))
  d=$((d % span))
  start=${EPOCHREALTIME/./}
  killed=no
  while kill -0 "${pids[0]}" 2>/dev/null || kill -0 "${pids[1]}" 2>/dev/null; do
    if [ "$killed" = no ] && [ $((${EPOCHREALTIME/./} - start)) -ge $((d * 1000)) ]; then
      kill -9 "${pids[$victim]}" 2>/dev/null
      killed=yes
    fi
    text=
    IFS= read -r -d '' text <player.dat 2>/dev/null
    samples=$((samples + 1))
    [ -n "${whole[$text]+x}" ] || lose "two games, round $n: player.dat read as: $(printf %s "$text" | od -c | head -5)"
  done
  wait "${pids[0]}" "${pids[1]}" 2>/dev/null
  ok=no
  for f in ref/old ref/level?; do
    cmp -s player.dat "$f" && ok=yes
  done
  [ "$ok" = yes ] || lose "two games, round $n: at the end player.dat holds: $(od -c player.dat | head -5)"
  for g in 0 1; do
    tried=$((tried + $(grep -c '^Saving Old\.\.\.' "out.$g")))
    grep -q 'Error, cannot open PLAYER.DAT' "out.$g" && falsely "two games, round $n: game $g reported a failed save"
  done
  survivor=$((1 - victim))
  [ "$(grep -c '^Saving Old\.\.\.' "out.$survivor")" -eq 400 ] || fail "two games, round $n: the game not killed did not make its 400 saves"
  [ $(((n + 1) % 5)) -eq 0 ] && echo "savesweep: $((n + 1)) of $rounds rounds of two games so far"
done
[ "$rounds" -gt 0 ] && echo "savesweep: $rounds rounds of two games saving at once in one folder, one killed at random; player.dat read $samples times, whole each time"

echo "savesweep: $tried saves tried, $falsefail false failures, $lost characters lost"

if [ "$failures" -ne 0 ]; then
  echo "savesweep: $failures failures"
  exit 1
fi
echo "savesweep: passed"
