// The editor's core: the command table, how an edit is made, undone and
// journalled, and how the builder is talked to.
#include "editor/editor.h"
#include "editor/term.h"
#include "world/world.h"
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The one session that commands, journal and replay share. ed.hist[ed.cur] describes the step that
// led to ed.now, and ed.m must be the reading of ed.now, so the three are replaced together in
// apply_edit and setstate.
session ed;

// A reference to the live world, not a snapshot: a handler copies it before changing anything, and
// such a copy shares the files it leaves alone.
const texts &ed_world() { return ed.now; }

// x[i, xe) turned into y[j, ye) as deltas in order, each `at` where it
// begins in y: a delroom renumbers every later separator, and one delta
// from the room to the file's end would keep the rest of the file as
// history. After each difference the next bytes of y are looked for a
// little way on in x; past a few thousand differences, or when they are not
// found, the rest is one delta.
static void hunks(int f, const std::string &x, size_t i, size_t xe, const std::string &y, size_t j,
                  size_t ye, std::vector<delta> &out)
{
    constexpr size_t W = 64, REACH = 1 << 20;
    for (int n = 0;; n++) {
        while (i < xe && j < ye && x[i] == y[j])
            i++, j++;
        if (i == xe || j == ye)
            break;
        size_t k = std::string::npos, d = 1;
        for (; n < 4096 && j + d + W <= ye && d <= REACH; d *= 2) {
            size_t end = std::min(xe, i + REACH + W);
            const void *hit = memmem(x.data() + i, end - i, y.data() + j + d, W);
            if (hit) {
                k = (size_t)((const char *)hit - x.data());
                break;
            }
        }
        if (k == std::string::npos)
            break;
        out.push_back({f, j, x.substr(i, k - i), y.substr(j, d)});
        i = k;
        j += d;
    }
    if (i < xe || j < ye)
        out.push_back({f, j, x.substr(i, xe - i), y.substr(j, ye - j)});
}

// The changes from a to b, the deltas of each file that differs: where the
// two texts part after what they share at their start and end.
static std::vector<delta> deltas(const texts &a, const texts &b)
{
    std::vector<delta> out;
    for (int f = 0; f < NFILES; f++) {
        if (a.f[f] == b.f[f])
            continue;
        static const std::string none;
        const std::string &x = a.f[f] ? *a.f[f] : none, &y = b.f[f] ? *b.f[f] : none;
        size_t p = 0, q = 0;
        shared_ends(x, y, p, q);
        size_t first = out.size();
        if (!a.f[f] || !b.f[f])
            out.push_back({f, p, x.substr(p, x.size() - p - q), y.substr(p, y.size() - p - q)});
        else
            hunks(f, x, p, x.size() - q, y, p, y.size() - q, out);
        if (out.size() == first)
            out.push_back({f, p, "", ""});
        out[first].wasnone = !a.f[f];
        out[first].nownone = !b.f[f];
    }
    return out;
}

// The world with the deltas applied forward, or taken back. A file's
// deltas come in order, each `at` where it begins in the later text.
static texts applied(const texts &t, const std::vector<delta> &ds, bool back)
{
    texts out = t;
    for (size_t a = 0, b; a < ds.size(); a = b) {
        for (b = a; b < ds.size() && ds[b].f == ds[a].f;)
            b++;
        const delta &head = ds[a];
        if (back ? head.wasnone : head.nownone) {
            out.f[head.f] = nullptr;
            continue;
        }
        static const std::string none;
        const std::string &src = out.f[head.f] ? *out.f[head.f] : none;
        std::string s;
        size_t from = 0;
        long grown = 0;  // what the deltas before have added to the later text
        for (size_t k = a; k < b; k++) {
            const delta &d = ds[k];
            const std::string &gone = back ? d.now : d.was, &put = back ? d.was : d.now;
            size_t at = back ? d.at : (size_t)((long)d.at - grown);
            s.append(src, from, at - from);
            s += put;
            from = at + gone.size();
            grown += (long)d.now.size() - (long)d.was.size();
        }
        s.append(src, from, std::string::npos);
        out.f[head.f] = maketext(std::move(s));
    }
    return out;
}

// ---- talking ----

