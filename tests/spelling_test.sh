#!/bin/sh
# The bundled world spelled right: every text a player reads (the rooms,
# the titles and short names of objects and NPCs, the help) through
# hunspell's British English dictionary, with the world's own words from
# data/words.txt beside it. Skipped, saying so, where hunspell or the
# dictionary is not installed.
data=${1:?usage: spelling_test.sh DATA_DIR}
command -v hunspell >/dev/null 2>&1 || { echo "hunspell is not installed: spelling not checked"; exit 77; }
hunspell -D 2>&1 | grep -q 'en_GB$' || { echo "hunspell has no en_GB dictionary: spelling not checked"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^#' "$data/words.txt" > "$tmp/words"
{
  # Room texts: the lines between the separators.
  awk 'f && !/^[~_]/ { print } /^~/ { f = 1 }' "$data/room.dat"
  # Titles and short names: lines 2 and 3 of each 7-line object record and
  # lines 3 and 4 of each 8-line NPC record, after the header.
  awk 'NR > 1 && ((NR - 2) % 7 == 1 || (NR - 2) % 7 == 2)' "$data/obj.dat"
  awk 'NR > 1 && ((NR - 2) % 8 == 2 || (NR - 2) % 8 == 3)' "$data/npc.dat"
  grep -v '^[~_]' "$data/help.dat"
} > "$tmp/text"
bad=$(hunspell -d en_GB -p "$tmp/words" -l "$tmp/text" | sort -u)
[ -z "$bad" ] && exit 0
echo "Misspelt, or missing from data/words.txt:"
for w in $bad; do
  printf '  %s, in: %s\n' "$w" "$(grep -w -m1 -- "$w" "$tmp/text" | cut -c1-60)"
done
exit 1
