// The carried list, the name-matching rule, and take, drop, donate, inventory.
#include "items/items.h"
#include "game/state.h"
#include "console/console.h"
#include <cstdio>
#include <cstring>

// Keeps an object's whereabouts in two places that must agree: while it is carried, an entry of
// inv holds its index and its curloc is -1. take claims the first free entry, while drop and
// donate clear entries and set curloc to where the object lands. Typed words go through one
// synonym rule, which carried combines with a search of inv so that a command can walk the matches
// one by one. Clearing single entries leaves gaps, which packinv must close because inventory
// stops listing at the first -1.
bool isnull(const char *syn)
{
    return cmd(syn, "null", 4);
}

bool nullword(const char *word)
{
    return cmd(word, "null", (int)strlen(word));
}

// The first of synonyms 1..4 that word begins with, 5 for none.
static int synmatch(const char (*syn)[SYNSIZE], const char *word)
{
    int k = 1;
    while (k <= 4 && !cmd(word, syn[k], (int)strlen(syn[k])))
        k++;
    return k;
}

bool objmatch(int x, const char *word)
{
    // The matching synonym's number stays behind in sc, which each call overwrites, so after a
    // scan it tells of the last object tried. npcnamed goes straight to synmatch and leaves sc
    // alone.
    sc = (int16_t)synmatch(obj[x].syn, word);
    return sc <= 4;
}

int carried(int from, const char *word, int *entry)
{
    for (int a = from; a <= maxobj; a++) {
        if (!objmatch(a, word))
            continue;
        *entry = ininv(a);
        if (*entry >= 0)
            return a;
    }
    return -1;
}

int npcnamed(const char *word, int room)
{
    for (int i = 0; i <= maxnpc; i++)
        if (npc[i].curloc == room && synmatch(npc[i].syn, word) <= 4)
            return i;
    return -1;
}

int freeinv()
{
    for (int i = 0; i < INVUSED; i++)
        if (inv[i] == -1)
            return i;
    return -1;
}

int ininv(int x)
{
    for (int i = 0; i < INVUSED; i++)
        if (inv[i] == x)
            return i;
    return -1;
}

// Closes the gaps and keeps the order: 5, -1, 7 becomes 5, 7, -1. The copy back relies on invbk
// holding -1 wherever nothing was saved, so the last loop clears it for the next call; a leftover
// there would come back as an object not carried.
void packinv()
{
    int k = 0;
    for (int i = 0; i < INVUSED; i++)
        if (inv[i] != -1)
            invbk[k++] = inv[i];
    for (int i = 0; i < INVUSED; i++)
        inv[i] = -1;
    k = 0;
    for (int i = 0; i < INVUSED; i++)
        if (invbk[i] != -1)
            inv[k++] = invbk[i];
    for (int i = 0; i < INVUSED; i++)
        invbk[i] = -1;
}

next take()
{
    size_t len = strlen(response);
    bool isget = cmd(response, "get", 3);
    bool istake = cmd(response, "take", 4);
    // The shortest usable command is the verb, a blank and one letter: 5 characters for get, 6 for
    // take.
    if (isget && len < 5) {
        outs("Get what?\n");
        return TOP;
    }
    if (istake && len < 6) {
        outs("Take what?\n");
        return TOP;
    }
    if (!isget && !istake)
        return PASS;
    char item[WORDSIZE];
    argword(item, istake ? 4 : 3);
    bool seen = false;
    for (int a = 0; a <= maxobj; a++) {
        if (obj[a].curloc != pl.curloc || nullword(item) || !objmatch(a, item))
            continue;
        // This ends the whole command, but matching objects of lower index have been taken by
        // then.
        if (isnull(obj[a].syn[4])) {
            outs("You can't take that!\n");
            return TOP;
        }
        seen = true;
        int f = freeinv();
        if (f >= 0) {
            inv[f] = (int16_t)a;
            outf("You get %s.\n", obj[a].small);
            obj[a].curloc = -1;
        }
    }
    if (!seen)
        outs("You do not see that here.\n");
    return TOP;
}

// Drop and donate part with carried objects alike; only the verb and where
// the objects land differ.
static void letgoall(const char *fmt, int16_t where)
{
    for (int i = 0; i < INVUSED; i++) {
        if (inv[i] == -1)
            continue;
        int x = inv[i];
        inv[i] = -1;
        outf(fmt, obj[x].small);
        obj[x].curloc = where;
    }
    for (int i = 0; i < INVUSED; i++)
        inv[i] = -1;
}

static bool letgo(const char *item, const char *fmt, int16_t where)
{
    bool done = false;
    int e;
    // Going on from a + 1 tries each object once, so one word can release several.
    for (int a = carried(0, item, &e); a >= 0; a = carried(a + 1, item, &e)) {
        inv[e] = -1;
        outf(fmt, obj[a].small);
        done = true;
        obj[a].curloc = where;
    }
    return done;
}

next drop()
{
    if (!cmd(response, "drop", 4))
        return PASS;
    if (strlen(response) < 6) {
        outs("Drop what?\n");
        return TOP;
    }
    if (cmd(response, "drop all", 8)) {
        letgoall("You drop %s.\n", pl.curloc);
        return TOP;
    }
    char item[WORDSIZE];
    argword(item, 4);
    if (!letgo(item, "You drop %s.\n", pl.curloc)) {
        outs("You don't have that!\n");
        return TOP;
    }
    packinv();
    return TOP;
}

next donate()
{
    if (!cmd(response, "dona", 4))
        return PASS;
    if (strlen(response) < 8) {
        outs("Donate what?\n");
        return TOP;
    }
    if (cmd(response, "donate all", 11)) {
        letgoall("You donate %s.\n", 2);
        return TOP;
    }
    char item[WORDSIZE];
    argword(item, 6);
    // Drop answers a word that matches nothing carried; so does donate.
    if (!letgo(item, "You donate %s.\n", 2))
        outs("You don't have that!\n");
    packinv();
    return TOP;
}

void inventory(int)
{
    outs("You are carrying:\n");
    int count = 0;
    for (int i = 0; i < INVUSED && inv[i] != -1; i++) {
        outf(" %s\n", obj[inv[i]].small);
        // The pause comes after the 22nd line, and the count then starts afresh.
        if (++count > 21) {
            outs("--More--\n");
            count = 0;
            waitkey();
        }
    }
    if (inv[0] == -1)
        outs(" Nothing.\n");
}