// Formatted whole, however long: a help text or a listing is never cut.
static std::string vformat(const char *fmt, va_list ap)
{
    va_list again;
    // The first vsnprintf uses up ap, so a second pass needs its own copy of the arguments.
    va_copy(again, ap);
    char buf[1024];
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    std::string s = buf;
    // The buffer holds 1023 characters and the terminator, so a result of 1024 is the first that
    // was cut. It is formatted again into n + 1 bytes, and the resize then drops the terminator.
    if (n >= (int)sizeof buf) {
        s.assign((size_t)n + 1, '\0');
        vsnprintf(s.data(), s.size(), fmt, again);
        s.resize((size_t)n);
    }
    va_end(again);
    return s;
}

void say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    emit(s, true);
}

void verbatim(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    emit(s, false);
}

bool fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    // A failure during a replay is printed like an interactive one and leaves ed.failed alone,
    // even in a script; run_feed counts it from the false that run_line returns.
    if (ed.script && !ed.replaying) {
        // Puts the earlier output out before the error, so the two keep their order where both
        // streams go to one place. The line reported is cmdline, because a command that reads text
        // lines has moved lineno on.
        fflush(stdout);
        fprintf(stderr, "orlesk-build: line %d: %s\n", ed.cmdline, s.c_str());
        ed.failed = true;
    } else {
        say("%s\n", s.c_str());
    }
    // The constant false lets a handler report and leave in one statement, return fail(...).
    return false;
}

// The replayed journal feeds its lines here instead of the input.
static std::vector<std::string> *feed;
// The index of the next line to hand out. It is shared by run_feed's loop and by commands that
// read text lines, so each line is consumed once.
static size_t feedat;

bool readline(const std::string &prompt, std::string &out, bool command)
{
    if (feed) {
        if (feedat >= feed->size())
            return false;
        out = (*feed)[feedat++];
        return true;
    }
    if (ed.keys)
        return keys_line(prompt, out, command);
    if (!ed.script)
        say("%s", prompt.c_str());
    out.clear();
    int c;
    bool any = false;
    while ((c = getchar()) != EOF) {
        any = true;
        if (c == '\n')
            break;
        out += (char)c;
    }
    // A read that failed is no end of input: the run did not end as meant.
    if (c == EOF && ferror(stdin)) {
        fprintf(stderr, "orlesk-build: cannot read the commands: %s; the edits made so far stay in %s/journal\n",
                strerror(errno), tooldir(ed.dir).c_str());
        exit(1);
    }
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    if (any)
        ed.lineno++;
    return any;
}

bool ask(const std::string &question, bool unasked)
{
    // Neither a script nor a replay can answer, and reading here would swallow its next command.
    if (ed.script || feed)
        return unasked;
    for (;;) {
        std::string a;
        if (!readline(question + " [y/n] ", a))
            return false;
        if (a == "y" || a == "yes" || a == "Y")
            return true;
        if (a == "n" || a == "no" || a == "N")
            return false;
        say("Please answer y or n.\n");
    }
}

bool readlines(std::vector<std::string> &out, const std::function<std::string(const std::string &)> &check)
{
    out.clear();
    std::string l;
    while (readline("| ", l)) {
        if (l == ".")
            return true;
        std::string line = l.size() > 0 && l[0] == '.' ? l.substr(1) : l;
        // A person types a refused line again at once; a script's whole
        // text is refused by the caller's check, as nobody can mend it.
        std::string why = check && !ed.script && !feed ? check(line) : "";
        if (!why.empty()) {
            say("Line %zu %s; type it again (the lines before it are kept).\n", out.size() + 1, why.c_str());
            continue;
        }
        out.push_back(line);
    }
    return false;
}

// ---- $EDITOR ----

static const char *editor_command()
{
    const char *v = getenv("VISUAL");
    if (v && *v)
        return v;
    v = getenv("EDITOR");
    return v && *v ? v : nullptr;
}

// A script or a replay has its text in the lines that follow, so no editor is offered there even
// when one is set.
bool has_editor() { return !ed.script && !feed && editor_command(); }

// A scratch file in the editor's folder holding text: its name, or "" with
// the failure said.
static std::string scratchfile(const std::string &text)
{
    std::string path = maketooldir(ed.dir) + "/edit-XXXXXX.txt";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        fail("Cannot make a scratch file for the editor in %s: %s", tooldir(ed.dir).c_str(), strerror(errno));
        return "";
    }
    bool wrote = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    wrote = fsync(fd) == 0 && wrote;
    if (close(fd) != 0 || !wrote) {
        unlink(name.data());
        fail("Cannot write the scratch file %s", name.data());
        return "";
    }
    return name.data();
}

