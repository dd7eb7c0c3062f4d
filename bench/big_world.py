#!/usr/bin/env python3
"""A full-size world for the benchmarks: 200 rooms of 100 kB each (a 20 MB
room.dat), no NPCs, no objects, and a saved character. Never committed.

    bench/big_world.py DIR
        writes the world into DIR (for bench/compare.py --world DIR)
    bench/big_world.py --measure build/orlesk [-n 200]
        writes it to a scratch folder and times a brief look at room 1 and at
        room 200 through a pseudo-terminal, with the kit's measure.py
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

import measure

ROOMS = 200
ROOM_BYTES = 100 * 1000
FILLER = "x" * 77 + "\n"


def write_world(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "room.dat"), "w") as f:
        for r in range(1, ROOMS + 1):
            head = "~ %d\nRoom %d, its brief line.\n" % (r, r)
            f.write(head + FILLER * -(-(ROOM_BYTES - len(head)) // len(FILLER)))
        f.write("~\n_\n")
    # Rooms 1 to 199 in a ring, north to the next and south back; an exit
    # of 200 means a blocked one, so room 200 is reached by warp.
    with open(os.path.join(folder, "ways.dat"), "w") as f:
        for r in range(1, ROOMS):
            f.write("%d,%d,0,0,0,0,\n" % (r % (ROOMS - 1) + 1, (r - 2) % (ROOMS - 1) + 1))
        f.write("1,%d,0,0,0,0,\n" % (ROOMS - 1))
    files = {
        "obj.dat": "TYPES OF OBJ'S: -1\n",
        "npc.dat": "TYPES OF NPC'S: 0\n",
        "help.dat": "LOOK\n look about\n~\n_\n",
        "player.dat": "Bench\nthe Swordpupil\n27,90,32000,0,0,20000,1\n",
    }
    for name, body in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(body)


def brief_look(game, folder, room, n):
    """Median milliseconds of `look` in brief mode, standing in the room."""
    prompt = r"leader: [\d.]+%> "
    dialog = [("Press enter to continue", ""), (prompt, "brief")]
    if room != 1:
        dialog += [(prompt, "warp"), ("roomnumber from", str(room))]
    p = measure.Program([game], prompt, cwd=folder, dialog=dialog)
    try:
        return measure.latency(p, n)[0]
    except measure.Failed as e:
        sys.exit("big_world.py: %s" % e)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dir", nargs="?", help="where to write the world")
    ap.add_argument("--measure", metavar="GAME", help="time brief looks with this binary")
    ap.add_argument("-n", type=int, default=200, help="looks timed in each room")
    args = ap.parse_args()
    if not args.measure:
        if not args.dir:
            ap.error("give a folder, or --measure GAME")
        write_world(args.dir)
        return
    folder = tempfile.mkdtemp(prefix="orlesk-big-")
    try:
        write_world(folder)
        # The game remembers where rooms begin only in a file that has not
        # changed for 2 seconds; a fresher one is read from its start.
        time.sleep(2.5)
        game = os.path.abspath(args.measure)
        first = brief_look(game, folder, 1, args.n)
        last = brief_look(game, folder, ROOMS, args.n)
        print("brief look, Enter to prompt (median of %d): room 1 %.3f ms, room %d %.3f ms, "
              "ratio %.2f" % (args.n, first, ROOMS, last, last / first))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
