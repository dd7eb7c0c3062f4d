// The whole game world and the state of the run: fixed global records and
// tables that every subsystem reads and writes by name.
#pragma once
#include "game/limits.h"
#include <cstdint>

// ---- what happens next ----
// Where the main loop goes on after a command. A handler of the command
// table answers PASS for a line that is not its command; its other answers,
// TOP (handled) and DESCRIBE (handled, perhaps in another room), are the
// handler results 1 and 2.
enum next { PASS = 0, TOP = 1, DESCRIBE = 2, READ, DISPATCH };

// ---- position codes ----
constexpr int POS_STANDING = 0, POS_SITTING = 1, POS_UNCONSCIOUS = 2,
              POS_MORTAL = 3, POS_DEAD = 4, POS_FIGHTING = 5;

// The player.
struct p {
    int16_t curloc;     // room, 1..totalrooms
    int16_t hit, maxhit, hitregen;
    int16_t mana, maxmana, manaregen;
    int16_t move, maxmove, moveregen;
    int16_t ac;         // 100 at load; worn objects lower it
    int16_t alignment;
    uint32_t exp;
    int16_t gold;
    int16_t min;        // never set
    int16_t sec;        // seconds played, as the score report last computed
    int16_t level;      // 1..30
    int16_t pos;        // position code
    int16_t hitroll;    // dice in the hit roll
    int16_t damroll;    // sides of each die
    int16_t bonus;      // added to each hit roll
    char name[NAMESIZE];
    char title[PTITLESIZE];
};

// A non-player character.
struct n {
    int16_t curloc;
    int16_t mobility;   // 0 stays, else wanders
    int16_t hit, maxhit, mana, maxmana, move, maxmove;
    int16_t ac, alignment;
    uint32_t exp;
    int16_t gold, min, sec, level, pos, hitroll, damroll, bonus;
    char title[TITLESIZE];
    char small[SMALLSIZE];
    char syn[NSYNS][SYNSIZE];    // 1..4 loaded, 0 stays empty
};

// An object.
struct o {
    int16_t num;        // own index in obj
    int16_t curloc;     // room; -1 carried after take; 0 equipped/used up; 2 donated
    char title[TITLESIZE];
    char small[SMALLSIZE];
    char syn[NSYNS][SYNSIZE];
    int16_t ac, hitroll, damroll, food, water;
    int16_t magic;      // 0 ordinary, 1 recall scroll, other: plain scroll
    int16_t worn;       // slot: 0 none, 1..15 worn, 16 wielded, 17 held
};

extern p pl;
extern n npc[NPCSIZE];
extern o obj[OBJSIZE];
extern int16_t way[MAXROOMS + 1][7];   // [room][1..6] north south west east up down
extern int16_t inv[INVSIZE];
extern int16_t invbk[INVBKSIZE];
extern int16_t equipinv[EQUIPSIZE];

extern const char posdesc[5][20];
extern const char bpos[NSLOTS][25];
extern const char levtitle[MAXLEVEL + 1][25];
extern const uint32_t levexp[MAXLEVEL + 2];

extern char response[LINESIZE];
extern char lastrep[LINESIZE];
extern char prompt[PROMPTSIZE];

extern char msgqueue[QLINES][QWIDTH];
extern int16_t q_waiting;
extern int16_t q_next;

extern int16_t heartcount;
extern int16_t maxnpc;      // last NPC index, -1 when none
extern int16_t maxobj;      // last object index
extern int16_t filenpc;
extern int16_t totalrooms;
extern int16_t setcolor;
extern int16_t soundfx;
extern int16_t sc;
extern uint32_t starttime;
extern uint32_t onetime;
extern uint32_t tmptime;

// Text for a position code, code 5 and anything else included.
const char *posname(int pos);

// Every record back to its program-start value, the globals above and those
// the subsystems keep to themselves: the one reset, which game_main runs
// first (tests run many sessions in one process).
void state_reset();
