// The player file, levels and the score report.
#pragma once

void loadplayer();
int saveplayer();       // 0 written, 1 could not be written
void advance();         // level advancement, run at the top of every turn
int score();
