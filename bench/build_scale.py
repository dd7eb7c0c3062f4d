#!/usr/bin/env python3
"""orlesk-build at the scale of its files: an edit, a save, a long script
and the memory they take, in the bundled world and in a generated big one,
each beside its floor measured in the same run.

    bench/build_scale.py BUILD-TOOL [--rooms 200] [--room-bytes 100000]
                         [--repeat 3] [--edits 20] [--script 1000] [--vs OLD-TOOL]

BUILD-TOOL is build/orlesk-build; the game beside it (orlesk) is started
too, for its own start-up in the big world, beside the editor's opening and
its play. --vs times the bundled world's figures with another build of the
editor as well (today's, say), so no command is slower than it was. The big world is big_world.py's (200
rooms of 100 kB: a 20 MB room.dat; --room-bytes 1500000 makes 300 MB),
written to a scratch folder. Every figure is the median of the rounds; in
each round every world is measured once, so the noise of a busy machine
falls on all alike. The floors:

  an edit  a journal line appended and synced (fdatasync), and the changed
           room read, in the world's own folder;
  a save   room.dat written to a scratch file, synced and renamed over,
           in the world's own folder.

Prints a Markdown table, the ratios beside their goals.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import big_world
import measure

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(os.path.dirname(HERE), "data")


def run(tool, folder, script):
    """Seconds and peak RSS (kB) of one run of a script in a fresh copy of folder."""
    work = folder + ".run"
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(folder, work, ignore=shutil.ignore_patterns(".orlesk-build"))
    try:
        t0 = time.perf_counter()
        p = subprocess.run([tool, "--discard", work], input=script.encode(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        secs = time.perf_counter() - t0
        if p.returncode != 0:
            sys.exit("build_scale.py: the script failed in %s: %s" % (folder, p.stderr.decode()[-400:]))
        return secs
    finally:
        shutil.rmtree(work, ignore_errors=True)


def peak_kb(tool, folder, script):
    """Peak RSS in kB of one run of a script, by a child of its own."""
    work = folder + ".mem"
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(folder, work, ignore=shutil.ignore_patterns(".orlesk-build"))
    try:
        pid = os.fork()
        if pid == 0:
            r, w = os.pipe()
            if os.fork() == 0:
                os.close(r)
                os.write(w, script.encode())
                os._exit(0)
            os.close(w)
            os.dup2(r, 0)
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execv(tool, [tool, "--discard", work])
        _, status, usage = os.wait4(pid, 0)
        if status != 0:
            sys.exit("build_scale.py: the memory script failed in %s" % folder)
        return usage.ru_maxrss
    finally:
        shutil.rmtree(work, ignore_errors=True)


def edit_floor(folder, room_bytes):
    """Seconds of a journal line synced and a room read, in folder."""
    path = os.path.join(folder, ".floor-journal")
    t0 = time.perf_counter()
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
    os.write(fd, b"@1 name A floor's journal line\n")
    os.fdatasync(fd)
    os.close(fd)
    fd = os.open(os.path.join(folder, "room.dat"), os.O_RDONLY)
    os.pread(fd, room_bytes, 0)
    os.close(fd)
    secs = time.perf_counter() - t0
    os.unlink(path)
    return secs


def save_floor(folder):
    """Seconds of room.dat written once, synced and renamed, in folder."""
    with open(os.path.join(folder, "room.dat"), "rb") as f:
        text = f.read()
    target = os.path.join(folder, ".floor-room.dat")
    scratch = target + ".new"
    t0 = time.perf_counter()
    fd = os.open(scratch, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.write(fd, text)
    os.fsync(fd)
    os.close(fd)
    os.rename(scratch, target)
    d = os.open(folder, os.O_RDONLY)
    os.fsync(d)
    os.close(d)
    secs = time.perf_counter() - t0
    os.unlink(target)
    return secs


CHARACTER = "Bench\nthe Swordpupil\n27,90,32000,0,0,20000,1\n"
GAME_READY = r"(Press enter to continue|leader: -?[\d.]+%> )"
EDITOR_PROMPT = r"build \d+ [^\r\n]*> "


def startups(tool, folder):
    """Seconds to the first prompt: the game's own start-up, the editor's
    opening, and its play to the game's first prompt, each on a terminal."""
    game = os.path.join(os.path.dirname(tool), "orlesk")
    t0 = time.perf_counter()
    s = measure.Session([game], GAME_READY, cwd=folder, timeout=120)
    t1 = time.perf_counter()
    s.close()
    e = measure.Session([tool, "--discard", folder], EDITOR_PROMPT, timeout=120)
    t2 = time.perf_counter()
    e.type("play")
    e.wait(measure.re.compile(GAME_READY.encode()))
    t3 = time.perf_counter()
    e.close()
    shutil.rmtree(os.path.join(folder, ".orlesk-build"), ignore_errors=True)
    return t1 - t0, t2 - t1, t3 - t2


def disk_kb(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder)
               if os.path.isfile(os.path.join(folder, n))) / 1024


def names(n, tag):
    return "".join("name %s %d\n" % (tag, i) for i in range(n))


