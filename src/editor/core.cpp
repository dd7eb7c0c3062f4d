// The editor's core: the command table, how an edit is made, undone and
// journalled, and how the builder is talked to.
#include "editor/editor.h"
#include "editor/term.h"
#include "world/world.h"
#include <algorithm>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

session ed;

const texts &ed_world() { return ed.now; }

// The changes from a to b, one delta per file that differs: the bytes
// between what the two texts share at their start and at their end.
static std::vector<delta> deltas(const texts &a, const texts &b)
{
    std::vector<delta> out;
    for (int f = 0; f < NFILES; f++) {
        if (a.f[f] == b.f[f])
            continue;
        static const std::string none;
        const std::string &x = a.f[f] ? *a.f[f] : none, &y = b.f[f] ? *b.f[f] : none;
        size_t p = 0, n = std::min(x.size(), y.size());
        while (p < n && x[p] == y[p])
            p++;
        size_t q = 0;
        while (q < n - p && x[x.size() - 1 - q] == y[y.size() - 1 - q])
            q++;
        out.push_back({f, p, x.substr(p, x.size() - p - q), y.substr(p, y.size() - p - q), !a.f[f], !b.f[f]});
    }
    return out;
}

// The world with the deltas applied forward, or taken back.
static texts applied(const texts &t, const std::vector<delta> &ds, bool back)
{
    texts out = t;
    for (const delta &d : ds) {
        if (back ? d.wasnone : d.nownone) {
            out.f[d.f] = nullptr;
            continue;
        }
        std::string s = out.f[d.f] ? *out.f[d.f] : std::string();
        const std::string &from = back ? d.now : d.was, &to = back ? d.was : d.now;
        s.replace(d.at, from.size(), to);
        out.f[d.f] = maketext(std::move(s));
    }
    return out;
}

// ---- talking ----

// Formatted whole, however long: a help text or a listing is never cut.
static std::string vformat(const char *fmt, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    char buf[1024];
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    std::string s = buf;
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
    fputs(s.c_str(), stdout);
    fflush(stdout);
}

bool fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    if (ed.script && !ed.replaying) {
        fflush(stdout);
        fprintf(stderr, "orlesk-build: line %d: %s\n", ed.cmdline, s.c_str());
        ed.failed = true;
    } else {
        say("%s\n", s.c_str());
    }
    return false;
}

// The replayed journal feeds its lines here instead of the input.
static std::vector<std::string> *feed;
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
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    if (any)
        ed.lineno++;
    return any;
}

