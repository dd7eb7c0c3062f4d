#!/bin/sh
# The game stays lean: the libraries its binary names as needed (read from
# the binary itself, so the test means something without ldd) hold neither
# the C++ runtime nor the audio library, which is loaded only to sound.
set -eu
bin="$1"
if command -v readelf >/dev/null 2>&1; then
  needed=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
elif command -v objdump >/dev/null 2>&1; then
  needed=$(objdump -p "$bin" | awk '$1 == "NEEDED" { print $2 }')
else
  echo "lean test: neither readelf nor objdump is installed" >&2
  exit 1
fi
[ -n "$needed" ] || { echo "lean test: $bin names no libraries at all" >&2; exit 1; }
if echo "$needed" | grep -e 'libstdc++' -e 'libc++' -e libasound; then
  echo "lean test: $bin needs the libraries above" >&2
  exit 1
fi