def one_round(tool, folder, opts):
    """One round in one world: the figures by name, in seconds (memory in kB)."""
    nrooms = sum(1 for line in open(os.path.join(folder, "room.dat"), "rb") if line.startswith(b"~")) - 1
    quit = run(tool, folder, "quit\n")
    edits = run(tool, folder, names(opts.edits, "Edit") + "quit\n")
    undos = run(tool, folder, "name Undone\n" + "undo\nredo\n" * (opts.edits // 2) + "quit\n")
    one = run(tool, folder, "name Saved\nquit\n")
    saved = run(tool, folder, "name Saved\nsave\nquit\n")
    script = run(tool, folder, names(opts.script, "Script") + "quit\n")
    dels = "".join("@%d delroom\n" % (nrooms - 1 - i) for i in range(10) if nrooms - 1 - i > 2)
    mem = peak_kb(tool, folder, names(opts.script, "Memory") + dels + "quit\n")
    room_bytes = os.path.getsize(os.path.join(folder, "room.dat")) // max(nrooms, 1)
    game, opened, play = startups(tool, folder)
    return {
        "game": game,
        "opened": opened,
        "play": play,
        "open": quit,
        "edit": max(edits - quit, 0) / opts.edits,
        "undo": max(undos - quit, 0) / (opts.edits // 2 * 2 + 1),
        "save": max(saved - one, 0),
        "script": script,
        "memory": mem,
        "disk": disk_kb(folder),
        "edit floor": edit_floor(folder, room_bytes),
        "save floor": save_floor(folder),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("tool", help="the orlesk-build binary, e.g. build/orlesk-build")
    ap.add_argument("--rooms", type=int, default=200, help="rooms of the big world (default 200)")
    ap.add_argument("--room-bytes", type=int, default=100000, help="bytes a room (default 100000)")
    ap.add_argument("--repeat", type=int, default=3, help="rounds (default 3)")
    ap.add_argument("--edits", type=int, default=20, help="edits timed in each round (default 20)")
    ap.add_argument("--script", type=int, default=1000, help="edits of the long script (default 1000)")
    ap.add_argument("--vs", metavar="OLD-TOOL", help="another orlesk-build to time on the bundled world")
    opts = ap.parse_args()
    tool = os.path.abspath(opts.tool)
    work = tempfile.mkdtemp(prefix="orlesk-scale-")
    try:
        small = os.path.join(work, "bundled")
        shutil.copytree(DATA, small)
        big = os.path.join(work, "big")
        big_world.ROOMS = opts.rooms
        big_world.ROOM_BYTES = opts.room_bytes
        big_world.write_world(big)
        # A saved character in both, so the game starts at its prompt.
        for folder in (small, big):
            with open(os.path.join(folder, "player.dat"), "w") as f:
                f.write(CHARACTER)
        rounds = {"bundled": [], "big": [], "old": []}
        runs = [("bundled", tool, small), ("big", tool, big)]
        if opts.vs:
            runs.append(("old", os.path.abspath(opts.vs), small))
        for r in range(opts.repeat):
            print("round %d of %d" % (r + 1, opts.repeat), file=sys.stderr, flush=True)
            for name, t, folder in runs:
                rounds[name].append(one_round(t, folder, opts))
        med = {w: {k: statistics.median(x[k] for x in rs) for k in rs[0]} for w, rs in rounds.items() if rs}
        b, s = med["big"], med["bundled"]
        mb = b["disk"] / 1024
        print("%d rounds; the big world %.1f MB on disk, %d rooms; the bundled world %.0f kB.\n"
              % (opts.repeat, mb, opts.rooms, s["disk"]))
        print("| measure | bundled | big | floor (big) | ratio | goal |")
        print("|---|---|---|---|---|---|")

        def ms(v):
            return "%.2f ms" % (v * 1000)

        def row(what, small_v, big_v, floor, ratio, goal):
            print("| %s | %s | %s | %s | %.2f | %s |" % (what, small_v, big_v, floor, ratio, goal))

        row("an edit (name) / its floor", ms(s["edit"]), ms(b["edit"]), ms(b["edit floor"]),
            b["edit"] / b["edit floor"], "at most 10")
        row("an edit (name), big / bundled", ms(s["edit"]), ms(b["edit"]), "", b["edit"] / s["edit"],
            "at most 3")
        row("undo and redo / the edit floor", ms(s["undo"]), ms(b["undo"]), ms(b["edit floor"]),
            b["undo"] / b["edit floor"], "at most 10")
        row("save of one file / its floor", ms(s["save"]), ms(b["save"]), ms(b["save floor"]),
            b["save"] / b["save floor"], "at most 3")
        row("%d edits in a script, big / bundled" % opts.script, ms(s["script"]), ms(b["script"]), "",
            b["script"] / s["script"], "at most 5")
        row("peak memory (%d edits, 10 delroom) / size on disk" % opts.script, "%.0f kB" % s["memory"],
            "%.0f kB" % b["memory"], "%.0f kB" % b["disk"], b["memory"] / b["disk"], "at most 1.5")
        row("opening on a terminal / the game's start-up", ms(s["opened"]), ms(b["opened"]), ms(b["game"]),
            b["opened"] / b["game"], "well under 2")
        row("play to the game's prompt / the game's start-up", ms(s["play"]), ms(b["play"]), ms(b["game"]),
            b["play"] / b["game"], "at most 2")
        if "old" in med:
            o = med["old"]
            print("\nThe bundled world beside %s (the goal: no ratio above 1 but for noise):\n" % opts.vs)
            print("| measure | this build | the other | ratio |")
            print("|---|---|---|---|")
            for k, what in (("open", "opening (a script)"), ("edit", "an edit (name)"), ("undo", "undo and redo"),
                            ("save", "save of one file"), ("script", "%d edits in a script" % opts.script),
                            ("play", "play to the game's prompt")):
                print("| %s | %s | %s | %.2f |" % (what, ms(s[k]), ms(o[k]), s[k] / o[k]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
