// The link walk of the terminal platform: a name's links followed one by
// one, each under the kernel's rule for shared folders, so that the opens of
// files.cpp never let the kernel follow one.
#include "platform/tty.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// The sticky bit is an XSI name, not in strict POSIX; its value is the same
// on every Unix.
#ifndef S_ISVTX
#define S_ISVTX 01000
#endif

namespace {

// The kernel's rule for links in shared folders, applied whatever the
// machine's setting: in a sticky folder that everyone may write, a link is
// followed only when it is the player's own or the folder owner's. Else a
// neighbour could aim it at any file of the player's.
bool may_follow(const char *folder, const struct stat &link)
{
    struct stat d;
    if (stat(folder, &d) != 0)
        return false;
    if ((d.st_mode & S_ISVTX) == 0 || (d.st_mode & S_IWOTH) == 0)
        return true;
    if (link.st_uid == geteuid() || link.st_uid == d.st_uid)
        return true;
    errno = EACCES;
    return false;
}

// The parent of out, a path that holds no link: a plain cut, or one more
// ".." where out is relative and has no part left to cut.
bool parent(char *out)
{
    size_t ol = strlen(out);
    const char *last = strrchr(out, '/');
    const char *lastpart = last ? last + 1 : out;
    if (strcmp(out, "/") == 0)
        return true;
    if (ol == 0 || strcmp(lastpart, "..") == 0) {
        if (ol + 4 >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return false;
        }
        strcat(out, ol ? "/.." : "..");
    } else if (last) {
        out[last == out ? 1 : last - out] = '\0';
    } else {
        out[0] = '\0';
    }
    return true;
}

// The text of the link at linkpath takes the place of its name in what is
// left of the path (*r, within rest); an absolute one starts out again at /.
bool splice(const char *linkpath, char *rest, const char **r, char *out)
{
    char link[PATH_MAX], next[PATH_MAX];
    ssize_t k = readlink(linkpath, link, sizeof link - 1);
    if (k < 0)
        return false;
    link[k] = '\0';
    if (k == 0) {
        errno = ENOENT;
        return false;
    }
    if (snprintf(next, sizeof next, "%s%s", link, *r) >= (int)sizeof next) {
        errno = ENAMETOOLONG;
        return false;
    }
    strcpy(rest, next);
    *r = rest;
    if (link[0] == '/')
        strcpy(out, "/");
    return true;
}

}  // namespace

// One part of the path at a time; a link's text takes the place of its name.
bool tty::walk(const char *name, char *out)
{
    char rest[PATH_MAX], next[PATH_MAX];
    if (snprintf(rest, sizeof rest, "%s", name) >= (int)sizeof rest) {
        errno = ENAMETOOLONG;
        return false;
    }
    strcpy(out, rest[0] == '/' ? "/" : "");
    const char *r = rest;
    for (int hops = 0;;) {
        while (*r == '/')
            r++;
        if (!*r)
            break;
        // Plain loops: strcspn and strspn sit in a corner of the C library
        // nothing else of the game's uses, and would bring in 44 kB of it.
        size_t n = 0;
        while (r[n] && r[n] != '/')
            n++;
        size_t ol = strlen(out);
        if (n == 1 && r[0] == '.') {
            r += n;
            continue;
        }
        if (n == 2 && r[0] == '.' && r[1] == '.') {
            if (!parent(out))
                return false;
            r += n;
            continue;
        }
        const char *sep = ol == 0 || out[ol - 1] == '/' ? "" : "/";
        if (snprintf(next, sizeof next, "%s%s%.*s", out, sep, (int)n, r) >= (int)sizeof next) {
            errno = ENAMETOOLONG;
            return false;
        }
        r += n;
        const char *after = r;
        while (*after == '/')
            after++;
        bool last = *after == '\0';
        struct stat st;
        if (lstat(next, &st) != 0) {
            if (errno == ENOENT && last) {
                strcpy(out, next);
                break;
            }
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            strcpy(out, next);
            continue;
        }
        if (++hops > 40) {
            errno = ELOOP;
            return false;
        }
        if (!may_follow(ol ? out : ".", st))
            return false;
        if (!splice(next, rest, &r, out))
            return false;
    }
    if (!out[0])
        strcpy(out, ".");
    return true;
}