// The builder's editor on the file, as git runs it (the variable may hold
// options), the terminal lent to it; true when it ended well.
static bool run_editor(const std::string &name)
{
    page_release();
    fflush(stdout);
    term_lend(true);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        std::string run = std::string(editor_command()) + " \"$@\"";
        execl("/bin/sh", "sh", "-c", run.c_str(), editor_command(), name.c_str(), (char *)nullptr);
        _exit(127);
    }
    int st = 0;
    while (pid > 0 && waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    term_lend(false);
    return pid > 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// After a refused text: back to the editor once the message is read? A
// text left as it was asks first, so a builder who gives up is not held in
// a loop.
static bool mend_again(bool unchanged)
{
    std::string a;
    return unchanged ? ask("The text is as it was. Edit it again?", false)
                     : readline("Press Enter to mend it in the editor, or type q to give up: ", a) && a != "q";
}

bool edit_text(std::string &text, const std::function<std::string(const std::string &)> &check, bool &ok,
               const std::string &retake)
{
    ok = false;
    std::string name = scratchfile(text);
    if (name.empty())
        return false;
    // How the builder takes a text left behind back.
    std::string back = retake.empty() ? "" : "; " + retake + " " + name + " takes it back";
    std::string last;  // the text as the editor last left it
    for (;;) {
        if (!run_editor(name)) {
            say("The editor failed; your text stays in %s%s.\n", name.c_str(), back.c_str());
            return false;
        }
        bool rd = false;
        std::string got = read_file(name, rd);
        if (!rd) {
            if (access(name.c_str(), F_OK) != 0)
                say("The editor left no file %s behind: nothing stored.\n", name.c_str());
            else
                say("Cannot read %s back; your text stays there%s.\n", name.c_str(), back.c_str());
            return false;
        }
        std::string why = check(got);
        if (why.empty()) {
            text = got;
            unlink(name.c_str());
            ok = true;
            return true;
        }
        say("%s\n", why.c_str());
        if (!mend_again(got == last)) {
            say("Nothing stored; your text stays in %s%s.\n", name.c_str(), back.c_str());
            return false;
        }
        last = got;
    }
}

// ---- edits ----

// The checker's news of the last edit, shown after the command's own answer.
static std::vector<std::string> news;

// New reports of the checker: those the world before did not have. Line
// numbers shift with the text, so they are compared without them.
static void shownew(const meaning &before, const meaning &after)
{
    std::map<std::string, int> had;
    for (const diagnostic &d : before.w.diags)
        had[d.file + "\x01" + std::to_string(d.severity) + d.msg]++;
    for (const diagnostic &d : after.w.diags) {
        auto it = had.find(d.file + "\x01" + std::to_string(d.severity) + d.msg);
        if (it != had.end() && it->second > 0) {
            it->second--;
            continue;
        }
        news.push_back(advised(d));
    }
}

// ---- the history: the one place that makes, moves and saves it ----

void history_open(const texts &t)
{
    ed.disk = t;
    ed.now = t;
    ed.hist = {{{}, "open"}};
    ed.cur = ed.savedat = 0;
    ed.m = readworld(t);
}

static void history_made(const texts &next, meaning after, const std::string &line)
{
    ed.hist.resize(ed.cur + 1);
    if (ed.savedat > ed.cur)
        ed.savedat = -1;  // the saved state can no longer be reached by redo
    state s{deltas(ed.now, next), line, ed.cmdroom, -1};
    s.made[0] = ed.hist[ed.cur].made[0];
    s.made[1] = ed.hist[ed.cur].made[1];
    ed.hist.push_back(std::move(s));
    ed.now = next;
    meaning before = std::move(ed.m);
    ed.cur++;
    ed.m = std::move(after);
    shownew(before, ed.m);
}

// The state `step` away (-1 undo, +1 redo): its texts; false when there is none.
static bool history_peek(int step, texts &to)
{
    int at = ed.cur + step;
    if (at < 0 || at >= (int)ed.hist.size())
        return false;
    to = step < 0 ? applied(ed.now, ed.hist[ed.cur].d, true) : applied(ed.now, ed.hist[at].d, false);
    return true;
}

static void history_move(int step, const texts &to)
{
    meaning before = std::move(ed.m);
    ed.now = to;
    ed.cur += step;
    ed.m = readworld(ed_world(), &before);
    shownew(before, ed.m);
}

void history_saved()
{
    ed.disk = ed_world();
    ed.savedat = ed.cur;
}

void history_room(int room)
{
    if (ed.cur > 0 && ed.hist[ed.cur].after < 0)
        ed.hist[ed.cur].after = room;
}

int history_last(bool npcs)
{
    return ed.hist[ed.cur].made[npcs];
}

void history_thing(bool npcs, int i, bool made)
{
    int &last = ed.hist[ed.cur].made[npcs];
    if (made)
        last = i;
    else if (last == i)
        last = -1;
    else if (last > i)
        last--;
}

bool apply_edit(const texts &next, const std::string &line,
                const std::function<std::string(const meaning &, const meaning &)> &verify)
{
    bool same = true;
    for (int f = 0; f < NFILES; f++)
        same &= same_text(next.f[f], ed.now.f[f]) && !next.f[f] == !ed.now.f[f];
    if (same) {
        say("That is so already: nothing changed.\n");
        return false;
    }
    disk_shown();
    meaning after = readworld(next, &ed.m);
    std::string why = after.fatal ? "the game could not load the world it makes" : verify(ed.m, after);
    if (!why.empty()) {
        edplat_texts(ed_world());
        return fail("Not done: %s.", why.c_str());
    }
    if (!journal_add("@" + std::to_string(ed.cmdroom) + " " + line)) {
        edplat_texts(ed_world());
        return fail("Not done: the journal in %s cannot be written, so the edit could be lost.",
                    tooldir(ed.dir).c_str());
    }
    history_made(next, std::move(after), line);
    return true;
}

// ---- the core's commands ----

static std::string firstline(const std::string &s)
{
    // An edit's replay form may hold further text lines after the command; lists show the command
    // alone.
    return s.substr(0, s.find('\n'));
}

// A text in one journal line: backslashes, line ends and other control
// characters as escapes.
static std::string escaped(const std::string &s)
{
    std::string o;
    for (unsigned char c : s) {
        if (c == '\\')
            o += "\\\\";
        else if (c == '\n')
            o += "\\n";
        else if (c == '\r')
            o += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            char b[8];
            snprintf(b, sizeof b, "\\x%02x", c);
            o += b;
        } else
            o += (char)c;
    }
    return o;
}

