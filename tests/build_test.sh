#!/bin/sh
# What a packager passes reaches the build: the flags through make, also
# when a later make brings new ones; a C++ standard given to CMake; the
# world folder following CMAKE_INSTALL_DATADIR unless set on its own.
# Configures only: nothing is compiled.
set -eu
src="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
b="$tmp/build"
fail() { echo "build test: $*" >&2; exit 1; }

# The compile and link lines as the generator wrote them.
lines() {
  cat "$b/CMakeFiles/orlesk_term.dir/flags.make" "$b/CMakeFiles/orlesk.dir/link.txt" 2>/dev/null ||
    cat "$b/build.ninja"
}
has() { lines | grep -q -e "$1" || fail "$2: no $1 in the build"; }
lacks() { ! lines | grep -q -e "$1" || fail "$2: $1 is still in the build"; }
cached() { sed -n "s|^$1:[A-Z]*=||p" "$b/CMakeCache.txt"; }
configure() { cmake -S "$src" -B "$b" -DORLESK_TESTS=OFF -DORLESK_BENCH=OFF "$@" >"$tmp/log" 2>&1; }

make -s -C "$src" configure BUILD="$b" CPPFLAGS="-DFLAG_CPP_ONE -DFLAG_CPP_SPACE='a b'" \
  CFLAGS=-DFLAG_C_ONE CXXFLAGS=-DFLAG_CXX_ONE LDFLAGS=-Wl,-O1 >/dev/null
has -DFLAG_CPP_ONE "CPPFLAGS"
has "FLAG_CPP_SPACE=a b" "CPPFLAGS with a quoted blank"
has -DFLAG_CXX_ONE "CXXFLAGS"
has -Wl,-O1 "LDFLAGS"
[ "$(cached CMAKE_C_FLAGS)" = -DFLAG_C_ONE ] || fail "CFLAGS: C flags are $(cached CMAKE_C_FLAGS)"

# A second make with new flags builds with those, not the cached ones.
make -s -C "$src" configure BUILD="$b" CPPFLAGS=-DFLAG_CPP_TWO CXXFLAGS=-DFLAG_CXX_TWO \
  LDFLAGS=-Wl,--hash-style=both >/dev/null
has -DFLAG_CPP_TWO "second CPPFLAGS"
lacks -DFLAG_CPP_ONE "second CPPFLAGS"
has -DFLAG_CXX_TWO "second CXXFLAGS"
lacks -DFLAG_CXX_ONE "second CXXFLAGS"
has -Wl,--hash-style=both "second LDFLAGS"
lacks -Wl,-O1 "second LDFLAGS"
# A make that passes none leaves them as they were.
env -u CPPFLAGS -u CFLAGS -u CXXFLAGS -u LDFLAGS make -s -C "$src" configure BUILD="$b" >/dev/null
has -DFLAG_CPP_TWO "a make without flags"

# The C++ standard from the command line is the one used; one too old is refused.
configure -DCMAKE_CXX_STANDARD=23
has "std=c++23" "CMAKE_CXX_STANDARD=23"
if configure -DCMAKE_CXX_STANDARD=17; then fail "CMAKE_CXX_STANDARD=17 was taken"; fi
grep -q "needs C++20 or later" "$tmp/log" || fail "CMAKE_CXX_STANDARD=17: $(cat "$tmp/log")"
configure -DCMAKE_CXX_STANDARD=20

# The world follows the data folder, changed after the first configure...
configure -DCMAKE_INSTALL_DATADIR=lib/stuff
[ "$(cached ORLESK_WORLDDIR)" = lib/stuff/games/orlesk ] || fail "world folder is $(cached ORLESK_WORLDDIR)"
grep -q '"\$here/\.\./lib/stuff/games/orlesk"' "$b/orlesk-play" || fail "the launcher looks elsewhere"
# ...until it is set on its own.
configure -DORLESK_WORLDDIR=/srv/orlesk
configure -DCMAKE_INSTALL_DATADIR=share
[ "$(cached ORLESK_WORLDDIR)" = /srv/orlesk ] || fail "world folder set on its own became $(cached ORLESK_WORLDDIR)"
grep -q '/\.\./srv/orlesk"' "$b/orlesk-play" || fail "the launcher does not look in /srv/orlesk"
echo "build test passed"
