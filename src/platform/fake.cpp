// The fake machine: game_main runs in-process against a script of keys and
// seconds, and plat_exit jumps back out to fake_run.
#include "platform/fake.h"
#include "platform/platform.h"
#include "platform/filestamp.h"
#include "game/game.h"
#include "game/state.h"
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct event {
    int key;       // >= 0 a key, KEY_EOF for hang-up
    int wait;      // seconds to pass first
};
constexpr int EV_PAUSE = -100, EV_CALL = -101;
std::deque<event> script;
std::deque<std::function<void()>> calls;  // the steps of the EV_CALL events, in order
std::string output;
std::string notes;  // what went to standard error
std::vector<std::string> sounds;
std::string datadir;
uint32_t now;
uint32_t up;     // the clock nobody sets: moves on only as time passes
bool hung;
int sleeps;
bool ansi_known;
int cur_row, cur_col;
fake_options opts;
jmp_buf leave;
int status;
bool running;

std::string path(const char *name)
{
    return datadir + "/" + name;
}

// Drops the pauses that have run out; true when a key is next.
bool keynext()
{
    while (!script.empty()) {
        event &e = script.front();
        if (e.wait > 0)
            return false;
        if (e.key == EV_PAUSE) {
            script.pop_front();
            continue;
        }
        if (e.key == EV_CALL) {
            script.pop_front();
            std::function<void()> f = calls.front();
            calls.pop_front();
            f();
            continue;
        }
        return true;
    }
    return false;
}
}  // namespace

void fake_reset(uint32_t start, const std::string &dir)
{
    script.clear();
    calls.clear();
    output.clear();
    notes.clear();
    sounds.clear();
    datadir = dir;
    now = start;
    up = 1000;
    hung = false;
    sleeps = 0;
    ansi_known = true;
    cur_row = cur_col = 0;
    opts = fake_options();
}

void fake_type(const std::string &keys)
{
    for (unsigned char c : keys)
        script.push_back({c == '\n' ? 13 : c, 0});
}

void fake_key(int code)
{
    script.push_back({code, 0});
}

void fake_wait(int seconds)
{
    script.push_back({EV_PAUSE, seconds});
}

void fake_call(std::function<void()> f)
{
    calls.push_back(f);
    script.push_back({EV_CALL, 0});
}

void fake_hangup()
{
    script.push_back({KEY_EOF, 0});
}

uint32_t fake_now() { return now; }
int fake_sleeps() { return sleeps; }
void fake_set_now(uint32_t t)
{
    if ((int32_t)(t - now) > 0)
        up += t - now;
    now = t;
}

void fake_step_clock(int64_t seconds) { now += (uint32_t)seconds; }
std::string &fake_output() { return output; }
std::string &fake_notes() { return notes; }
std::vector<std::string> &fake_sounds() { return sounds; }
fake_options &fake_opts() { return opts; }

int fake_run()
{
    running = true;
    if (setjmp(leave) == 0) {
        char arg0[] = "orlesk";
        char *argv[] = {arg0, nullptr};
        game_main(1, argv);
    }
    running = false;
    return status;
}

int fake_run_one(void (*fn)())
{
    status = -1;
    running = true;
    if (setjmp(leave) == 0)
        fn();
    running = false;
    return status;
}

void plat_write(const char *s, size_t n)
{
    if (!hung)
        output.append(s, n);
}

void plat_write_err(const char *s, size_t n)
{
    plat_write(s, n);
}

void plat_note(const char *s)
{
    notes += s;
}

void plat_flush() {}

bool plat_kbhit(uint32_t wake)
{
    // A hang-up, or a script that has run out (the end of input), is a key of its own.
    if (hung || keynext() || script.empty())
        return true;
    // A pause: the clock goes on to the second the caller wakes at, as a real
    // terminal would let it sleep, but never past the pause.
    uint32_t step = wake > now ? wake - now : 1;
    uint32_t left = (uint32_t)script.front().wait;
    if (step > left)
        step = left;
    script.front().wait -= (int)step;
    now += step;
    up += step;
    sleeps++;
    return false;
}

