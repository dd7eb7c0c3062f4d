#!/usr/bin/env python3
"""The real game in a pseudo-terminal: idle CPU, command round trips, peak memory.

Run after a build (a release build gives the figures that matter):

    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build build
    python3 bench/terminal_bench.py [path/to/orlesk] [--idle SECONDS] [--reps N]

It starts the binary in a fresh pseudo-terminal over a two-room world,
answers its cursor-position question as a terminal does, and reports:
  - CPU used while idle at the prompt (goal: under 0.1% of one core), from
    /proc/PID/schedstat (nanoseconds on a CPU; utime+stime of /proc/PID/stat
    as a fallback) and the number of wake-ups meanwhile;
  - the time from Enter to the next prompt for `look` and for a walk
    (goal: under 1 ms median), over N repetitions each;
  - the peak resident memory, VmHWM of /proc/PID/status (goal: under 4 MiB).
Not part of the test suite: the figures depend on the machine.
"""
import argparse
import fcntl
import os
import select
import shutil
import statistics
import sys
import tempfile
import termios
import time

WORLD = {
    "room.dat": "~\nThe square.\nA wide square.\n~\nThe chapel.\nA quiet chapel.\n~\n_\n",
    "ways.dat": "2,0,0,0,0,0,\n0,1,0,0,0,0,\n",
    "obj.dat": "TYPES OF OBJ'S: -1\n",
    "npc.dat": "TYPES OF NPC'S: 0\n",
    # Movement points to spare, so no walk is refused for tiredness.
    "player.dat": "Tester\nthe Swordpupil\n27,90,30000,0,0,20000,1\n",
}


class Game:
    def __init__(self, binary, folder):
        self.master, slave = os.openpty()
        self.pid = os.fork()
        if self.pid == 0:
            os.close(self.master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.chdir(folder)
            env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TERM")}
            env["TERM"] = "xterm"
            os.execve(binary, [binary], env)
        os.close(slave)
        self.out = b""

    def read(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return b""
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return b""
        # Every cursor question gets "row 1, column 1": true after the
        # cursor-home sequence, which is what the detection looks for.
        for _ in range(data.count(b"\x1b[6n")):
            os.write(self.master, b"\x1b[1;1R")
        self.out += data
        return data

    def wait_for(self, text, timeout=10.0):
        end = time.monotonic() + timeout
        while text not in self.out:
            if time.monotonic() > end:
                sys.exit("timed out waiting for %r; got %r" % (text, self.out[-300:]))
            self.read(0.05)

    def round_trip(self, line):
        """Seconds from writing the line with its Enter to the end of the next prompt."""
        self.out = b""
        seen = b""
        t0 = time.perf_counter()
        os.write(self.master, line + b"\r")
        while not seen.endswith(b"%> "):
            seen += self.read(5.0)
        return time.perf_counter() - t0

    def cpu_ns(self):
        try:
            with open("/proc/%d/schedstat" % self.pid) as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            with open("/proc/%d/stat" % self.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks = int(fields[11]) + int(fields[12])
            return ticks * 1_000_000_000 // os.sysconf("SC_CLK_TCK")

    def status(self, key):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return line.split(":", 1)[1].strip()
        return "?"


def figures(samples):
    ms = sorted(s * 1000 for s in samples)
    return "median %.3f ms, p95 %.3f ms, max %.3f ms" % (
        statistics.median(ms), ms[int(len(ms) * 0.95) - 1], ms[-1])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "orlesk"))
    ap.add_argument("--idle", type=float, default=10.0, help="seconds idle at the prompt")
    ap.add_argument("--reps", type=int, default=200, help="repetitions of each command")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)

    folder = tempfile.mkdtemp(prefix="orlesk-bench-")
    for name, body in WORLD.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(body)
    g = Game(binary, folder)
    try:
        g.wait_for(b"Press enter to continue..")
        if b"ANSI.SYS" in g.out:
            sys.exit("colour detection failed in the benchmark terminal")
        os.write(g.master, b"\r")
        g.wait_for(b"%> ")

        # Idle: nothing typed, nothing to read (the world has no wanderers).
        cpu0, wake0 = g.cpu_ns(), int(g.status("voluntary_ctxt_switches"))
        t0 = time.monotonic()
        time.sleep(args.idle)
        cpu1, wake1 = g.cpu_ns(), int(g.status("voluntary_ctxt_switches"))
        span = time.monotonic() - t0
        idle_pct = (cpu1 - cpu0) / 1e9 / span * 100
        print("idle at the prompt for %.1f s: %.4f%% of one core (%.3f ms of CPU), %d wake-ups"
              % (span, idle_pct, (cpu1 - cpu0) / 1e6, wake1 - wake0))

        look = [g.round_trip(b"look") for _ in range(args.reps)]
        print("look, Enter to prompt (%d times): %s" % (args.reps, figures(look)))
        walk = [g.round_trip(b"n" if i % 2 == 0 else b"s") for i in range(args.reps)]
        print("walk, Enter to prompt (%d times): %s" % (args.reps, figures(walk)))

        print("peak resident memory (VmHWM): %s" % g.status("VmHWM"))
        os.write(g.master, b"quit\r")
        _, st = os.waitpid(g.pid, 0)
        print("exit status %d" % os.waitstatus_to_exitcode(st))
    finally:
        try:
            os.kill(g.pid, 9)
            os.waitpid(g.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
