// The game's own random generator, dice and ranges.
#include "combat/combat.h"
#include "console/console.h"

// The classic portable generator: the same seed gives the same world everywhere.
static uint32_t rngstate = 1;

void game_srand(uint32_t seed)
{
    rngstate = seed;
}

int game_rand()
{
    rngstate = rngstate * 1103515245u + 12345u;
    return (int)((rngstate >> 16) & 0x7fff);
}

int dice(int num, int sides)
{
    // No faces or no dice: nothing to roll.
    if (sides < 1 || num < 1)
        return 0;
    // The sum lies between num and num x sides, kept within 16 bits; every
    // die is still drawn, so what follows draws as before.
    int32_t sum = 0;
    for (int i = 0; i < num; i++) {
        sum += game_rand() % sides + 1;
        if (sum > INT16_MAX)
            sum = INT16_MAX;
    }
    return (int)sum;
}

int number_range(int from, int to)
{
    if (from > to)
        outs("\a");
    // A range nothing can satisfy gives its upper end (at least 1) instead of looping.
    if (to < 1)
        return 1;
    if (from > to)
        return to;
    int number;
    do {
        number = game_rand() % to + 1;
    } while (number < from || number > to);
    return number;
}
