// The builder at the terminal: every line typed with the game's line
// editor, keys and terminal check, on the game's terminal (term.h), so it
// wraps and edits as the game's prompt does; a history for each kind of line.
#include "editor/editor.h"
#include "editor/term.h"
#include "console/console.h"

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

bool keys_line(const std::string &prompt, std::string &out, bool command)
{
    lineedit &e = command ? commands : answers;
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
    bool got = true;
    for (;;) {
        if (term_interrupted()) {
            // Ctrl-C drops the line being typed, as a shell does.
            le_leave(&e);
            outs("^C\n");
            outs(prompt.c_str());
            le_start(&e);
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
        if (le_key(&e, k))
            break;
    }
    term_raw(false);
    edplat_show(false);
    out = got ? linebuf : "";
    return got;
}