static bool unescaped(const std::string &s, std::string &o)
{
    o.clear();
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            o += s[i];
            continue;
        }
        if (++i >= s.size())
            return false;
        if (s[i] == 'n')
            o += '\n';
        else if (s[i] == 'r')
            o += '\r';
        else if (s[i] == '\\')
            o += '\\';
        else if (s[i] == 'x' && i + 2 < s.size() && isxdigit((unsigned char)s[i + 1]) &&
                 isxdigit((unsigned char)s[i + 2])) {
            o += (char)strtol(s.substr(i + 1, 2).c_str(), nullptr, 16);
            i += 2;
        } else
            return false;
    }
    return true;
}

// An undo or redo as the journal keeps it: what it did to the files, so
// that a replay onto any world that held them makes it again, whatever
// became of the history: "undo = ROOM WHAT", then per changed file
// "FILE AT [new|gone]", "-WAS", "+NOW", and a closing ".".
static std::string effectline(const char *word, const texts &from, const texts &to, int room,
                              const std::string &what)
{
    std::string line = std::string(word) + " = " + std::to_string(room) + " " + what;
    for (const delta &d : deltas(from, to))
        line += "\n" + std::string(filenames[d.f]) + " " + std::to_string(d.at) +
                (d.wasnone ? " new" : d.nownone ? " gone" : "") + "\n-" + escaped(d.was) + "\n+" + escaped(d.now);
    return line + "\n.";
}

