// The map as a file: the checker's DOT graph, drawn by Graphviz when asked
// for a picture.
#include "editor/outside.h"
#include "editor/editor.h"
#include "editor/text.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string ext(const std::string &path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return lower(path.substr(dot + 1));
}

// Writes s to fd and closes it; false when any of it failed.
bool putall(int fd, const std::string &s, bool sync)
{
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return false;
    }
    bool ok = fwrite(s.data(), 1, s.size(), f) == s.size() && fflush(f) == 0;
    ok = (!sync || fsync(fd) == 0) && ok;
    return fclose(f) == 0 && ok;
}

// Graphviz's dot, given the graph on its input, writes the picture to out.
std::string rundot(const std::string &fmt, const std::string &graph, const std::string &out)
{
    int in[2];
    if (pipe(in) != 0)
        return std::string("cannot start dot: ") + strerror(errno);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    std::string t = "-T" + fmt, o = "-o" + out;
    char *argv[] = {(char *)"dot", t.data(), o.data(), nullptr};
    pid_t pid;
    int e = posix_spawnp(&pid, "dot", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    if (e != 0) {
        close(in[1]);
        if (e == ENOENT)
            return "Graphviz's dot is not installed, so no ." + fmt +
                   " can be drawn: install graphviz, or write the map as .dot";
        return std::string("cannot start dot: ") + strerror(e);
    }
    // dot may stop reading early on a fault: its status says so, not a signal.
    void (*old)(int) = signal(SIGPIPE, SIG_IGN);
    bool sent = putall(in[1], graph, false);
    signal(SIGPIPE, old);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(st) && WEXITSTATUS(st) == 127)
        return "Graphviz's dot is not installed, so no ." + fmt +
               " can be drawn: install graphviz, or write the map as .dot";
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0 || !sent)
        return "dot could not draw the map (its messages are above)";
    return "";
}

}  // namespace

std::string write_mapfile(const worldview &w, int here, const std::string &path)
{
    std::string e = ext(path);
    if (e != "dot" && e != "gv" && e != "svg" && e != "png")
        return "the map is written as FILE.dot, FILE.svg or FILE.png, not \"" + path + "\"";
    if (!w.rooms)
        return "room.dat cannot be read, so there is no map";
    std::ostringstream g;
    write_map(w, g, here);
    // mkstemp makes the file for its owner alone; a map is for sharing.
    mode_t mask = umask(0);
    umask(mask);
    int mode = (int)(0666 & ~mask);
    if (e == "dot" || e == "gv")
        return safe_write(path, g.str(), mode);
    std::string tmp;
    int fd = make_scratch(path, tmp);
    if (fd < 0)
        return "cannot write beside " + path + ": " + strerror(errno);
    fchmod(fd, (mode_t)mode);
    ed_close(fd);
    std::string why = rundot(e, g.str(), tmp);
    if (why.empty() && ed_rename(tmp.c_str(), path.c_str()) != 0)
        why = "cannot write " + path + ": " + strerror(errno);
    if (!why.empty())
        ed_unlink(tmp.c_str());
    return why;
}
