// The command table: every line runs through one fixed list of rows, and
// the order of the rows and the characters each compares decide
// abbreviations and which command wins.
#include "game/game.h"
#include "game/state.h"
#include "console/console.h"
#include "world/world.h"
#include "items/items.h"
#include "combat/combat.h"
#include "player/player.h"
#include <cstring>

static void nogo()
{
    outs("Alas, you cannot go that way...\n");
}

// A step through exit column k.
static next walk(int k)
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
    nogo();
    return TOP;
}

static next quit()
{
    if (saveplayer() == 1) {
        outs("For some reason I can't open your player data file (PLAYER.DAT) for\n");
        outs("write access.  Do you still want to quit? (Y/N): ");
        // After a hang-up nobody can answer: go on quitting.
        if (!plat_hungup()) {
            int k = waitkey();
            if (k == 'n' || k == 'N')
                return TOP;
        }
        outs("\n");
    }
    game_leave(true, true);
}

static next shell()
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
        outf("the directory that ORLESK is in.  It's like %s.\n", run.argv0);
        outs("Just 'cause I'm nice, I'll give you another chance to fix things.");
        // Nobody is left to fix things: another shell would only end at once, for ever.
        if (plat_ended())
            game_quit();
        plat_shell();
    }
    outs("\n");
    color(1);
    return DESCRIBE;
}