// A journalled effect replayed: the patch read and applied where its old
// bytes stand, else refused.
static bool replay_effect(const char *word, const std::string &args)
{
    std::istringstream head(args.substr(1));
    int room = 0;
    head >> room;
    std::string what;
    std::getline(head, what);
    what = trim(what);
    texts next = ed_world();
    std::string l;
    bool fits = true;
    while (readline("", l) && l != ".") {
        std::istringstream fl(l);
        std::string name, flag, was, now, a, b;
        size_t at = 0;
        fl >> name >> at >> flag;
        int f = (int)(std::find_if(filenames, filenames + NFILES, [&](const char *n) { return name == n; }) -
                      filenames);
        if (!readline("", a) || !readline("", b) || a.empty() || b.empty() || a[0] != '-' || b[0] != '+' ||
            f == NFILES || !unescaped(a.substr(1), was) || !unescaped(b.substr(1), now)) {
            fits = false;
            break;
        }
        std::string t = next.f[f] ? *next.f[f] : "";
        if (flag == "new" ? (bool)next.f[f] : !next.f[f] || at > t.size() || t.compare(at, was.size(), was) != 0) {
            fits = false;
            continue;
        }
        if (flag == "gone") {
            next.f[f] = nullptr;
            continue;
        }
        t.replace(at, was.size(), now);
        next.f[f] = maketext(std::move(t));
    }
    if (!fits)
        return fail("Not done: the journal's %s of %s does not fit the world as it stands.", word, what.c_str());
    std::string line = effectline(word, ed_world(), next, room, what);
    if (!apply_edit(next, line, [](const meaning &, const meaning &) { return std::string(); }))
        return false;
    if (room >= 1 && room <= ed.m.w.nrooms) {
        ed.before = ed.here;
        ed.here = room;
    }
    return true;
}

// Undo (-1) or redo (+1): journalled as its effect, then made; the builder
// is taken to the room the edit was made in (undo) or left in (redo).
static bool step(int dir, const std::string &args)
{
    const char *word = dir < 0 ? "undo" : "redo";
    if (!args.empty() && args[0] == '=' && ed.replaying)
        return replay_effect(word, args);
    texts to;
    if (!history_peek(dir, to))
        return fail(dir < 0 ? "Nothing to undo." : "Nothing to redo.");
    const state &s = ed.hist[dir < 0 ? ed.cur : ed.cur + 1];
    std::string what = firstline(s.line);
    int room = dir < 0 ? s.room : s.after > 0 ? s.after : s.room;
    if (!journal_add("@" + std::to_string(ed.cmdroom) + " " + effectline(word, ed_world(), to, room, what)))
        return fail("Not done: the journal in %s cannot be written, so the %s could be lost.",
                    tooldir(ed.dir).c_str(), word);
    say("%s: %s\n", dir < 0 ? "Undone" : "Redone", what.c_str());
    history_move(dir, to);
    ed.before = ed.here;
    ed.here = room >= 1 && room <= ed.m.w.nrooms ? room : 1;
    if (ed.before > ed.m.w.nrooms)
        ed.before = ed.here;
    if (!ed.script && !ed.replaying)
        showroom(ed.here);
    return true;
}

static bool c_undo(const std::string &args) { return step(-1, args); }
static bool c_redo(const std::string &args) { return step(+1, args); }

static bool c_changes(const std::string &)
{
    if (!unsaved()) {
        say("No unsaved edits.\n");
        return true;
    }
    // The save lies ahead of the current state. With savedat 5 and cur 3, entries 5 and 4 are
    // listed, in the order they were undone.
    if (ed.savedat >= 0 && ed.savedat > ed.cur) {
        say("Undone since the save:\n");
        for (int i = ed.savedat; i > ed.cur; i--)
            say("  %s\n", firstline(ed.hist[i].line).c_str());
        return true;
    }
    // Entry i made state i, so the list starts one past the saved state: savedat 2 and cur 4 give
    // entries 3 and 4. With savedat at -1 it starts from the world as loaded.
    int from = ed.savedat < 0 ? 0 : ed.savedat;
    say("Unsaved edits:\n");
    for (int i = from + 1; i <= ed.cur; i++)
        say("  %s\n", firstline(ed.hist[i].line).c_str());
    return true;
}

static void fileschanged(std::vector<int> &out)
{
    for (int f = 0; f < NFILES; f++)
        if (!same_text(ed.disk.f[f], ed_world().f[f]))
            out.push_back(f);
}

static bool c_status(const std::string &)
{
    std::vector<int> ch;
    fileschanged(ch);
    say("World %s: %s.\n", ed.dir.c_str(), plural(ed.m.w.nrooms, "room", "rooms").c_str());
    if (ch.empty()) {
        say("Everything is saved.\n");
        return true;
    }
    std::string names;
    for (int f : ch)
        names += std::string(names.empty() ? "" : ", ") + filenames[f];
    say("Unsaved: %s.\n", names.c_str());
    return c_changes("");
}

