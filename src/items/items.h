// What the player carries and wears: the item commands, equipment, recite.
#pragma once
#include "game/state.h"

// ---- shared rules ----
// Does word begin with one of the object's synonyms 1..4? A synonym of length 0 matches every word.
bool objmatch(int x, const char *word);
// Take's and kill's own rule: n, nu, nul and null never name anything, though
// the filler "null" is a synonym like any other for the other commands.
bool nullword(const char *word);
// Does the synonym text mark something that cannot be taken or attacked?
bool isnull(const char *syn);
int freeinv();          // first free entry of inv, or -1
int ininv(int x);       // entry of inv holding object x, or -1
void packinv();

// ---- commands: PASS not mine, TOP handled, DESCRIBE handled and the room changed ----
next take();
next drop();
next donate();
void inventory(int a);
next wear();
next wield();
next hold();
next rem();
void equ();
next recite();
