// The builder at the terminal: every line typed with the game's line
// editor, keys and terminal check, on the game's terminal (term.h), so it
// wraps and edits as the game's prompt does; a history for each kind of line.
#include "editor/editor.h"
#include "editor/term.h"
#include "console/console.h"
#include <cstring>

namespace {
lineedit commands, answers;  // static: their histories live in them
char linebuf[LE_MAX];
std::string shown;           // the prompt of the line being typed
bool rows;                   // the game's check found a cursor that moves: long lines wrap

void printprompt() { outs(shown.c_str()); }
}  // namespace

bool keys_start()
{
    if (!term_open())
        return false;
    ed.keys = true;  // the check asks the terminal itself
    edplat_show(true);
    rows = is_ansi_loaded() != 0;
    edplat_show(false);
    term_raw(false);
    return true;
}

// A key that would put text into a line already full: the game's editor
// drops it without a word, so the editor notes it.
static bool overflows(const lineedit &e, int k)
{
    if (e.searching)
        return false;
    if (k == 25)  // Ctrl-Y
        return e.killed[0] && e.count + (int)strlen(e.killed) > e.size - 1;
    return k >= 32 && k < 256 && k != 127 && e.count >= e.size - 1;
}

bool keys_line(const std::string &prompt, std::string &out, bool command)
{
    lineedit &e = command ? commands : answers;
    for (;;) {
        edplat_show(true);
        setescapes(rows);      // the readers' resets forget the check between lines
        term_interrupted();    // a Ctrl-C meant for a program run meanwhile
        // Raw before the prompt shows, so keys typed after it are never echoed
        // by the terminal as well.
        term_raw(true);
        shown = prompt;
        setoutcol(0);
        outs(prompt.c_str());
        e.buf = linebuf;
        e.size = LE_MAX;
        e.prompt = printprompt;
        e.keys = true;
        e.enter = "\n";
        le_start(&e);
        bool got = true, cut = false;
        for (;;) {
            if (term_interrupted()) {
                // Ctrl-C drops the line being typed, as a shell does.
                le_leave(&e);
                outs("^C\n");
                outs(prompt.c_str());
                le_start(&e);
                cut = false;
            }
            // A look each second at least: a Ctrl-C that came just before the
            // wait began is seen then.
            if (!term_kbhit(term_time() + 1))
                continue;
            int k = term_getch();
            if (k == KEY_EOF || (k == 4 && e.count == 0)) {
                got = false;
                break;
            }
            cut |= overflows(e, k);
            if (le_key(&e, k))
                break;
            if (e.count == 0)
                cut = false;  // the builder erased it all: a fresh line
        }
        term_raw(false);
        edplat_show(false);
        out = got ? linebuf : "";
        // A cut line would store half a paragraph: it is refused whole, and
        // Up gives it back to shorten.
        if (!got || !cut)
            return got;
        say("Not taken: the line is longer than the %d characters a typed line holds. "
            "Type or paste it as shorter lines (desc fill and hedit fill join a paragraph's lines), or write it in "
            "$EDITOR.\n",
            LE_MAX - 1);
    }
}