// One line of a diff: ' ' kept, '-' removed, '+' added.
using diffop = std::pair<char, std::string>;

// The lines of a and b between what the two texts share at their start and
// end, with two shared lines on each side kept in as the hunks' context;
// `pre`: the shared lines before them.
static void diffmiddle(const std::string &a, const std::string &b, int &pre, std::vector<std::string> &x,
                       std::vector<std::string> &y)
{
    std::vector<size_t> la = linestarts(a), lb = linestarts(b);
    int na = nlines(la), nb = nlines(lb);
    pre = 0;
    while (pre < na && pre < nb && line_at(a, la, pre + 1) == line_at(b, lb, pre + 1))
        pre++;
    int suf = 0;
    while (suf < na - pre && suf < nb - pre && line_at(a, la, na - suf) == line_at(b, lb, nb - suf))
        suf++;
    pre = std::max(0, pre - 2);
    suf = std::max(0, suf - 2);
    int n = na - pre - suf, m = nb - pre - suf;
    for (int i = 1; i <= n; i++)
        x.push_back(line_at(a, la, pre + i));
    for (int j = 1; j <= m; j++)
        y.push_back(line_at(b, lb, pre + j));
}

// x turned into y, in order: matched line by line (longest common
// subsequence) when the table is small enough, else x removed and y added
// whole.
static std::vector<diffop> diffops(const std::vector<std::string> &x, const std::vector<std::string> &y)
{
    int n = (int)x.size(), m = (int)y.size();
    std::vector<diffop> ops;
    // Time and memory grow with n * m; two middles of 2000 lines each just reach the limit and are
    // still matched. The cast keeps the product from being computed as int.
    if ((long)n * m > 4000000) {
        for (const std::string &s : x)
            ops.push_back({'-', s});
        for (const std::string &s : y)
            ops.push_back({'+', s});
        return ops;
    }
    // l[i][j] is the longest match between x from i on and y from j on. The extra row and column
    // of zeros stand for a used-up side, so the filling runs from the end backwards.
    std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
    for (int i = n - 1; i >= 0; i--)
        for (int j = m - 1; j >= 0; j--)
            l[i][j] = x[i] == y[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    int i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && x[i] == y[j]) {
            ops.push_back({' ', x[i]});
            i++, j++;
        } else if (i < n && (j == m || l[i + 1][j] >= l[i][j + 1])) {
            ops.push_back({'-', x[i++]});
        } else {
            ops.push_back({'+', y[j++]});
        }
    }
    return ops;
}

// The end of the hunk whose first change is ops[k]: changes fewer than five
// kept lines apart share a hunk, and two kept lines close it.
static size_t hunkend(const std::vector<diffop> &ops, size_t k)
{
    size_t to = k;
    for (;;) {
        while (to < ops.size() && ops[to].first != ' ')
            to++;
        size_t run = to;
        while (run < ops.size() && ops[run].first == ' ' && run - to < 5)
            run++;
        // Four kept lines between changes carry the hunk on; at five, run - to is 5 and it closes.
        // The gap then leaves room for two lines after this hunk and two before the next without
        // overlap.
        if (run < ops.size() && ops[run].first != ' ' && run - to < 5) {
            to = run;
            continue;
        }
        // The limit covers a change with fewer than two kept lines after it at the end.
        return std::min(ops.size(), to + 2);
    }
}

// The hunks: the changes with up to two kept lines around them. `pre`: the
// lines of both texts before ops[0].
static void printhunks(const std::vector<diffop> &ops, int pre)
{
    int oa = pre, ob = pre;  // lines of a and b before ops[k]
    for (size_t k = 0; k < ops.size();) {
        if (ops[k].first == ' ') {
            oa++, ob++, k++;
            continue;
        }
        size_t from = k;
        int ctx = 0;
        while (from > 0 && ops[from - 1].first == ' ' && ctx < 2)
            from--, ctx++;
        size_t to = hunkend(ops, k);
        int ca = 0, cb = 0;
        for (size_t q = from; q < to; q++) {
            ca += ops[q].first != '+';
            cb += ops[q].first != '-';
        }
        say("@@ -%d,%d +%d,%d @@\n", oa - ctx + 1, ca, ob - ctx + 1, cb);
        for (size_t q = from; q < to; q++)
            verbatim("%c%s\n", ops[q].first, ops[q].second.c_str());
        for (size_t q = k; q < to; q++) {
            oa += ops[q].first != '+';
            ob += ops[q].first != '-';
        }
        k = to;
    }
}

