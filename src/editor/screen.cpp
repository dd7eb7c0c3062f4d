// What the builder reads: the editor's own lines wrapped at words to the
// terminal's width, and a command's output taller than the screen shown
// through the pager, as git shows a long log.
#include "editor/editor.h"
#include "editor/term.h"
#include "editor/text.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::string held;   // a command's output at the terminal, shown when it ends
bool holding = false;

winsize window()
{
    winsize w = {};
    if (ioctl(1, TIOCGWINSZ, &w) != 0)
        w = {};
    return w;
}

void put(const std::string &s)
{
    if (holding) {
        held += s;
        return;
    }
    fputs(s.c_str(), stdout);
    fflush(stdout);
}

// One line wrapped at its blanks: its continuation rows indented two
// blanks more than it. The blanks within a row stay as they were, so a
// table's columns keep their places; a word longer than a row stays whole.
std::string wrapline(const std::string &line, int width)
{
    size_t lead = line.find_first_not_of(' ');
    if ((int)line.size() <= width || lead == std::string::npos || (int)lead + 2 > width / 2)
        return line;
    std::string out;
    std::string pad(lead, ' ');
    size_t at = lead;
    for (;;) {
        size_t room = (size_t)width - pad.size();
        if (line.size() - at <= room)
            return out + pad + line.substr(at);
        size_t cut = line.rfind(' ', at + room);
        if (cut == std::string::npos || cut <= at)
            cut = line.find(' ', at + room);
        if (cut == std::string::npos)
            return out + pad + line.substr(at);
        size_t end = cut;
        while (end > at && line[end - 1] == ' ')
            end--;
        out += pad + line.substr(at, end - at) + "\n";
        at = line.find_first_not_of(' ', cut);
        if (at == std::string::npos)
            return out.substr(0, out.size() - 1);
        pad = std::string(lead + 2, ' ');
    }
}

// The pager the builder chose, as git picks one: "" or "cat" is none.
std::string pager()
{
    const char *p = getenv("PAGER");
    return p ? p : "less -FRX";
}

// Shows s through the pager; false when no pager could be started.
bool page(const std::string &s, const std::string &cmd)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    fflush(stdout);
    term_lend(true);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        signal(SIGPIPE, SIG_DFL);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(fds[0]);
    // A pager left before the end closes the pipe: the rest is not wanted.
    void (*old)(int) = signal(SIGPIPE, SIG_IGN);
    for (size_t at = 0; pid > 0 && at < s.size();) {
        ssize_t n = write(fds[1], s.data() + at, s.size() - at);
        if (n <= 0)
            break;
        at += (size_t)n;
    }
    close(fds[1]);
    signal(SIGPIPE, old);
    int st = 0;
    while (pid > 0 && waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    term_lend(false);
    return pid > 0 && !(WIFEXITED(st) && WEXITSTATUS(st) == 127);
}
}  // namespace

int textwidth()
{
    winsize w = window();
    return w.ws_col > 0 ? w.ws_col : 80;
}

void emit(const std::string &s, bool wrap)
{
    if (!wrap) {
        put(s);
        return;
    }
    int width = textwidth();
    std::string out;
    size_t at = 0;
    while (at < s.size()) {
        size_t end = s.find('\n', at);
        std::string line = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        out += wrapline(line, width);
        if (end == std::string::npos)
            break;
        out += "\n";
        at = end + 1;
    }
    put(out);
}

void page_begin()
{
    holding = ed.keys;
    held.clear();
}

void page_release()
{
    holding = false;
    put(held);
    held.clear();
}

void page_end()
{
    if (!holding)
        return;
    holding = false;
    std::string s;
    s.swap(held);
    int rows = window().ws_row;
    int lines = 0;
    for (char c : s)
        lines += c == '\n';
    std::string cmd = pager();
    if (rows > 0 && lines >= rows && !cmd.empty() && cmd != "cat" && page(s, cmd))
        return;
    put(s);
}
