#!/usr/bin/env python3
"""The measuring tools of the bench kit, one figure each, for any program
that reads lines at a prompt. Python's standard library only.

    bench/measure.py latency|idle|rss|pty|pipe --prompt REGEX [options] -- PROGRAM [ARGS]

  latency  milliseconds from a typed line and Enter to the next prompt
           (median and 95th percentile), a short pause before each line
  idle     CPU time while the program waits at its prompt, as % of one core
  rss      peak resident memory (VmHWM) after the lines
  pty      lines per second typed ahead through a pseudo-terminal, at most
           --window of them unanswered
  pipe     lines per second of a script on standard input through a pipe,
           the time of an empty script (start and exit) taken off

Every figure is taken the way a player meets the program: through a
pseudo-terminal of 24x80 that answers the cursor-position question as a
terminal does. The last line printed is the figure.
"""
import argparse
import fcntl
import math
import os
import pty
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

CPR = re.compile(rb"\x1b\[6n")
CSI = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")


class Failed(Exception):
    pass


class Cursor:
    """Where a terminal's cursor stands after the output so far: enough of a
    terminal to answer the cursor-position question truthfully."""

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.row, self.col = rows, 1  # a shell leaves it on the last row

    def feed(self, data):
        i = 0
        while i < len(data):
            m = CSI.match(data, i)
            if m:
                args = [int(a) if a.isdigit() else 0 for a in m.group(1).lstrip(b"?").split(b";")]
                cmd = m.group(2)
                if cmd in (b"H", b"f"):
                    self.row = max(1, args[0]) if args and args[0] else 1
                    self.col = max(1, args[1]) if len(args) > 1 and args[1] else 1
                elif cmd == b"G":
                    self.col = max(1, args[0] or 1)
                elif cmd in (b"A", b"B", b"C", b"D"):
                    n = args[0] or 1
                    if cmd == b"A":
                        self.row = max(1, self.row - n)
                    elif cmd == b"B":
                        self.row = min(self.rows, self.row + n)
                    elif cmd == b"C":
                        self.col = min(self.cols, self.col + n)
                    else:
                        self.col = max(1, self.col - n)
                i = m.end()
                continue
            c = data[i]
            if c == 0x0A:
                self.row = min(self.rows, self.row + 1)
            elif c == 0x0D:
                self.col = 1
            elif c == 0x08:
                self.col = max(1, self.col - 1)
            elif c >= 0x20 and c != 0x7F and (c & 0xC0) != 0x80:
                if self.col > self.cols:
                    self.col = 1
                    self.row = min(self.rows, self.row + 1)
                self.col += 1
            i += 1

    def report(self):
        return b"\x1b[%d;%dR" % (self.row, min(self.col, self.cols))


