// What the player carries and wears: the item commands, equipment, recite.
#pragma once
#include "game/state.h"

// ---- shared rules ----
// Does word begin with one of the object's synonyms 1..4? A synonym of length 0 matches every word.
bool objmatch(int x, const char *word);
// The first object from index `from` on that word names and that is
// carried, with its entry of inv; -1 when there is none. Every object it
// passes is tried with objmatch, in index order.
int carried(int from, const char *word, int *entry);
// The first NPC in room that word names (by the rule of objmatch); -1 for none.
int npcnamed(const char *word, int room);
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