bool ask(const std::string &question, bool unasked)
{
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

bool readlines(std::vector<std::string> &out)
{
    out.clear();
    std::string l;
    while (readline("| ", l)) {
        if (l == ".")
            return true;
        out.push_back(l.size() > 0 && l[0] == '.' ? l.substr(1) : l);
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

bool has_editor() { return !ed.script && !feed && editor_command(); }

bool edit_text(std::string &text, const std::function<std::string(const std::string &)> &check, bool &ok)
{
    ok = false;
    std::string path = maketooldir(ed.dir) + "/edit-XXXXXX.txt";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        return fail("Cannot make a scratch file for the editor in %s: %s", tooldir(ed.dir).c_str(),
                    strerror(errno));
    bool wrote = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    wrote = fsync(fd) == 0 && wrote;
    if (close(fd) != 0 || !wrote) {
        unlink(name.data());
        return fail("Cannot write the scratch file %s", name.data());
    }
    std::string last;  // the text as the editor last left it
    for (;;) {
        // The builder's editor, as git runs it: the variable may hold options.
        fflush(stdout);
        term_lend(true);
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            execl("/bin/sh", "sh", "-c", "exec $0 \"$1\"", editor_command(), name.data(), (char *)nullptr);
            _exit(127);
        }
        int st = 0;
        while (pid > 0 && waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        term_lend(false);
        if (pid < 0 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            say("The editor failed; your text stays in %s.\n", name.data());
            return false;
        }
        bool rd = false;
        std::string got = read_file(name.data(), rd);
        if (!rd) {
            say("Cannot read %s back; your text stays there.\n", name.data());
            return false;
        }
        std::string why = check(got);
        if (why.empty()) {
            text = got;
            unlink(name.data());
            ok = true;
            return true;
        }
        say("%s\n", why.c_str());
        // Back to the editor once the message is read; a text left as it
        // was asks first, so that a builder who gives up is not held in a loop.
        std::string a;
        bool again = got == last ? ask("The text is as it was. Edit it again?", false)
                                 : readline("Press Enter to mend it in the editor, or type q to give up: ", a) && a != "q";
        if (!again) {
            say("Nothing stored; your text stays in %s.\n", name.data());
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
        news.push_back(diagline(d));
    }
}

static void setstate(int to)
{
    meaning before = std::move(ed.m);
    ed.now = to < ed.cur ? applied(ed.now, ed.hist[ed.cur].d, true) : applied(ed.now, ed.hist[to].d, false);
    ed.cur = to;
    ed.m = readworld(ed_world());
    shownew(before, ed.m);
    if (ed.here > ed.m.w.nrooms)
        ed.here = 1;
    if (ed.before > ed.m.w.nrooms)
        ed.before = ed.here;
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
    meaning after = readworld(next);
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
    ed.hist.resize(ed.cur + 1);
    if (ed.savedat > ed.cur)
        ed.savedat = -1;  // the saved state can no longer be reached by redo
    ed.hist.push_back({deltas(ed.now, next), line});
    ed.now = next;
    meaning before = std::move(ed.m);
    ed.cur++;
    ed.m = std::move(after);
    shownew(before, ed.m);
    return true;
}

// ---- the core's commands ----

static std::string firstline(const std::string &s)
{
    return s.substr(0, s.find('\n'));
}

static bool c_undo(const std::string &)
{
    if (ed.cur == 0)
        return fail("Nothing to undo.");
    if (!journal_add("undo"))
        return fail("Not done: the journal cannot be written.");
    say("Undone: %s\n", firstline(ed.hist[ed.cur].line).c_str());
    setstate(ed.cur - 1);
    return true;
}

static bool c_redo(const std::string &)
{
    if (ed.cur + 1 >= (int)ed.hist.size())
        return fail("Nothing to redo.");
    if (!journal_add("redo"))
        return fail("Not done: the journal cannot be written.");
    say("Redone: %s\n", firstline(ed.hist[ed.cur + 1].line).c_str());
    setstate(ed.cur + 1);
    return true;
}

static bool c_changes(const std::string &)
{
    if (!unsaved()) {
        say("No unsaved edits.\n");
        return true;
    }
    if (ed.savedat >= 0 && ed.savedat > ed.cur) {
        say("Undone since the save:\n");
        for (int i = ed.savedat; i > ed.cur; i--)
            say("  %s\n", firstline(ed.hist[i].line).c_str());
        return true;
    }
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
    say("World %s: %d rooms.\n", ed.dir.c_str(), ed.m.w.nrooms);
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
    if ((long)n * m > 4000000) {
        for (const std::string &s : x)
            ops.push_back({'-', s});
        for (const std::string &s : y)
            ops.push_back({'+', s});
        return ops;
    }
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
        if (run < ops.size() && ops[run].first != ' ' && run - to < 5) {
            to = run;
            continue;
        }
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
            say("%c%s\n", ops[q].first, ops[q].second.c_str());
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
    say("--- %s (saved)\n+++ %s (now)\n", filenames[f], filenames[f]);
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
        say("%s%s\n", diagline(d).c_str(), at.c_str());
    }
    say("%s", unsaved() ? "(line numbers as the files will be once saved)\n" : "");
    return true;
}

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
    if (line[0] == '@') {
        int r = atoi(line.c_str() + 1);
        size_t sp = line.find(' ');
        if (r < 1 || r > ed.m.w.nrooms || sp == std::string::npos)
            return fail("%s: no such room to run a command in.", line.c_str());
        ed.here = r;
        line = line.substr(sp + 1);
    }
    ed.cmdroom = ed.here;
    ed.cmdline = ed.lineno;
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
    bool ok = c->run(args);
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
    while (readline("", l))
        failed += run_line(l) ? 0 : 1;
    ed.replaying = false;
    feed = outer;
    feedat = at;
    return failed;
}
