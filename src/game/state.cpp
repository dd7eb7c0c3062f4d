// Definitions and start values of the global game state.
#include "game/state.h"
#include "game/game.h"
#include "console/console.h"
#include "world/world.h"
#include "combat/combat.h"
#include <cstring>

// Holds the records the subsystems share by name, and returns them to their start values between
// sessions. state_reset() has to run before startup() loads anything, because it wipes rooms,
// objects, NPCs and player alike. Start values that are not zero stand both in the definitions and
// in state_reset(), so the two must change together.
p pl;
n npc[NPCSIZE];
o obj[OBJSIZE];
// Row 0 and column 0 are spare, so room and direction numbers index directly; a zeroed entry
// equals NOEXIT.
int16_t way[MAXROOMS + 1][7];
int16_t inv[INVSIZE];
int16_t invbk[INVBKSIZE];
// Empty is -1, not the 0 found here, which would mean object 0; startup() fills it in.
int16_t equipinv[EQUIPSIZE];

const char posdesc[5][20] = {"standing", "sitting", "unconscious", "mortally wounded", "dead"};

// All names are padded to 21 characters so equ() lines up. Paired slots are neighbours because
// wear() tries slot w, then w + 1.
const char bpos[NSLOTS][25] = {
    "<never used>         ", "<worn on finger>     ", "<worn on finger>     ",
    "<worn around neck>   ", "<worn around neck>   ", "<worn on body>       ",
    "<worn on head>       ", "<worn on legs>       ", "<worn on feet>       ",
    "<worn on hands>      ", "<worn on arms>       ", "<worn as shield>     ",
    "<worn about body>    ", "<worn about waist>   ", "<worn around wrist>  ",
    "<worn around wrist>  ", "<wielded>            ", "<held>               ",
};

const char levtitle[MAXLEVEL + 1][25] = {
    "", "the Swordpupil", "the Student of War", "the Student of Chivalry",
    "the Recruit", "the Squire", "the Sentry", "the Fighter", "the Soldier",
    "the Warrior", "the Companion", "the Guard", "the Veteran", "the Swordsman",
    "the Fencer", "the Combatant", "the Hero", "the Superhero", "the Myrmidon",
    "the Swashbuckler", "the Mercenary", "the Swordmaster", "the Lieutenant",
    "the Champion", "the Dragoon", "the Cavalier", "the Knight", "the Knight Lord",
    "the Knight Duke", "the Knight Earl", "the Knight of the Garter",
};

// Indexed by level - 1 in setlevel(): level 5 gets levexp[4], 10000.
const uint32_t levexp[MAXLEVEL + 2] = {
    0, 900, 1800, 4000, 10000, 25000, 50000, 100000,
    200000, 400000, 650000, 950000, 1280000, 1600000, 2200000, 2800000,
    3400000, 4400000, 6000000, 8000000, 11000000, 14000000, 17000000, 20000000,
    25000000, 30000000, 35000000, 40000000, 45000000, 50000000, 50000000, 50000000,
};

char response[LINESIZE];
char lastrep[LINESIZE];
char prompt[PROMPTSIZE];

char msgqueue[QLINES][QWIDTH];
int16_t q_waiting;
int16_t q_next;

int16_t heartcount;
int16_t maxnpc = 20;
int16_t maxobj;
int16_t filenpc;
int16_t totalrooms;
int16_t setcolor = 1;
int16_t soundfx = 1;
int16_t sc;
uint32_t starttime;
uint32_t onetime;
uint32_t tmptime;

const char *posname(int pos)
{
    // The table has no row for code 5, so fighting is answered separately below.
    if (pos >= 0 && pos < 5)
        return posdesc[pos];
    if (pos == POS_FIGHTING)
        return "fighting";
    return "confused";
}

// The player is wiped before loopreset() clears the flag that permits saving, so nothing in
// between may leave the game.
void state_reset()
{
    // The first reset of a process finds the two big tables zeroed, as the
    // program starts: clearing them again would only bring in their pages.
    static bool used;
    if (used) {
        memset(npc, 0, sizeof npc);
        memset(obj, 0, sizeof obj);
    }
    used = true;
    // The carried and equipment lists are start-up's: it sets every entry
    // ever used, and nothing writes the others.
    memset(&pl, 0, sizeof pl);
    memset(way, 0, sizeof way);
    // The main loop copies response into lastrep before reading, so a leftover line would be
    // repeated by a new session's first "!".
    memset(response, 0, sizeof response);
    memset(lastrep, 0, sizeof lastrep);
    memset(prompt, 0, sizeof prompt);
    memset(msgqueue, 0, sizeof msgqueue);
    q_waiting = q_next = 0;
    heartcount = 0;
    maxnpc = 20;
    maxobj = 0;
    filenpc = 0;
    totalrooms = 0;
    setcolor = 1;
    soundfx = 1;
    sc = 0;
    starttime = onetime = tmptime = 0;
    // The records the subsystems keep to themselves.
    loopreset();
    outreset();
    qforget();
    screenreset();
    inputreset();
    clockreset();
    // A fixed seed until startup() reseeds from the clock.
    game_srand(1);
    heartreset();
    roomreset();
}
