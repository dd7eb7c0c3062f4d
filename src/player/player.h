// The player file, levels and the score report.
#pragma once
#include "game/state.h"

void loadplayer();
int saveplayer();       // 0 written, 1 could not be written
void advance();         // level advancement, run at the top of every turn
next score();         // the score command
