// The carried list, the name-matching rule, and take, drop, donate, inventory.
#include "items/items.h"
#include "game/state.h"
#include "console/console.h"
#include <cstdio>
#include <cstring>

bool isnull(const char *syn)
{
    return cmd(syn, "null", 4);
}

bool nullword(const char *word)
{
    return cmd(word, "null", (int)strlen(word));
}

bool objmatch(int x, const char *word)
{
    for (sc = 1; sc <= 4; sc++)
        if (cmd(word, obj[x].syn[sc], (int)strlen(obj[x].syn[sc])))
            return true;
    return false;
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
    char item[20];
    argword(item, istake ? 4 : 3);
    bool seen = false;
    for (int a = 0; a <= maxobj; a++) {
        if (obj[a].curloc != pl.curloc || nullword(item) || !objmatch(a, item))
            continue;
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
    for (int a = 0; a <= maxobj; a++) {
        if (!objmatch(a, item))
            continue;
        int e = ininv(a);
        if (e >= 0) {
            inv[e] = -1;
            outf(fmt, obj[a].small);
            done = true;
            obj[a].curloc = where;
        }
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
    char item[20];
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
    char item[20];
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
        if (++count > 21) {
            outs("--More--\n");
            count = 0;
            waitkey();
        }
    }
    if (inv[0] == -1)
        outs(" Nothing.\n");
}
