#!/usr/bin/env python3
"""The game beside its floors and a peer, measured alike in one run.

    bench/compare.py GAME [GAME...] [--world DIR] [--repeat 3] [-n 200]
                          [--idle 10] [--script 5000] [--only TEXT]

Builds the baselines of bench/baseline with the C compiler (cc), and the
peer story of bench/peer when inform6 and dfrotz are installed (without
them its row is left out), in a scratch folder. The game plays a fresh copy
of DIR (default: $ORLESK_WORLD, else the data/ folder of this checkout)
with a saved character. In each round every program is measured once, so
the noise of a busy machine falls on all alike: compare the rows of one
run, never the figures of two. Prints a Markdown table: the median of the
rounds, with the lowest and highest beside it. More than one GAME (a build
before a change and after it) gives a row each, "ORLESK" for the first and
"ORLESK: PATH" for the others, measured in the same rounds.
"""
import argparse
import glob
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile

import measure

HERE = os.path.dirname(os.path.abspath(__file__))
ORLESK_PROMPT = r"leader: -?[\d.]+%> "
CHARACTER = "Bench\nthe Swordpupil\n27,90,32000,0,0,20000,1\n"  # moves enough for any run

COLUMNS = ["median latency ms", "p95 ms", "idle CPU % (stat)", "idle CPU % (schedstat)",
           "peak RSS kB", "throughput pty lines/s", "throughput pipe lines/s"]

ROOM_TEXT = ("The Quay\n"
             "Wet planks, coiled ropes and the grey lake beyond.  Gulls argue over a\n"
             "heap of nets, and a boat knocks against the posts.  The inn lies south.\n")


def build(work, world, games):
    """The programs of the table, in order: (name, measure.Program)."""
    cmds = os.path.join(HERE, "commands.txt")
    src = os.path.join(HERE, "baseline", "prompt.c")
    base = os.path.join(work, "prompt")
    subprocess.run(["cc", "-O2", "-std=c11", "-o", base, src], check=True)
    # The same with the C++ runtime loaded: the floor of a dynamically linked C++ program.
    subprocess.run(["c++", "-O2", "-x", "c++", "-o", base + "-cxx", src,
                    "-Wl,--no-as-needed", "-lstdc++", "-Wl,--as-needed"], check=True)
    room = os.path.join(work, "room.txt")
    with open(room, "w") as f:
        f.write(ROOM_TEXT)

    def floor(argv):
        return measure.Program(argv, r"\n> ", commands=cmds, quit="quit")

    progs = [
        ("prompt (the floor)", floor([base])),
        ("prompt as C++", floor([base + "-cxx"])),
        ("prompt, status by printf", floor([base, "-p"])),
        ("prompt, re-reads a room file", floor([base, "-f", room])),
        ("prompt, poll() to the next 4 s tick", floor([base, "-t"])),
    ]
    inform = shutil.which("inform6") or shutil.which("inform")
    dfrotz = shutil.which("dfrotz")
    if not dfrotz and os.access("/usr/games/dfrotz", os.X_OK):
        dfrotz = "/usr/games/dfrotz"  # Debian's games are not on every PATH
    if inform and dfrotz:
        story = os.path.join(work, "lakeside.z5")
        lib = "+include_path=/usr/share/inform6/library"
        r = subprocess.run([inform, "-q", lib, os.path.join(HERE, "peer", "lakeside.inf"), story],
                           cwd=work, capture_output=True)
        if r.returncode == 0 and os.path.exists(story):
            progs.append(("dfrotz (peer)", measure.Program([dfrotz, "-m", "-q", story], r"\n>",
                                                           commands=cmds, quit="quit")))
    play = os.path.join(work, "world")
    os.mkdir(play)
    for f in glob.glob(os.path.join(world, "*.dat")):
        if os.path.basename(f) != "player.dat":
            shutil.copy(f, play)
    with open(os.path.join(play, "player.dat"), "w") as f:
        f.write(CHARACTER)
    # From a pipe the first key answers the colour notice, the line end passes the banner.
    for i, game in enumerate(games):
        progs.append(("ORLESK" if i == 0 else "ORLESK: %s" % game, measure.Program(
            [os.path.abspath(game)], ORLESK_PROMPT, cwd=play,
            dialog=[("Press enter to continue", "")], commands=cmds, quit="quit", pipe_start=["x"])))
    return progs