class Session:
    """One program on a pseudo-terminal of its own."""

    def __init__(self, argv, prompt, cwd=None, dialog=(), echo=True, timeout=10.0,
                 rows=24, cols=80):
        self.prompt = re.compile(prompt.encode())
        self.timeout = timeout
        self.cursor = Cursor(rows, cols)
        self.buf = b""
        env = dict(os.environ, TERM=os.environ.get("TERM") or "xterm-256color")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                if not echo:
                    t = termios.tcgetattr(0)
                    t[3] &= ~termios.ECHO
                    termios.tcsetattr(0, termios.TCSANOW, t)
                if cwd:
                    os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        for regex, text in dialog:
            self.wait(re.compile(regex.encode()))
            self.type(text)
        self.wait()

    def type(self, line):
        data = line.encode() + b"\r"
        while data:
            data = data[os.write(self.fd, data):]

    def read(self, seconds):
        """Bytes read, b"" when none came in time, None at the end."""
        r, _, _ = select.select([self.fd], [], [], max(0.0, seconds))
        if not r:
            return b""
        try:
            return os.read(self.fd, 65536) or None
        except OSError:  # EIO: the program's side is closed
            return None

    def wait(self, regex=None):
        """Reads until regex (the prompt by default), answering cursor questions."""
        regex = regex or self.prompt
        deadline = time.monotonic() + self.timeout
        while True:
            m = regex.search(self.buf)
            q = CPR.search(self.buf, 0, m.start() if m else len(self.buf))
            if q:
                self.cursor.feed(self.buf[:q.start()])
                self.buf = self.buf[q.end():]
                os.write(self.fd, self.cursor.report())
                continue
            if m:
                self.cursor.feed(self.buf[:m.end()])
                self.buf = self.buf[m.end():]
                return
            data = self.read(deadline - time.monotonic())
            if data is None:
                self.close()
                raise Failed("the program ended; its last output: %r" % self.buf[-160:])
            if not data and time.monotonic() >= deadline:
                self.close()
                raise Failed("no prompt within %g s; the last output: %r"
                             % (self.timeout, self.buf[-160:]))
            self.buf += data

    def idle(self, seconds):
        """Reads and drops what comes for a while, so the program never blocks on output."""
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            if self.read(left) is None:
                self.close()
                raise Failed("the program ended while it waited")

    def close(self):
        """Closes the terminal (a hang-up); kills the program if it lingers."""
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        for _ in range(200):
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return
            time.sleep(0.01)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)


# ---- /proc: figures for the program's process and all its threads ----

def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


def cpu_ns(pid):
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None
    return total


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return None


# ---- the figures ----

def session(p, echo=True):
    return Session(p.argv, p.prompt, p.cwd, p.dialog, echo, p.timeout)


def latency(p, n, warmup=5, pause=0.02):
    """Median and p95 milliseconds from a line and Enter to the next prompt."""
    s = session(p)
    ms = []
    for i, line in enumerate(p.lines(warmup + n)):
        time.sleep(pause)
        t0 = time.perf_counter()
        s.type(line)
        s.wait()
        if i >= warmup:
            ms.append((time.perf_counter() - t0) * 1000)
    s.close()
    ms.sort()
    return statistics.median(ms), ms[max(0, math.ceil(0.95 * len(ms)) - 1)]


def idle(p, seconds, settle=1.0):
    """CPU % of one core while idle: from /proc/PID/stat, and from schedstat."""
    s = session(p)
    s.idle(settle)
    t0, k0, n0 = time.monotonic(), cpu_ticks(s.pid), cpu_ns(s.pid)
    s.idle(seconds)
    t1, k1, n1 = time.monotonic(), cpu_ticks(s.pid), cpu_ns(s.pid)
    s.close()
    wall = t1 - t0
    fine = None if n0 is None or n1 is None else 100 * (n1 - n0) / 1e9 / wall
    return 100 * (k1 - k0) / os.sysconf("SC_CLK_TCK") / wall, fine


def rss(p, n):
    """Peak resident kB after n lines."""
    s = session(p)
    for line in p.lines(n):
        s.type(line)
        s.wait()
    kb = status_kb(s.pid, "VmHWM")
    s.close()
    return kb


def through_pty(p, n, window=16):
    """Lines a second, typed ahead with at most `window` unanswered. The
    terminal's own echo is off, so echoed type-ahead cannot split a prompt."""
    lines = p.lines(n)
    s = session(p, echo=False)
    sent = answered = 0
    t0 = time.perf_counter()
    while answered < n:
        while sent < n and sent - answered < window:
            s.type(lines[sent])
            sent += 1
        s.wait()
        answered += 1
    spent = time.perf_counter() - t0
    s.close()
    return n / spent


def through_pipe(p, n):
    """Lines a second of a script piped in, start and exit taken off."""
    def run(lines):
        lines = p.pipe_start + lines + ([p.quit] if p.quit else [])
        script = "".join(line + "\n" for line in lines).encode()
        t0 = time.perf_counter()
        r = subprocess.run(p.argv, input=script, cwd=p.cwd, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=p.timeout + n * 0.1)
        return time.perf_counter() - t0, len(p.prompt_re.findall(r.stdout))
    empty = min(run([])[0] for _ in range(3))
    full, prompts = run(p.lines(n))
    if prompts < n:
        raise Failed("%d prompts for %d lines: the program takes no piped script" % (prompts, n))
    if full <= empty:
        return None  # too short a script to tell from the start and the exit
    return n / (full - empty)


