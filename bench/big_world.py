#!/usr/bin/env python3
"""A full-size world for the benchmarks: 200 rooms of 100 kB each (a 20 MB
room.dat), no NPCs, no objects, and a saved character. Never committed.

    bench/big_world.py DIR
        writes the world into DIR (for compare.sh: ORLESK_WORLD=DIR)
    bench/big_world.py --measure build/orlesk [--kit ../shared/bench] [-n 200]
        writes it to a scratch folder and times a brief look at room 1 and at
        room 200 through a pseudo-terminal, with the kit's pty_latency.py

Needs /usr/bin/python3 with python3-pexpect for --measure.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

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


def brief_look(kit, game, folder, room, n):
    """Median milliseconds of `look` in brief mode, standing in the room."""
    prompt = r"leader: [\d.]+%> "
    cmd = ["/usr/bin/python3", os.path.join(kit, "pty_latency.py"), "--prompt", prompt,
           "--cwd", folder, "-n", str(n), "--command", "look",
           "--dialog", "Press enter to continue", "",
           "--dialog", prompt, "brief"]
    if room != 1:
        cmd += ["--dialog", prompt, "warp", "--dialog", "roomnumber from", str(room)]
    out = subprocess.run(cmd + ["--", game], capture_output=True, text=True)
    m = re.search(r"median ([\d.]+) ms", out.stdout)
    if not m:
        sys.exit("pty_latency.py failed: " + out.stdout + out.stderr)
    return float(m.group(1))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("dir", nargs="?", help="where to write the world")
    ap.add_argument("--measure", metavar="GAME", help="time brief looks with this binary")
    ap.add_argument("--kit", default=os.path.join(here, "..", "..", "shared", "bench"),
                    help="the bench kit with pty_latency.py (default ../shared/bench)")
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
        game = os.path.abspath(args.measure)
        first = brief_look(args.kit, game, folder, 1, args.n)
        last = brief_look(args.kit, game, folder, ROOMS, args.n)
        print("brief look, Enter to prompt (median of %d): room 1 %.3f ms, room %d %.3f ms, "
              "ratio %.2f" % (args.n, first, ROOMS, last, last / first))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
