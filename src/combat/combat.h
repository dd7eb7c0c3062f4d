// Random numbers and dice, the fight and fleeing, the heartbeat.
#pragma once
#include <cstdint>
#include "game/state.h"

// ---- the game's own generator, 0..32767 ----
void game_srand(uint32_t seed);
int game_rand();

int dice(int num, int sides);
int number_range(int from, int to);

// ---- combat ----
next kill();
void battletick();

// ---- heartbeat ----
void heartbeat();
// The speaker's budget for a catch-up: true while fewer than 10 clicks and
// ticks have sounded within this calendar second; the rest are skipped.
bool soundbudget();
void heartreset();   // the speaker's budget afresh, as at program start

// ---- shared by the fight and the heartbeat ----
bool hasexit(int room);               // any exit other than 0 (room inside the exit table)