// The changed lines of one file, as hunks of a unified diff.
static void difffile(int f)
{
    std::string a = ed.disk.f[f] ? *ed.disk.f[f] : "", b = ed_world().f[f] ? *ed_world().f[f] : "";
    int pre = 0;
    std::vector<std::string> x, y;
    diffmiddle(a, b, pre, x, y);
    std::vector<diffop> ops = diffops(x, y);
    verbatim("--- %s (saved)\n+++ %s (now)\n", filenames[f], filenames[f]);
    printhunks(ops, pre);
}

static bool c_diff(const std::string &)
{
    std::vector<int> ch;
    fileschanged(ch);
    if (ch.empty())
        say("No unsaved edits.\n");
    for (int f : ch)
        difffile(f);
    return true;
}

// The room a message is about, from the line it names.
static int roomofline(const worldview &w, const diagnostic &d)
{
    if (d.file == "room.dat") {
        // Searching from the last room down, the first separator at or before the line decides.
        // The upper bound can fail only for the last room, as a higher one would have matched
        // already; a line past it belongs to no room.
        for (int r = w.nrooms; r >= 1; r--)
            if (w.sepline[r] > 0 && d.line >= w.sepline[r])
                return d.line < w.sepline[r + 1] || w.sepline[r + 1] == 0 ? r : 0;
    } else if (d.file == "ways.dat") {
        for (int r = w.nrooms; r >= 1; r--)
            if (w.rowline[r] > 0 && d.line >= w.rowline[r])
                return r;
    }
    return 0;
}

static bool c_check(const std::string &)
{
    const worldview &w = ed.m.w;
    if (w.diags.empty())
        say("The checker finds nothing wrong.\n");
    for (const diagnostic &d : w.diags) {
        int r = roomofline(w, d);
        std::string at = r > 0 && d.msg.find("room " + std::to_string(r)) == std::string::npos
                             ? " [room " + std::to_string(r) + "]"
                             : "";
        say("%s%s\n", advised(d).c_str(), at.c_str());
    }
    say("%s", unsaved() ? "(line numbers as the files will be once saved)\n" : "");
    return true;
}

// Declared ahead because help looks a command up, while the definition comes after the table that
// holds help itself.
static const command *findcommand(const std::string &word);

static bool c_help(const std::string &args)
{
    if (!args.empty()) {
        const command *c = findcommand(args);
        if (!c)
            return fail("No command %s; type help for the list.", args.c_str());
        say("%s\n  %s\n", c->usage, c->help);
        if (c->more)
            say("%s", c->more);
        return true;
    }
    say("Commands (help COMMAND tells more):\n");
    for (const auto *t : {&room_commands, &thing_commands, &core_commands})
        for (const command &c : *t) {
            // A long usage takes a line of its own, so each line fits 80 columns.
            if (strlen(c.usage) > 24)
                say("  %s\n  %-24s %s\n", c.usage, "", c.help);
            else
                say("  %-24s %s\n", c.usage, c.help);
        }
    say("  %-24s %s\n", "@N COMMAND", "runs COMMAND in room N, going there (as advice names it)");
    say("Lines are typed with the game's keys (Ctrl-R searches, Alt-B and Alt-F move by\n"
        "words); output taller than the screen goes through $PAGER (less -FRX).\n");
    return true;
}

static bool c_quit(const std::string &)
{
    if (unsaved()) {
        if (ed.script) {
            ed.quit = true;
            return true;
        }
        if (!ask("The world has unsaved edits. Leave without saving them?", false)) {
            say("Type save to save them.\n");
            return true;
        }
        journal_drop();
        say("The unsaved edits are dropped, and their journal with them.\n");
    }
    ed.quit = true;
    return true;
}

static bool c_save(const std::string &) { return save_world(false); }
static bool c_reload(const std::string &) { return reload_replay(); }
static bool c_savebang(const std::string &) { return save_world(true); }

