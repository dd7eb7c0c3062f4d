// The command table: every line runs through one fixed chain of tests, and
// the order of the tests and the characters each compares decide
// abbreviations and which command wins.
#include "game/game.h"
#include "game/state.h"
#include "console/console.h"
#include "world/world.h"
#include "items/items.h"
#include "combat/combat.h"
#include "player/player.h"
#include <cstring>

// A step through exit column k.
static int walk(int k)
{
    if (pl.pos != POS_STANDING) {
        outs("You must be standing to move.\n");
        return TOP;
    }
    if (pl.move < 1) {
        outs("You are too tired to move.\n");
        return TOP;
    }
    int t = (pl.curloc >= 0 && pl.curloc <= MAXROOMS) ? way[pl.curloc][k] : 0;
    if (t != NOEXIT && t != BLOCKED) {
        pl.curloc = (int16_t)t;
        pl.move--;
        return DESCRIBE;
    }
    outs("Alas, you cannot go that way...\n");
    return TOP;
}

static void doquit()
{
    if (saveplayer() == 1) {
        outs("For some reason I can't open your player data file (PLAYER.DAT) for\n");
        outs("write access.  Do you still want to quit? (Y/N): ");
        // After a hang-up nobody can answer: go on quitting.
        if (!plat_hungup()) {
            int k = waitkey();
            if (k == 'n' || k == 'N')
                return;
        }
        outs("\n");
    }
    color(3);
    plat_exit(1);
}

static void doshell(const char *argv0)
{
    color(3);
    plat_shell();
    for (;;) {
        FILE *f = plat_fopen("room.dat", "r");
        if (f) {
            fclose(f);
            break;
        }
        outs("\nHey ding dong.  You're in the wrong directory.  Try going back to\n");
        outf("the directory that ORLESK is in.  It's like %s.\n", argv0);
        outs("Just 'cause I'm nice, I'll give you another chance to fix things.");
        // Nobody is left to fix things: another shell would only end at once, for ever.
        if (plat_ended())
            game_quit();
        plat_shell();
    }
    outs("\n");
    color(1);
}

