// The player file: three lines kept between runs, and character creation.
#include "player/player.h"
#include "game/state.h"
#include "console/console.h"
#include "world/world.h"
#include "game/game.h"
#include <cerrno>
#include <cstring>

static const char *const cannot = "\n\aError, cannot open PLAYER.DAT player data file.\n\n";

// The file is there but cannot be read: the character in it must never be
// replaced by a new one, so the game ends as with any other data file.
[[noreturn]] static void unreadable()
{
    outs(cannot);
    game_fatal(true);
}

// Reads a whole line, keeping at most size-1 characters of it.
static bool wholeline(rdfile *r, char *buf, size_t size)
{
    size_t len = 0;
    int c;
    bool any = false;
    while ((c = rd_getc(r)) != EOF && c != '\n') {
        any = true;
        if (len + 1 < size)
            buf[len++] = (char)c;
    }
    buf[len] = '\0';
    return any || c == '\n';
}

static void setrun()
{
    pl.curloc = 1;
    pl.hit = pl.maxhit;
    pl.mana = pl.maxmana;
    pl.move = pl.maxmove;
    pl.hitregen = pl.manaregen = pl.moveregen = 2;
    pl.ac = 100;
    pl.pos = POS_STANDING;
}

static void create()
{
    char name[256];
    cls();
    for (;;) {
        outs("Ah, I see we have a new player!  What is your name? ");
        if (askline(name, sizeof name) < 0)
            game_quit();  // nobody there to name a character
        if (strlen(name) <= 15)
            break;
        outs("Sorry, but your name must be 15 characters or less.\n");
    }
    strcpy(pl.name, name);
    pl.maxhit = 27;
    pl.maxmana = 90;
    pl.maxmove = 80;
    pl.alignment = 0;
    pl.exp = 0;
    pl.gold = 20000;
    pl.sec = 0;
    pl.level = 1;
    strcpy(pl.title, levtitle[1]);
    setrun();
    saveplayer();
    outs("\nYour new character is all set!  If you wish to delete yourself,\n");
    outs("delete the file PLAYER.DAT.  Have fun!\n\n");
    outs("Press a key to continue...");
    waitkey();
    cls();
}

void loadplayer()
{
    rdfile r;
    if (!rd_open(&r, "player.dat")) {
        if (errno != ENOENT)
            unreadable();
        create();
        return;
    }
    // A hand-edited file keeps what fits: 15 characters of name, 69 of title.
    wholeline(&r, pl.name, 16);
    wholeline(&r, pl.title, sizeof pl.title);
    rd_scan(&r, "%d,%d,%d,%d,%lu,%d,%d\n", &pl.maxhit, &pl.maxmana, &pl.maxmove,
            &pl.alignment, &pl.exp, &pl.gold, &pl.level);
    bool failed = ferror(r.f);
    rd_close(&r);
    if (failed)
        unreadable();
    // A level outside the tables (0 to 30) would index past them. A short
    // line leaves the start value 0, which the tables hold: the rise at the
    // first prompt then brings level 1, as the rule for experience says.
    if (pl.level < 0)
        pl.level = 0;
    if (pl.level > MAXLEVEL)
        pl.level = MAXLEVEL;
    setrun();
}

int saveplayer()
{
    FILE *f = plat_create("player.dat");
    if (f) {
        fprintf(f, "%s\n%s\n", pl.name, pl.title);
        fprintf(f, "%d,%d,%d,%d,%lu,%d,%d\n", pl.maxhit, pl.maxmana, pl.maxmove, pl.alignment,
                (unsigned long)pl.exp, pl.gold, pl.level);
        if (plat_commit(f, "player.dat") == 0)
            return 0;
    }
    outs(cannot);
    return 1;
}
