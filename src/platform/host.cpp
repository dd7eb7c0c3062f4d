// The command shell and the facts of the host, for the terminal platform.
#include "platform/platform.h"
#include "platform/compat.h"
#include "platform/tty.h"
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tty;

namespace tty {

pid_t shell_pid;

}  // namespace tty

int plat_shell()
{
    setup();
    pay();
    colour_reset();  // the game's white on black is not the shell's own
    plat_flush();
    if (hung || sig_quit)
        return -1;
    const char *sh = getenv("SHELL");
    if (!sh || !*sh || access(sh, X_OK) != 0)
        sh = "/bin/sh";
    setcooked(M_OFF);
    // As the C library's system() does, Ctrl-C and Ctrl-\ belong to the
    // shell meanwhile; Ctrl-Z stops the game with it, in normal mode.
    lentsigs saved;
    lendsignals(&saved);
    int status = -1;
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execl(sh, sh, (char *)nullptr);
        _exit(127);
    }
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            if (sig_quit) {
                // The game must end, and a kill may follow soon: the
                // character is saved now, while the shell keeps the
                // terminal (and Ctrl-C, Ctrl-\ and Ctrl-Z stay its); the
                // way out waits for the shell to end.
                shell_pid = pid;
                return -1;
            }
        }
    takesignals(&saved);
    sig_cont = 0;
    setraw();
    return status;
}

// Where the current directory lives: the mount point that holds it.
static void mountplace(char *out, size_t size)
{
    char cwd[PATH_MAX];
    snprintf(out, size, "/");
    if (getcwd(cwd, sizeof cwd))
        compat::mount_point(cwd, out, size);
    else if (errno == ENAMETOOLONG || errno == ERANGE)
        compat::mount_point(nullptr, out, size);
}

// Linux lists its input devices; elsewhere no pointer is known of.
static bool haspointer()
{
    bool found = false;
#if ORLESK_USE_PROC
    FILE *f = fopen("/proc/bus/input/devices", "r");
    if (!f)
        return false;
    char line[512];
    while (!found && fgets(line, sizeof line, f))
        if (strncmp(line, "H: Handlers=", 12) == 0 && strstr(line, "mouse"))
            found = true;
    fclose(f);
#endif
    return found;
}

void plat_sysfacts(sysfacts *f)
{
    memset(f, 0, sizeof *f);
    f->dos_major = -1;
    utsname u;
    if (uname(&u) == 0) {
        snprintf(f->osname, sizeof f->osname, "%.31s", u.sysname);
        // The release numbers only: 6.1.0-18-amd64 shows as 6.1.
        int a = 0, b = 0;
        if (sscanf(u.release, "%d.%d", &a, &b) == 2)
            snprintf(f->osrelease, sizeof f->osrelease, "%d.%d", a, b);
        else
            snprintf(f->osrelease, sizeof f->osrelease, "%.31s", u.release);
    }
    mountplace(f->place, sizeof f->place);
    f->mouse = haspointer();
    timespec ts;
    tty::calendar(ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    f->hour = tm.tm_hour;
    f->min = tm.tm_min;
    f->sec = tm.tm_sec;
    f->hund = (int)(ts.tv_nsec / 10000000);
    f->wday = tm.tm_wday;
    f->month = tm.tm_mon + 1;
    f->mday = tm.tm_mday;
}