static int16_t clamp16(long v)
{
    return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

int dispatch(int *brief, int *nodbl, const char *argv0)
{
    const char *r = response;
    long v;

    if (r[0] == '\0' && *nodbl == 1) {
        *nodbl = 0;
        return READ;
    }
    if (cmd(r, "exp", 3)) {
        outs("How much experience do you want: ");
        if (asknum(&v))
            pl.exp = (uint32_t)(v < 0 ? 0 : v > 0xffffffffL ? 0xffffffffL : v);
        return TOP;
    }
    if (cmd(r, "sound", 5) || cmd(r, "quiet", 5)) {
        soundfx = soundfx == 1 ? 0 : 1;
        return TOP;
    }
    if (cmd(r, "level", 5)) {
        // No number, or one outside 1..30: the answer is discarded and asked again.
        do
            outs("What level would you like to be on: ");
        while (!asknum(&v) || v < 1 || v > MAXLEVEL);
        pl.level = (int16_t)v;
        pl.exp = levexp[pl.level - 1];
        return TOP;
    }
    if (cmd(r, "info", 4)) {
        info();
        return TOP;
    }
    if (cmd(r, "hit", 3)) {
        outs("Give me a number to go up to: ");
        // An answer without a number counts as 0.
        long count = asknum(&v) ? clamp16(v) : 0;
        int rolls = count < 1 ? 1 : (int)count;
        int32_t sum = 0;
        for (int i = 0; i < rolls; i++)
            sum += dice(pl.hitroll, pl.damroll) + pl.bonus;
        outf("After %d hits the average hit value was %d.\n", rolls, (int)(sum / rolls));
        return TOP;
    }
    if (cmd(r, "look", 4) || cmd(r, "l", 2))
        return DESCRIBE;
    if (cmd(r, "help", 4) && strlen(r) < 6) {
        help();
        return TOP;
    }
    if (cmd(r, "help", 4)) {
        longhelp();
        return TOP;
    }
    if (cmd(r, "save", 4)) {
        outf("Saving %s...\n", pl.name);
        saveplayer();
        return TOP;
    }
    if (cmd(r, "quit", 4) || cmd(r, "exit", 4)) {
        doquit();
        return TOP;
    }
    if (cmd(r, "!", 1)) {
        memcpy(response, lastrep, sizeof response);
        return DISPATCH;
    }
    if (cmd(r, "brief", 5) || cmd(r, "verbose", 7)) {
        if (*brief == 0) {
            *brief = 1;
            outs("Display is now brief.\n");
        } else {
            *brief = 0;
            outs("Display is now verbose.\n");
        }
        return TOP;
    }
    if (cmd(r, "shell", 5)) {
        doshell(argv0);
        return DESCRIBE;
    }
    if (cmd(r, "color", 5)) {
        if (setcolor == 1) {
            color(3);
            setcolor = 0;
        } else {
            setcolor = 1;
            color(1);
        }
        return TOP;
    }
    if (cmd(r, "hurt", 4)) {
        outs("Ouch.\n");
        // No lower limit, but the field must not wrap round to a healthy player.
        pl.hit = clamp16(pl.hit - 10);
        return TOP;
    }
    if (cmd(r, "sit", 3)) {
        if (pl.pos == POS_SITTING)
            outs("You're already sitting!\n");
        else if (pl.pos != POS_STANDING)
            outf("You can't sit when you're %s!\n", posname(pl.pos));
        else {
            outs("You are now sitting.\n");
            pl.pos = POS_SITTING;
        }
        return TOP;
    }
    if (cmd(r, "stand", 5)) {
        if (pl.pos == POS_STANDING)
            outs("You're already standing!\n");
        else if (pl.pos != POS_SITTING)
            outf("You can't stand when you're %s!\n", posname(pl.pos));
        else {
            outs("You are now standing.\n");
            pl.pos = POS_STANDING;
        }
        return TOP;
    }
    if (cmd(r, "way", 3)) {
        int c = pl.curloc >= 0 && pl.curloc <= MAXROOMS ? pl.curloc : 0;
        outf("Current room: %d  Way array: %d, %d, %d, %d, %d, %d\n", pl.curloc,
             way[c][1], way[c][2], way[c][3], way[c][4], way[c][5], way[c][6]);
        return TOP;
    }
    if (cmd(r, "warp", 4)) {
        outf("Please enter a roomnumber from 1 to %d: ", totalrooms);
        long warproom = asknum(&v) ? v : 0;
        outs("\n");
        *nodbl = 1;
        if (warproom >= 1 && warproom <= totalrooms) {
            pl.curloc = (int16_t)warproom;
            return DESCRIBE;
        }
        outs("That's an invalid roomnumber!\n");
        return TOP;
    }
    if (r[0] == '\0')
        return TOP;

    int res;
    if ((res = take()) || (res = drop()) || (res = kill()) || (res = donate()) ||
        (res = wield()) || (res = hold()) || (res = wear()) || (res = rem()) ||
        (res = score()) || (res = recite())) {
        if (res == 1)
            return TOP;
        if (res == 2)
            return DESCRIBE;
    }
    if (cmd(r, "i", 1) || cmd(r, "inventory", 9)) {
        inventory(0);
        return TOP;
    }
    if (cmd(r, "equ", 3)) {
        equ();
        return TOP;
    }
    if (actions() == 1)
        return TOP;
    // The letter typed alone, the word followed by anything (up/2 included).
    for (int k = 1; k <= NDIRS; k++)
        if (cmd(r, dirs[k].letter, 2) || cmd(r, dirs[k].name, (int)strlen(dirs[k].name)))
            return walk(k);
    outs("What!?!\n");
    return TOP;
}
