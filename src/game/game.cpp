// Start-up and the main loop with its continuation points.
#include "game/game.h"
#include "game/state.h"
#include "console/console.h"
#include "world/world.h"
#include "combat/combat.h"
#include "player/player.h"
#include <cstring>

loopstate run;
static bool player_ready;  // there is a character worth saving

// Every way out saves the character once there is one, even after a
// hang-up or with a data file gone: the file is all that survives.
[[noreturn]] void game_leave(bool saved, bool colour_reset)
{
    if (player_ready && !saved)
        saveplayer();
    // Leaving mid-line, the shell's prompt must not follow on the same line.
    if (outcol() > 0)
        outs("\n");
    if (colour_reset)
        color(3);
    plat_exit(1);
}

[[noreturn]] void game_quit()
{
    game_leave(false, true);
}

[[noreturn]] void game_fatal(bool colour_reset)
{
    game_leave(false, colour_reset);
}

void loopreset()
{
    run = {0, 0, "orlesk"};
    player_ready = false;
}

static const char *const banner[] = {
    "This version has many, MANY improvements over the old releases of 1.0 I had\n",
    "been making.  Absolutely ALL data about the objects, rooms, and roomexit\n",
    "roomnumbers is now stored in files.  You can also wear, wield, and hold\n",
    "items now.  Brevity/verbosity has been installed.  The '!' repeat command\n",
    "has been installed.  If you don't know what I'm talking about, check out the\n",
    "new and much improved help system, which is also completely stored in a file.\n",
    "I have also created a room-browser program, which I hope to expand so it will\n",
    "have to ability of editing rooms, adding rooms, and deleting rooms.  Then\n",
    "someone who knows nothing about the programming structure could create their\n",
    "own MUD worlds.  Oh, and I also have yet to create a similar program to handle\n",
    "object-browsing.  <ramble ramble ramble> :)  Also there are now like, 22\n",
    "objects (mostly wearables).  Check out room #45!\n",
    "If you need help just type 'help'.\n\n",
};

static void startup()
{
    plat_nosound();
    pl.bonus = 0;
    for (int i = 0; i < INVUSED; i++)
        inv[i] = invbk[i] = -1;
    for (int i = 0; i < EQUIPSIZE; i++)
        equipinv[i] = -1;
    game_srand(plat_time() & 0xffff);
    countrooms();
    if (plat_no_color()) {
        setcolor = 0;
        plat_set_ansi(is_ansi_loaded() != 0);
    } else if (is_ansi_loaded()) {
        setcolor = 1;
    } else {
        cls();
        outs("ANSI.SYS is not loaded!  Color is defaulting to off.\n\n");
        setcolor = 0;
        outs("Press a key to continue...");
        waitkey();
    }
    cls();
    color(1);
    for (const char *line : banner)
        outs(line);
    outs("Press enter to continue..");
    waitkey();
    cls();
    locate(11, 28);
    outs("Loading data files...");
    initobj();
    initnpc();
    initways();
    loadplayer();
    player_ready = true;
    starttime = plat_time();
    onetime = plat_time() - starttime;
    cls();
}

[[noreturn]] void game_main(int argc, char **argv)
{
    // A game run after another in one process (the tests) starts as the program does.
    state_reset();
    run.argv0 = argc > 0 && argv[0] ? argv[0] : "orlesk";
    startup();
    next at = DESCRIBE;
    int repeats = 0;
    for (;;) {
        switch (at) {
        case DESCRIBE:
            roomdesc(pl.curloc, run.brief);
            shownpc();
            showobj();
            [[fallthrough]];
        case PASS:  // the table answers it for no line, but it would mean TOP
        case TOP:
            if (q_waiting > 0)
                qrelease();
            advance();
            outs("\n");
            showprompt();
            [[fallthrough]];
        case READ:
            memcpy(lastrep, response, sizeof lastrep);
            input();
            repeats = 0;
            if (strlen(response) > LINELONG) {
                at = TOP;
                continue;
            }
            striplead();
            [[fallthrough]];
        case DISPATCH:
            // A repeated line that is itself "!" would repeat for ever: take it as unknown.
            if (at == DISPATCH && response[0] == '!' && ++repeats > 1) {
                outs("What!?!\n");
                at = TOP;
                continue;
            }
            at = dispatch();
            continue;
        }
    }
}