static int16_t clamp16(int64_t v)
{
    return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// Row 1: the empty line that follows a warp's answer.
static next swallow()
{
    if (response[0] != '\0' || run.nodbl != 1)
        return PASS;
    run.nodbl = 0;
    return READ;
}

static next setexp()
{
    int64_t v;
    outs("How much experience do you want: ");
    if (asknum(&v))
        pl.exp = (uint32_t)(v < 0 ? 0 : v > INT64_C(0xffffffff) ? INT64_C(0xffffffff) : v);
    return TOP;
}

static next togglesound()
{
    soundfx = soundfx == 1 ? 0 : 1;
    return TOP;
}

static next setlevel()
{
    int64_t v;
    // No number, or one outside 1..30: the answer is discarded and asked again.
    do
        outs("What level would you like to be on: ");
    while (!asknum(&v) || v < 1 || v > MAXLEVEL);
    pl.level = (int16_t)v;
    pl.exp = levexp[pl.level - 1];
    return TOP;
}

static next showinfo()
{
    info();
    return TOP;
}

static next hitstats()
{
    int64_t v;
    outs("Give me a number to go up to: ");
    // An answer without a number counts as 0.
    int count = asknum(&v) ? clamp16(v) : 0;
    int rolls = count < 1 ? 1 : count;
    int32_t sum = 0;
    for (int i = 0; i < rolls; i++)
        sum += dice(pl.hitroll, pl.damroll) + pl.bonus;
    outf("After %d hits the average hit value was %d.\n", rolls, (int)(sum / rolls));
    return TOP;
}

static next look()
{
    return DESCRIBE;
}

// "help" and at most one more character; a longer line is a topic.
static next shorthelp()
{
    if (strlen(response) >= 6)
        return PASS;
    help();
    return TOP;
}

static next topichelp()
{
    longhelp();
    return TOP;
}

static next save()
{
    outf("Saving %s...\n", pl.name);
    saveplayer();
    return TOP;
}

static next repeat()
{
    memcpy(response, lastrep, sizeof response);
    return DISPATCH;
}

static next togglebrief()
{
    if (run.brief == 0) {
        run.brief = 1;
        outs("Display is now brief.\n");
    } else {
        run.brief = 0;
        outs("Display is now verbose.\n");
    }
    return TOP;
}

static next togglecolor()
{
    if (setcolor == 1) {
        color(3);
        setcolor = 0;
    } else {
        setcolor = 1;
        color(1);
    }
    return TOP;
}

static next hurt()
{
    outs("Ouch.\n");
    // No lower limit, but the field must not wrap round to a healthy player.
    pl.hit = clamp16(pl.hit - 10);
    return TOP;
}

// sit and stand: from the one position to the other, and only from it.
static next posture(int from, int to, const char *verb, const char *already, const char *done)
{
    if (pl.pos == to)
        outs(already);
    else if (pl.pos != from)
        outf("You can't %s when you're %s!\n", verb, posname(pl.pos));
    else {
        outs(done);
        pl.pos = (int16_t)to;
    }
    return TOP;
}

static next sit()
{
    return posture(POS_STANDING, POS_SITTING, "sit", "You're already sitting!\n",
                   "You are now sitting.\n");
}

static next stand()
{
    return posture(POS_SITTING, POS_STANDING, "stand", "You're already standing!\n",
                   "You are now standing.\n");
}

static next showway()
{
    int c = pl.curloc >= 0 && pl.curloc <= MAXROOMS ? pl.curloc : 0;
    outf("Current room: %d  Way array: %d, %d, %d, %d, %d, %d\n", pl.curloc,
         way[c][1], way[c][2], way[c][3], way[c][4], way[c][5], way[c][6]);
    return TOP;
}

static next warp()
{
    int64_t v;
    outf("Please enter a roomnumber from 1 to %d: ", totalrooms);
    int64_t warproom = asknum(&v) ? v : 0;
    outs("\n");
    run.nodbl = 1;
    if (warproom >= 1 && warproom <= totalrooms) {
        pl.curloc = (int16_t)warproom;
        return DESCRIBE;
    }
    outs("That's an invalid roomnumber!\n");
    return TOP;
}

// Row 21: the empty line shows a fresh prompt.
static next fresh()
{
    return TOP;
}

static next showinv()
{
    inventory(0);
    return TOP;
}

static next showequ()
{
    equ();
    return TOP;
}

// The last six rows: the letter typed alone, or the word followed by
// anything (up/2 included).
static next walking()
{
    for (int k = 1; k <= NDIRS; k++)
        if (cmd(response, dirs[k].letter, 2) ||
            cmd(response, dirs[k].name, (int)strlen(dirs[k].name)))
            return walk(k);
    return PASS;
}

// One row of the table: the command test word/n, then the handler, which
// may still answer PASS to send the line on to the next row.
namespace {
struct command {
    const char *word;  // null: the handler tests the line itself
    int n;             // characters compared
    next (*handler)();
};
}  // namespace

static const command commands[] = {
    {nullptr, 0, swallow},
    {"exp", 3, setexp},
    {"sound", 5, togglesound},
    {"quiet", 5, togglesound},
    {"level", 5, setlevel},
    {"info", 4, showinfo},
    {"hit", 3, hitstats},
    {"look", 4, look},
    {"l", 2, look},
    {"help", 4, shorthelp},
    {"help", 4, topichelp},
    {"save", 4, save},
    {"quit", 4, quit},
    {"exit", 4, quit},
    {"!", 1, repeat},
    {"brief", 5, togglebrief},
    {"verbose", 7, togglebrief},
    {"shell", 5, shell},
    {"color", 5, togglecolor},
    {"hurt", 4, hurt},
    {"sit", 3, sit},
    {"stand", 5, stand},
    {"way", 3, showway},
    {"warp", 4, warp},
    {"", 1, fresh},
    // The handlers of the other folders test their own words.
    {nullptr, 0, take},
    {nullptr, 0, drop},
    {nullptr, 0, kill},
    {nullptr, 0, donate},
    {nullptr, 0, wield},
    {nullptr, 0, hold},
    {nullptr, 0, wear},
    {nullptr, 0, rem},
    {nullptr, 0, score},
    {nullptr, 0, recite},
    {"i", 1, showinv},
    {"inventory", 9, showinv},
    {"equ", 3, showequ},
    {nullptr, 0, actions},
    {nullptr, 0, walking},
};

next dispatch()
{
    for (const command &c : commands) {
        if (c.word && !cmd(response, c.word, c.n))
            continue;
        next at = c.handler();
        if (at != PASS)
            return at;
    }
    outs("What!?!\n");
    return TOP;
}
