// The checker's implementation of the platform: no terminal, no keys, no
// clock worth the name, unless a script of keys and pauses is given; files
// come from the checked folder (check_run.cpp turns plat_exit into a return).
// The editor's machine is this one with its own source of files and, while
// it shows output, its own screen.
#include "tools/check_platform.h"
#include "platform/filestamp.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string folder = ".";
std::string output;
const checkplat_source *source;
const checkplat_screen *screen;

// The script of a played game: the step the game is at, how far into its
// keys or seconds, and the clock it moves.
struct script {
    bool on = false;
    std::vector<checkplat_step> steps;
    std::vector<size_t> starts;
    size_t at = 0;      // the current step
    size_t typed = 0;   // keys of it given, or seconds of it passed
    uint32_t now = 0;
    bool hasplayer = false;
    std::string player;  // player.dat, as read and as last saved
    FILE *saving = nullptr;
} sc;

bool pausing() { return sc.steps[sc.at].keys.empty(); }

// How many keys a step types, or seconds it lets pass.
size_t length(const checkplat_step &s) { return s.keys.empty() ? (size_t)s.wait : s.keys.size(); }

// Moves past a step that is done, and marks the one the game now looks at
// as begun. False when the script has run out.
bool look()
{
    while (sc.at < sc.steps.size()) {
        if (sc.typed < length(sc.steps[sc.at]))
            break;
        sc.at++;
        sc.typed = 0;
    }
    if (sc.at >= sc.steps.size())
        return false;
    if (sc.starts[sc.at] == std::string::npos)
        sc.starts[sc.at] = output.size();
    return true;
}

}  // namespace

void checkplat_script(const std::vector<checkplat_step> &steps, uint32_t start,
                      const std::string *player)
{
    sc = script();
    sc.on = true;
    sc.steps = steps;
    sc.starts.assign(steps.size(), std::string::npos);
    sc.now = start;
    sc.hasplayer = player != nullptr;
    if (player)
        sc.player = *player;
}

const std::vector<size_t> &checkplat_starts() { return sc.starts; }

void checkplat_dir(const std::string &dir) { folder = dir; }
std::string &checkplat_output() { return output; }
void checkplat_from(const checkplat_source *src) { source = src; }
void checkplat_show(const checkplat_screen *s) { screen = s; }

FILE *checkplat_open(const std::string &path)
{
    int fd = open_plain(path.c_str(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

void plat_write(const char *s, size_t n)
{
    if (screen)
        screen->write(s, n);
    else
        output.append(s, n);
}
void plat_write_err(const char *s, size_t n)
{
    if (screen)
        screen->write_err(s, n);
    else
        output.append(s, n);
}
void plat_note(const char *) {}
// Whatever else the tool printed through stdio goes out too.
void plat_flush()
{
    if (screen)
        screen->flush();
    else
        fflush(stdout);
}

// Read-only, as the game reads its data files: only a plain file opens. The
// open does not wait for a FIFO's writer, and a device is never read.
FILE *plat_fopen(const char *name, const char *mode)
{
    // The checker never writes.
    if (mode[0] != 'r') {
        errno = EROFS;
        return nullptr;
    }
    // A played game's character is the script's, never the folder's.
    if (sc.on && strcmp(name, "player.dat") == 0) {
        if (!sc.hasplayer) {
            errno = ENOENT;
            return nullptr;
        }
        return sc.player.empty() ? fopen("/dev/null", "rb")
                                 : fmemopen((void *)sc.player.data(), sc.player.size(), "rb");
    }
    FILE *f = source && source->open ? source->open(name) : checkplat_open(folder + "/" + name);
#if __has_include(<stdio_ext.h>)
    // One thread reads: the readers' character at a time needs no lock.
    if (f)
        __fsetlocking(f, FSETLOCKING_BYCALLER);
#endif
    return f;
}

bool plat_stamp(FILE *f, filestamp *s)
{
    if (source && source->stamp && source->stamp(f, s))
        return true;
    return stat_stamp(f, s);
}

// The checker never writes: the player file stays as it is. A played game
// saves its character in memory, where the next load finds it.
FILE *plat_create(const char *name)
{
    if (!sc.on || strcmp(name, "player.dat") != 0)
        return nullptr;
    sc.saving = tmpfile();
    return sc.saving;
}

int plat_commit(FILE *f, const char *)
{
    bool ok = sc.on && f == sc.saving && fflush(f) == 0;
    if (ok) {
        std::string text;
        char buf[4096];
        size_t n;
        rewind(f);
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        ok = !ferror(f);
        if (ok) {
            sc.player = text;
            sc.hasplayer = true;
        }
    }
    sc.saving = nullptr;
    fclose(f);
    return ok ? 0 : -1;
}

// Nobody types, unless a script does: without one, any question is answered
// by the end of input.
bool plat_kbhit(uint32_t wake)
{
    if (!sc.on || !look() || !pausing())
        return true;
    // A pause: the clock goes on to the second the caller wakes at, but
    // never past the pause.
    uint32_t left = (uint32_t)sc.steps[sc.at].wait - (uint32_t)sc.typed;
    uint32_t step = wake > sc.now ? wake - sc.now : 1;
    if (step > left)
        step = left;
    sc.now += step;
    sc.typed += step;
    return false;
}

int plat_getch()
{
    while (sc.on && look()) {
        const checkplat_step &s = sc.steps[sc.at];
        if (!pausing())
            return (unsigned char)s.keys[sc.typed++];
        // Waiting for a key lets the paused seconds go by.
        sc.now += (uint32_t)s.wait - (uint32_t)sc.typed;
        sc.typed = (size_t)s.wait;
    }
    return KEY_EOF;
}

bool plat_interactive() { return false; }
// A played game writes to the end, as to a pipe.
bool plat_hungup() { return !sc.on; }
// Looks without marking a step begun: the game has not asked for it yet.
bool plat_ended()
{
    if (!sc.on)
        return true;
    for (size_t i = sc.at; i < sc.steps.size(); i++)
        if (length(sc.steps[i]) > (i == sc.at ? sc.typed : 0))
            return false;
    return true;
}

uint32_t plat_time() { return sc.on ? sc.now : 0; }
// The clock nobody sets moves with the transcript's, so a wait counts in full.
uint32_t plat_uptime() { return sc.on ? sc.now : 0; }
// Captured output is the text alone: no escapes of the screen's.
void plat_cls()
{
    if (screen)
        screen->cls();
}
void plat_locate(int row, int col)
{
    if (screen)
        screen->locate(row, col);
}
void plat_move(int rows, int cols)
{
    if (screen)
        screen->move(rows, cols);
}
int plat_columns() { return screen ? screen->columns() : 0; }
bool plat_get_rc(int *row, int *col) { return screen && screen->get_rc(row, col); }
void plat_set_ansi(bool on)
{
    if (screen)
        screen->set_ansi(on);
}
// A played game is the game on a pipe: colour is off for want of escapes.
bool plat_no_color() { return screen ? screen->no_color() : !sc.on; }
bool plat_reader() { return false; }
bool plat_heard() { return false; }
void plat_sound(int) {}
void plat_delay(int) {}
void plat_nosound() {}
int plat_shell() { return -1; }

void plat_sysfacts(sysfacts *f)
{
    memset(f, 0, sizeof *f);
    f->dos_major = -1;
}