const std::vector<command> core_commands = {
    {"check", "check", "the checker's report on the world as it stands", c_check,
     "  Unsaved edits included: each message names the file and the line it will\n"
     "  have once saved, and the room it is about. After every edit the new\n"
     "  messages it causes are shown at once.\n"},
    {"undo", "undo", "takes back the last edit", c_undo,
     "  Every edit since the world was opened can be taken back, one by one; a\n"
     "  deleted room comes back whole, with every file renumbered as it was.\n"},
    {"redo", "redo", "makes an undone edit again", c_redo},
    {"changes", "changes", "lists the edits not saved yet", c_changes},
    {"status", "status", "what is unsaved, file by file", c_status},
    {"diff", "diff", "the unsaved edits as lines of the files", c_diff},
    {"save", "save", "writes the changed files, safely", c_save,
     "  Only the files that changed are written, each to a scratch file that is\n"
     "  synced and read back with the game's readers before it replaces the old\n"
     "  one. A save that would bring new checker errors stops with them, and a\n"
     "  file changed on disk since it was loaded is not overwritten (see reload).\n"
     "  The files as loaded are backed up in DIR/.orlesk-build/backup first.\n"},
    {"save!", "save!", "saves over new errors or files changed on disk", c_savebang,
     "  A world that would read differently from what the editor shows is still\n"
     "  never saved.\n"},
    {"reload", "reload", "loads the files anew, replays the unsaved edits", c_reload},
    {"help", "help [COMMAND]", "the commands, or one of them", c_help},
    {"quit", "quit", "leaves (asks first when edits are unsaved)", c_quit,
     "  The end of input (Ctrl-D) leaves too; unsaved edits then stay in the\n"
     "  journal, and the next start offers to replay them.\n"},
};

static const command *findcommand(const std::string &word)
{
    // The tables are searched in this order and the first match wins, so a word used twice would
    // hide the later row. The match is exact; run_line has already lowered the word.
    for (const auto *t : {&room_commands, &thing_commands, &core_commands})
        for (const command &c : *t)
            if (word == c.word)
                return &c;
    return nullptr;
}

bool run_line(const std::string &raw)
{
    std::string line = raw;
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos)
        return true;
    line = line.substr(b);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line[0] == '#')
        return true;  // a comment in a script
    ed.cmdline = ed.lineno;
    if (line[0] == '@') {
        int r = atoi(line.c_str() + 1);
        size_t sp = line.find(' ');
        if (r < 1 || r > ed.m.w.nrooms || sp == std::string::npos)
            return fail("%s: no such room to run a command in.", line.c_str());
        ed.here = r;
        line = line.substr(sp + 1);
    }
    ed.cmdroom = ed.here;
    size_t sp = line.find_first_of(" \t");
    std::string word = lower(line.substr(0, sp));
    std::string args = sp == std::string::npos ? "" : line.substr(line.find_first_not_of(" \t", sp));
    if (dirnum(word) && args.empty()) {
        args = word;
        word = "go";
    }
    const command *c = findcommand(word);
    if (!c)
        return fail("Unknown command %s; type help for the list.", word.c_str());
    // A command whose usage is its word alone takes no more (the journal's
    // form of an undo or redo aside).
    if (!args.empty() && strcmp(c->usage, c->word) == 0 && !(ed.replaying && args[0] == '='))
        return fail("%s takes no words (type help %s).", c->word, c->word);
    bool ok = c->run(args);
    // Whatever the command did to the rooms, the builder stands in one.
    if (ed.here < 1 || ed.here > ed.m.w.nrooms)
        ed.here = 1;
    if (ed.before < 1 || ed.before > ed.m.w.nrooms)
        ed.before = ed.here;
    history_room(ed.here);
    for (const std::string &n : news)
        say("%s\n", n.c_str());
    news.clear();
    return ok;
}

int run_feed(std::vector<std::string> lines)
{
    std::vector<std::string> *outer = feed;
    size_t at = feedat;
    feed = &lines;
    feedat = 0;
    ed.replaying = true;
    int failed = 0;
    std::string l;
    int entry = 0;
    while (readline("", l)) {
        entry++;
        if (run_line(l))
            continue;
        failed++;
        std::string msg = "the journal's edit " + std::to_string(entry) + " (" + firstline(l) + ") failed";
        if (ed.script)
            fprintf(stderr, "orlesk-build: %s\n", msg.c_str());
        else
            say("That was %s.\n", msg.c_str());
    }
    ed.replaying = false;
    feed = outer;
    feedat = at;
    return failed;
}