def one_round(prog, opts):
    """Every figure of one program once; a figure that fails is None."""
    steps = [
        (lambda: measure.latency(prog, opts.n), 2),
        (lambda: measure.idle(prog, opts.idle, opts.settle), 2),
        (lambda: measure.rss(prog, opts.n), 1),
        (lambda: measure.through_pty(prog, opts.script), 1),
        (lambda: measure.through_pipe(prog, opts.script), 1),
    ]
    out = []
    for step, width in steps:
        try:
            got = step()
            out += list(got) if width > 1 else [got]
        except (measure.Failed, OSError, subprocess.SubprocessError) as e:
            print("  %s failed: %s" % (prog.argv[0], e), file=sys.stderr)
            out += [None] * width
    return out


def cell(values):
    vals = [v for v in values if v is not None]
    if not vals:
        return "n/a"
    big = max(vals) >= 100

    def fmt(v):
        return "%.0f" % v if big else "%.3g" % v
    if len(vals) == 1:
        return fmt(vals[0])
    return "%s (%s–%s)" % (fmt(statistics.median(vals)), fmt(min(vals)), fmt(max(vals)))


def machine():
    model = platform.processor() or "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            model = next(ln.split(":", 1)[1].strip() for ln in f if ln.startswith("model name"))
    except (OSError, StopIteration):
        pass
    with open("/proc/loadavg") as f:
        load = " ".join(f.read().split()[:3])
    return "%s, %d cores, Linux %s, load %s" % (model, os.cpu_count(), platform.release(), load)


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("game", nargs="+", help="the orlesk binary, e.g. build/orlesk; more to compare")
    ap.add_argument("--world", help="the world to play (default $ORLESK_WORLD, else data/)")
    ap.add_argument("--repeat", type=int, default=3, help="rounds (default 3)")
    ap.add_argument("-n", type=int, default=200,
                    help="lines timed, and typed before the RSS (default 200)")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds idle (default 10)")
    ap.add_argument("--settle", type=float, default=1.0,
                    help="seconds at the prompt before idling (default 1)")
    ap.add_argument("--script", type=int, default=5000,
                    help="lines of a throughput script (default 5000)")
    ap.add_argument("--only", help="only the programs whose name holds TEXT")
    opts = ap.parse_args()
    for game in opts.game:
        if not os.access(game, os.X_OK):
            ap.error("%s: no such program" % game)
    world = opts.world or os.environ.get("ORLESK_WORLD") or os.path.join(HERE, "..", "data")
    if not os.path.exists(os.path.join(world, "room.dat")):
        ap.error("%s: no world there (room.dat is missing)" % world)

    work = tempfile.mkdtemp(prefix="orlesk-compare-")
    try:
        try:
            built = build(work, world, opts.game)
        except (OSError, subprocess.CalledProcessError) as e:
            sys.exit("compare.py: cannot build the floors (a C and a C++ compiler are needed): %s" % e)
        progs = [(name, p) for name, p in built if not opts.only or opts.only in name]
        print("Machine: %s" % machine(), flush=True)
        rounds = {name: [] for name, _ in progs}
        for r in range(opts.repeat):
            for name, p in progs:
                print("round %d of %d: %s" % (r + 1, opts.repeat, name),
                      file=sys.stderr, flush=True)
                rounds[name].append(one_round(p, opts))
        print("%d rounds; latency and RSS over %d lines, idle %g s, scripts of %d lines.\n"
              % (opts.repeat, opts.n, opts.idle, opts.script))
        print("| program | " + " | ".join(COLUMNS) + " |")
        print("|---|" + "---|" * len(COLUMNS))
        for name, rs in rounds.items():
            cells = [cell([x[i] for x in rs]) for i in range(len(COLUMNS))]
            print("| %s | %s |" % (name, " | ".join(cells)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