class Program:
    """What the tools need to know of a program: how to start it, its
    prompt, the questions it asks at the start, and the lines to type."""

    def __init__(self, argv, prompt, cwd=None, dialog=(), commands=None, quit=None, timeout=10.0,
                 pipe_start=()):
        self.argv = list(argv)
        if "/" in self.argv[0]:
            self.argv[0] = os.path.abspath(self.argv[0])
        self.prompt = prompt
        self.prompt_re = re.compile(prompt.encode())
        self.cwd, self.dialog, self.quit, self.timeout = cwd, list(dialog), quit, timeout
        self.pipe_start = list(pipe_start)  # lines a piped script begins with
        self.commands = ["look"]
        if commands:
            with open(commands, encoding="utf-8") as f:
                self.commands = [ln.rstrip("\n") for ln in f if ln.strip()]

    def lines(self, n):
        return [self.commands[i % len(self.commands)] for i in range(n)]


def main():
    ap = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
        usage="%(prog)s latency|idle|rss|pty|pipe [options] -- PROGRAM [ARGS]")
    ap.add_argument("figure", choices=["latency", "idle", "rss", "pty", "pipe"])
    ap.add_argument("--prompt", required=True, help=r"a regex of the prompt, e.g. '\n> '")
    ap.add_argument("--dialog", nargs=2, action="append", default=[], metavar=("REGEX", "TEXT"),
                    help="at the start, wait for REGEX and type TEXT and Enter (in order)")
    ap.add_argument("--commands", metavar="FILE",
                    help="the lines to type, in a cycle (default: look)")
    ap.add_argument("--cwd", help="the folder to start the program in")
    ap.add_argument("--quit", help="pipe: the script's last line (default: the end of input)")
    ap.add_argument("--pipe-start", action="append", default=[], metavar="LINE",
                    help="pipe: a line the script begins with, before the timed ones (repeatable)")
    ap.add_argument("-n", type=int, default=200, help="lines typed (default 200)")
    ap.add_argument("-t", type=float, default=10.0, help="idle: seconds (default 10)")
    ap.add_argument("--timeout", type=float, default=10.0, help="seconds for any one prompt")
    argv = sys.argv[1:]
    if "--" not in argv:
        ap.parse_args(argv)  # --help, or the complaint about what is missing
        ap.error("put the program after '--'")
    cut = argv.index("--")
    a = ap.parse_args(argv[:cut])
    if not argv[cut + 1:]:
        ap.error("no program after '--'")
    p = Program(argv[cut + 1:], a.prompt, a.cwd, a.dialog, a.commands, a.quit, a.timeout,
                a.pipe_start)
    try:
        if a.figure == "latency":
            med, p95 = latency(p, a.n)
            print("latency: median %.3f ms, p95 %.3f ms over %d lines" % (med, p95, a.n))
        elif a.figure == "idle":
            stat, fine = idle(p, a.t)
            print("idle: %.2f %% of one core (stat), %s %% (schedstat) over %g s"
                  % (stat, "n/a" if fine is None else "%.5f" % fine, a.t))
        elif a.figure == "rss":
            print("peak rss: %d kB after %d lines" % (rss(p, a.n), a.n))
        elif a.figure == "pty":
            print("throughput: %.0f lines/s via pty" % through_pty(p, a.n))
        else:
            rate = through_pipe(p, a.n)
            print("throughput: %s lines/s via pipe" % ("n/a" if rate is None else "%.0f" % rate))
    except (Failed, OSError, subprocess.SubprocessError) as e:
        sys.exit("measure.py: %s" % e)


if __name__ == "__main__":
    main()
