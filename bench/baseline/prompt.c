/* The floors the game is measured against: the least a raw-mode line
 * prompt can do. It echoes each key itself and answers each line with
 * "> " on a new line; nothing that reads keys one by one can be faster.
 *
 *   prompt [-p] [-f FILE] [-t]
 *
 *   -p       answer each line with a status made by snprintf ("27hp 100%"),
 *            as the game's prompt is: the floor of a program that formats
 *            numbers with the C library
 *   -f FILE  answer each line with FILE, read afresh each time, as the game
 *            reads its room texts
 *   -t       sleep in poll() only until the next 4-second tick, as a
 *            program with a world clock must; otherwise read() sleeps
 *
 * "quit" or the end of input ends it. From a pipe there is no raw mode and
 * no echo. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static struct termios before;
static int raw;
static unsigned long ticks; /* counted, so the clock has something to do */

static void restore(void)
{
    if (raw)
        tcsetattr(0, TCSAFLUSH, &before);
}

static void on_signal(int sig)
{
    (void)sig;
    restore();
    _exit(1);
}

static void say(const char *s, size_t n)
{
    while (n > 0) {
        ssize_t w = write(1, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            _exit(1);
        s += w;
        n -= (size_t)w;
    }
}

static long long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Sleeps until a key can be read, waking at every tick on the way. */
static void wait_tick(void)
{
    static long long next;
    struct pollfd p = {0, POLLIN, 0};
    if (next == 0)
        next = now_ms() + 4000;
    for (;;) {
        long long t = now_ms();
        for (; t >= next; next += 4000)
            ticks++;
        int r = poll(&p, 1, (int)(next - t));
        if (r > 0 || (r < 0 && errno != EINTR))
            return;
    }
}

static void show(const char *path)
{
    static char buf[1 << 16];
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        say("(no file)\n", 10);
        return;
    }
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n > 0)
        say(buf, (size_t)n);
}

int main(int argc, char **argv)
{
    const char *file = NULL;
    int status = 0, tick = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-p") == 0)
            status = 1;
        else if (strcmp(argv[i], "-t") == 0)
            tick = 1;
        else if (strcmp(argv[i], "-f") == 0 && i + 1 < argc)
            file = argv[++i];
        else {
            fprintf(stderr, "usage: prompt [-p] [-f FILE] [-t]\n");
            return 2;
        }
    }
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    signal(SIGHUP, on_signal);
    if (tcgetattr(0, &before) == 0) {
        struct termios t = before;
        t.c_lflag &= ~(tcflag_t)(ICANON | ECHO | IEXTEN);
        t.c_iflag &= ~(tcflag_t)(ICRNL | IXON);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        raw = tcsetattr(0, TCSAFLUSH, &t) == 0;
    }

    char line[256];
    size_t len = 0;
    say("ready\n> ", 8);
    for (;;) {
        unsigned char c;
        if (tick)
            wait_tick();
        ssize_t r = read(0, &c, 1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        if (c == '\r' || c == '\n') {
            line[len] = '\0';
            say("\n", 1);
            if (strcmp(line, "quit") == 0)
                break;
            if (file)
                show(file);
            if (status) {
                char s[64];
                int n = snprintf(s, sizeof s, "<%dhp %.0f%%>\n", 27, 100.0 * (double)len / 255.0);
                if (n > 0)
                    say(s, (size_t)n);
            }
            say("> ", 2);
            len = 0;
        } else if (c == 127 || c == '\b') {
            if (len > 0) {
                len--;
                if (raw)
                    say("\b \b", 3);
            }
        } else if (c >= ' ' && len < sizeof line - 1) {
            line[len++] = (char)c;
            if (raw)
                say((const char *)&c, 1);
        }
    }
    restore();
    return 0;
}
