#!/usr/bin/env bash
# The audio library is loaded only when a tone is to sound somewhere, and the
# game plays on, silently, where it is missing. Each session below waits for
# the first heartbeat's click, and the loader's own trace (LD_DEBUG) tells
# whether the library was looked for and whether it loaded:
#   - nowhere for sound to go: never looked for;
#   - a sound server named, the library hidden: looked for, not loaded;
#   - a sound server named, the library there: loaded, and still silent.
# The library is hidden by a bind mount in a private mount namespace.
#   tests/noasound_test.sh path/to/orlesk
# Exits 77 (skipped) when no mount namespace can be made here.
set -u

game=$(realpath "$1")
if [ "$(id -u)" -eq 0 ]; then
  ns="unshare -m"
else
  ns="unshare -r -m"
fi
if ! $ns true 2>/dev/null; then
  echo "noasound: cannot make a mount namespace here; skipped"
  exit 77
fi

work=$(realpath "$(mktemp -d /tmp/orlesk-noasound-XXXXXX)")
trap 'rm -rf "$work"' EXIT
: >"$work/empty"
lib=$(ldconfig -p 2>/dev/null | sed -n 's/.*libasound\.so\.2 .*=> //p' | head -n 1)

# Machine-wide ways to a sound: with any of them the first case can't hold.
machine_sound=0
if [ -e /etc/asound.conf ] || [ -e /run/pulse/native ] || ls /dev/snd/pcmC*p >/dev/null 2>&1; then
  machine_sound=1
fi

# session NAME [hide] [VAR=VALUE...]: plays in its own copy of a small world.
session() {
  name=$1
  shift
  hide=0
  if [ "${1:-}" = hide ]; then
    hide=1
    shift
  fi
  d="$work/$name"
  mkdir -p "$d/home" "$d/run"
  printf '~\nThe square.\n~\nThe chapel.\n~\n_\n' >"$d/room.dat"
  printf '2,0,0,0,0,0,\n1,0,0,0,0,0,\n' >"$d/ways.dat"
  printf "TYPES OF OBJ'S: -1\n" >"$d/obj.dat"
  printf "TYPES OF NPC'S: 0\n" >"$d/npc.dat"
  printf 'DROP\n drop things\n~\n_\n' >"$d/help.dat"
  printf 'Tester\nthe Swordpupil\n27,90,80,0,100,20000,1\n' >"$d/player.dat"
  run=(env -i PATH=/usr/bin:/bin HOME="$d/home" XDG_RUNTIME_DIR="$d/run"
       LD_DEBUG=libs LD_DEBUG_OUTPUT="$d/ld" "$@" "$game")
  # The colour notice and the banner each take a key; a heartbeat comes
  # within 4 seconds.
  keys() { printf 'x\r\r'; sleep 5; printf 'score\nquit\ny'; }
  if [ "$hide" = 1 ] && [ -n "$lib" ]; then
    keys | (cd "$d" && $ns sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
      sh "$work/empty" "$lib" "${run[@]}") >"$d/out" 2>"$d/err"
  else
    keys | (cd "$d" && "${run[@]}") >"$d/out" 2>"$d/err"
  fi
  echo $? >"$d/status"
}

session nowhere &
session hidden hide PULSE_SERVER=unix:/nonexistent/native &
session present PULSE_SERVER=unix:/nonexistent/native &
wait

fail=0
check() {
  name=$1 looked=$2 loaded=$3
  d="$work/$name"
  trace=$(cat "$d"/ld.* 2>/dev/null)
  if [ "$(cat "$d/status")" != 1 ] || ! grep -q 'Your Score:' "$d/out"; then
    echo "$name: the game did not play to its end (status $(cat "$d/status"))"
    tail -c 500 "$d/out"
    fail=1
  fi
  if [ -s "$d/err" ]; then
    echo "$name: the game wrote to its error stream:"
    cat "$d/err"
    fail=1
  fi
  if [ "$(echo "$trace" | grep -c 'find library=libasound')" != "$looked" ]; then
    echo "$name: the library was $([ "$looked" = 0 ] && echo "looked for" || echo "not looked for")"
    fail=1
  fi
  if [ "$(echo "$trace" | grep -c 'calling init: .*libasound')" != "$loaded" ]; then
    echo "$name: the library was $([ "$loaded" = 0 ] && echo "loaded" || echo "not loaded")"
    fail=1
  fi
}

if [ "$machine_sound" = 1 ]; then
  echo "noasound: this machine has a sound device or configuration; the first case is skipped"
else
  check nowhere 0 0
fi
check hidden 1 0
if [ -n "$lib" ]; then
  check present 1 1
fi
exit $fail
