// Start-up, the main loop and the command table.
#pragma once

// The program: start-up, then the loop until quit. Returns only through plat_exit.
[[noreturn]] void game_main(int argc, char **argv);

// Leaving the game as quit does: the player saved (even after a hang-up), colour reset.
[[noreturn]] void game_quit();
// A fatal data-file error: message already printed; the player saved once
// loaded; colour reset when asked; status 1.
[[noreturn]] void game_fatal(bool colour_reset);

// Where the main loop goes on after a command.
enum next { TOP, DESCRIBE, READ, DISPATCH };

// The command table: runs the line in response through the chain of tests.
int dispatch(int *brief, int *nodbl, const char *argv0);

// Social actions and the diagonal directions: 1 when one matched.
int actions();
