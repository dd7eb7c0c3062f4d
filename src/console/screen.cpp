// Screen clearing, cursor placement, colour and the detection of escape support.
#include "console/console.h"
#include "game/state.h"

static bool interprets;  // the console was found to interpret escapes

void screenreset()
{
    interprets = false;
}

void setescapes(bool on)
{
    interprets = on;
}

bool escapes()
{
    return interprets;
}

// A screen reader speaks a clear or a jump of the cursor as noise, or
// loses its place: in a reader's mode both are a line end instead, where
// the row holds text, so that texts never run together.
static bool lineend()
{
    if (!plat_reader())
        return false;
    if (outcol() > 0)
        outs("\n");
    return true;
}

void cls()
{
    if (lineend())
        return;
    // Where nothing clears the screen, the texts a clear separates must
    // still not run together.
    if (!interprets && outcol() > 0)
        outs("\n");
    plat_cls();
    setoutcol(0);
}

static void place(int x, int y)
{
    plat_locate(x & 0xff, y & 0xff);
    if (interprets)
        setoutcol(y & 0xff);
}

void locate(int x, int y)
{
    if (!lineend())
        place(x, y);
}

void get_rc(int *row, int *col)
{
    if (!plat_get_rc(row, col)) {
        *row = 255;
        *col = 255;
    }
}

int is_ansi_loaded()
{
    int row, col;
    // No answer to the first question: nothing interprets escapes here.
    if (!plat_get_rc(&row, &col)) {
        interprets = false;
        plat_set_ansi(false);
        return 0;
    }
    // A terminal that reports its cursor interprets escapes: a reader's
    // mode takes that for the answer, so the cursor never jumps.
    if (plat_reader()) {
        interprets = true;
        plat_set_ansi(true);
        return 1;
    }
    place(15, 15);
    plat_write_err("\x1b[0;0H", 6);
    int r2, c2;
    get_rc(&r2, &c2);
    int found = (r2 == 0 && c2 == 0);
    if (!found)
        plat_write_err("\b\b\b\b\b\b      \b\b\b\b\b\b", 18);
    place(row, col);
    interprets = found;
    plat_set_ansi(found);
    return found;
}

void color(int a)
{
    if (setcolor != 1)
        return;
    switch (a) {
    case 1: outf("%c[36m", 27); break;
    case 2: outf("%c[32m", 27); break;
    case 3: outf("%c[0;37;40m", 27); break;
    default: break;
    }
}