int plat_getch()
{
    if (hung)
        return KEY_EOF;
    for (;;) {
        if (keynext()) {
            event e = script.front();
            script.pop_front();
            if (e.key == KEY_EOF)
                hung = true;
            return e.key;
        }
        if (script.empty())
            return KEY_EOF;
        // A wait for a key lets the paused seconds go by.
        now += (uint32_t)script.front().wait;
        up += (uint32_t)script.front().wait;
        script.front().wait = 0;
    }
}

bool plat_interactive() { return opts.interactive; }

uint32_t plat_time() { return now; }

uint32_t plat_uptime() { return up; }

void plat_cls()
{
    if (ansi_known)
        output.append("<CLS>");
    cur_row = cur_col = 0;
}

void plat_locate(int row, int col)
{
    if (ansi_known)
        output.append("<AT " + std::to_string(row) + "," + std::to_string(col) + ">");
    cur_row = row;
    cur_col = col;
}

void plat_move(int rows, int cols)
{
    if (!ansi_known)
        return;
    if (rows != 0)
        output.append("\x1b[" + std::to_string(rows < 0 ? -rows : rows) + (rows < 0 ? "A" : "B"));
    if (cols != 0)
        output.append("\x1b[" + std::to_string(cols < 0 ? -cols : cols) + (cols < 0 ? "D" : "C"));
}

int plat_columns() { return opts.columns; }

bool plat_get_rc(int *row, int *col)
{
    if (!opts.ansi)
        return false;
    // The cursor-home sequence written by the detection lands here.
    if (output.size() >= 6 && output.compare(output.size() - 6, 6, "\x1b[0;0H") == 0) {
        output.resize(output.size() - 6);
        cur_row = cur_col = 0;
    }
    *row = cur_row;
    *col = cur_col;
    return true;
}

void plat_set_ansi(bool on) { ansi_known = on; }
bool plat_no_color() { return opts.no_color; }
bool plat_reader() { return opts.reader; }
bool plat_heard() { return opts.speaker; }

void plat_sound(int hz) { sounds.push_back("tone " + std::to_string(hz)); }
void plat_delay(int ms) { sounds.push_back("delay " + std::to_string(ms)); }
void plat_nosound() { sounds.push_back("off"); }

bool plat_stamp(FILE *f, filestamp *s)
{
    if (!stat_stamp(f, s))
        return false;
    // Times in whole seconds, as the coarsest file systems keep them: two
    // changes within one second look alike.
    s->mtime_ns -= s->mtime_ns % 1000000000;
    s->ctime_ns -= s->ctime_ns % 1000000000;
    s->settled = s->settled || opts.settled_files;
    return true;
}

FILE *plat_fopen(const char *name, const char *mode)
{
    std::string p = path(name);
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    return fopen(p.c_str(), mode);
}

FILE *plat_create(const char *name)
{
    if (opts.fail_save)
        return nullptr;
    return fopen((path(name) + ".new").c_str(), "w");
}

int plat_commit(FILE *f, const char *name)
{
    if (fclose(f) != 0)
        return -1;
    return rename((path(name) + ".new").c_str(), path(name).c_str());
}


int plat_shell()
{
    output.append("<SHELL>");
    return 0;
}

void plat_sysfacts(sysfacts *f)
{
    memset(f, 0, sizeof *f);
    f->dos_major = opts.dos_major;
    f->dos_minor = opts.dos_minor;
    snprintf(f->osname, sizeof f->osname, "%s", opts.osname.c_str());
    snprintf(f->osrelease, sizeof f->osrelease, "%s", opts.osrelease.c_str());
    f->drive = opts.dos_major >= 0 ? (char)('A' + opts.dos_drive) : 0;
    snprintf(f->place, sizeof f->place, "%s", opts.place.c_str());
    f->mouse = opts.mouse;
    f->hour = opts.hour;
    f->min = opts.min;
    f->sec = opts.sec;
    f->hund = opts.hund;
    f->wday = opts.wday;
    f->month = opts.month;
    f->mday = opts.mday;
}

void plat_exit(int s)
{
    status = s;
    longjmp(leave, 1);
}

bool plat_hungup() { return hung; }
bool plat_ended() { return hung || (!keynext() && script.empty()); }
