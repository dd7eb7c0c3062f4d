// One tick of the world: reseeding, the click, wandering NPCs, the player's
// regeneration and position.
#include "combat/combat.h"
#include "game/state.h"
#include "console/console.h"
#include "world/world.h"
#include <cstdio>

static bool inworld(int room)
{
    return room >= 0 && room <= MAXROOMS;
}

bool hasexit(int room)
{
    if (!inworld(room))
        return false;
    for (int k = 1; k <= NDIRS; k++)
        if (way[room][k] != NOEXIT)
            return true;
    return false;
}

// An exit an NPC may take: not 0, not 200.
static bool passable(int room, int k)
{
    return way[room][k] != NOEXIT && way[room][k] != BLOCKED;
}

static void trapped(int i)
{
    inputleave();
    outf("We have a trapped NPC #%d in room #%d...\n", i, npc[i].curloc);
    outs("WARNING!!  TRAPPED!  Press enter to continue..\n");
    waitkey();
}

static void wander(int i)
{
    n *x = &npc[i];
    int from = x->curloc;
    // An NPC outside the exit table cannot go anywhere.
    if (!inworld(from))
        return;
    bool usable = false;
    for (int k = 1; k <= NDIRS; k++)
        usable |= passable(from, k);
    if (!hasexit(from)) {
        trapped(i);
        return;
    }
    // Exits that are all 200 keep the NPC where it is, without a word.
    if (!usable)
        return;
    int r;
    do
        r = number_range(1, NDIRS);
    while (!passable(from, r));
    char dah[100];
    if (from == pl.curloc) {
        snprintf(dah, sizeof dah, "The %s has departed %s", x->syn[1], dirs[r].to);
        qprintf(dah);
    }
    x->curloc = way[from][r];
    if (x->curloc == pl.curloc) {
        snprintf(dah, sizeof dah, "The %s has arrived from %s", x->syn[1], dirs[r].from);
        qprintf(dah);
    }
}

// Summed in int so a maximum near the top of int16_t cannot wrap the value negative.
static void regen(int16_t *v, int16_t max, int16_t by)
{
    if (*v < max) {
        int sum = *v + by;
        *v = (int16_t)(sum > max ? max : sum);
    }
}

// A batch after hours away runs thousands of heartbeats or combat ticks in
// one go; sounding each would hold the game for minutes. At most MAXSOUNDS
// sound within one calendar second, which every ordinary batch stays under.
constexpr int MAXSOUNDS = 10;
static uint32_t soundsec;
static int sounds;

bool soundbudget()
{
    uint32_t now = plat_time();
    if (now != soundsec) {
        soundsec = now;
        sounds = 0;
    }
    if (sounds >= MAXSOUNDS)
        return false;
    sounds++;
    return true;
}

void heartreset()
{
    soundsec = 0;
    sounds = 0;
}

static void click()
{
    if (!soundbudget())
        return;
    plat_sound(80);
    plat_delay(10);
    plat_nosound();
}

void heartbeat()
{
    if (heartcount == 0)
        game_srand(plat_time() & 0xffff);
    heartcount++;

    if (soundfx != 0)
        click();

    for (int i = 0; i <= maxnpc; i++)
        if (npc[i].curloc == 0 || npc[i].curloc == 200) {
            inputleave();
            outf("WARNING!!  NPC #%d is in room #%d!!!  What a buttmunch.\n", i, npc[i].curloc);
        }

    for (int i = 0; i <= maxnpc; i++) {
        if (npc[i].pos == POS_FIGHTING || npc[i].mobility == 0)
            continue;
        if (number_range(1, 10) != 1)
            continue;
        wander(i);
    }

    regen(&pl.hit, pl.maxhit, pl.hitregen);
    regen(&pl.mana, pl.maxmana, pl.manaregen);
    regen(&pl.move, pl.maxmove, pl.moveregen);

    if (pl.hit > 0 && (pl.pos == POS_UNCONSCIOUS || pl.pos == POS_MORTAL || pl.pos == POS_DEAD)) {
        qprintf("You have recovered from your critical wounds.\n");
        pl.pos = POS_STANDING;
    }
    if (pl.hit == 0) {
        qprintf("You are unconscious!\n");
        pl.pos = POS_UNCONSCIOUS;
    }
    if (pl.hit < 0 && pl.hit > -9) {
        qprintf("You are mortally wounded!\n");
        pl.pos = POS_MORTAL;
    }
    if (pl.hit < -8) {
        qprintf("You are DEAD!\n");
        pl.pos = POS_DEAD;
    }
}
