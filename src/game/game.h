// Start-up, the main loop and the command table.
#pragma once
#include "game/state.h"

// The program: start-up, then the loop until quit. Returns only through plat_exit.
[[noreturn]] void game_main(int argc, char **argv);

// The one way out, status 1: the player saved once loaded (unless the caller
// has just saved), the line ended, colour 3 when asked.
[[noreturn]] void game_leave(bool saved, bool colour_reset);
// Leaving the game as quit does: the player saved (even after a hang-up), colour reset.
[[noreturn]] void game_quit();
// A fatal data-file error: message already printed; the player saved once
// loaded; colour reset when asked; status 1.
[[noreturn]] void game_fatal(bool colour_reset);

// The loop's own state, which some commands of the table change.
struct loopstate {
    int16_t brief;      // 0 verbose, 1 brief
    int16_t nodbl;      // 1: swallow the next empty line (set by warp)
    const char *argv0;  // the invocation path, for shell's message
};
extern loopstate run;
// The loop's state and the ways out as at program start (state_reset calls it).
void loopreset();

// The command table: runs the line in response through its rows in order.
next dispatch();

// Social actions and the diagonal directions: TOP when one matched.
next actions();
