// The 18 equipment slots: wear, wield, hold, remove and the equipment list.
#include "items/items.h"
#include "game/state.h"
#include "console/console.h"
#include <cstring>

// What equipping gives to the player's totals, applied with sign +1 when an
// object goes on and -1 when it comes off, so a cycle always cancels out.
static void effects(const o *x, int slotkind, int sign)
{
    if (slotkind == WIELDED) {
        pl.hitroll += sign * x->hitroll;
        pl.damroll += sign * x->damroll;
    } else if (slotkind != HELD) {
        pl.ac -= sign * x->ac;
        pl.bonus += sign * x->damroll;
    }
}

next wear()
{
    if (!cmd(response, "wear", 4))
        return PASS;
    if (strlen(response) < 6) {
        outs("Wear what?\n");
        return TOP;
    }
    char item[WORDSIZE];
    argword(item, 4);
    bool done = false;
    int e;
    for (int a = carried(0, item, &e); a >= 0; a = carried(a + 1, item, &e)) {
        int w = obj[a].worn;
        if (w < 1 || w > 15)
            continue;
        int slot = equipinv[w] == -1 ? w : equipinv[w + 1] == -1 ? w + 1 : -1;
        if (slot < 0)
            continue;
        inv[e] = -1;
        outf("You wear %s.\n", obj[a].small);
        effects(&obj[a], w, +1);
        done = true;
        equipinv[slot] = (int16_t)a;
        obj[a].curloc = 0;
    }
    if (!done) {
        outs("You can't wear that!\n");
        return TOP;
    }
    packinv();
    return TOP;
}

// wield and hold differ only in their verb, slot and messages.
static next equipone(const char *verb, int slot, const char *what, const char *already,
                     const char *done_msg, const char *cant)
{
    int vlen = (int)strlen(verb);
    if (!cmd(response, verb, vlen))
        return PASS;
    if ((int)strlen(response) < vlen + 2) {
        outs(what);
        return TOP;
    }
    if (equipinv[slot] != -1) {
        outs(already);
        return TOP;
    }
    char item[WORDSIZE];
    argword(item, vlen);
    bool done = false;
    int e;
    for (int a = carried(0, item, &e); a >= 0; a = carried(a + 1, item, &e)) {
        if (obj[a].worn != slot || equipinv[slot] != -1)
            continue;
        inv[e] = -1;
        outf(done_msg, obj[a].small);
        effects(&obj[a], slot, +1);
        done = true;
        equipinv[slot] = (int16_t)a;
        obj[a].curloc = 0;
    }
    if (!done) {
        outs(cant);
        return TOP;
    }
    packinv();
    return TOP;
}

next wield()
{
    return equipone("wield", WIELDED, "Wield what?\n", "You're already wielding something!\n",
                    "You wield %s.\n", "You can't wield that!\n");
}

next hold()
{
    return equipone("hold", HELD, "Hold what?\n", "You're already holding something!\n",
                    "You hold %s.\n", "You can't hold that!\n");
}

next rem()
{
    if (!cmd(response, "remove", 6))
        return PASS;
    if (strlen(response) < 8) {
        outs("Remove what?\n");
        return TOP;
    }
    char item[WORDSIZE];
    argword(item, 6);
    bool found = false;
    for (int a = 0; a <= maxobj; a++) {
        if (obj[a].worn == 0 || !objmatch(a, item))
            continue;
        for (int s = 1; s < EQUIPSIZE; s++) {
            if (equipinv[s] != a)
                continue;
            found = true;
            int f = freeinv();
            if (f < 0)
                continue;
            inv[f] = (int16_t)a;
            outf("You stop using %s.\n", obj[a].small);
            // Undo exactly what equipping did, decided by worn and not by the
            // slot: a worn 15 on slot 16 gave ac and bonus, not the weapon's.
            effects(&obj[a], obj[a].worn, -1);
            equipinv[s] = -1;
        }
    }
    if (!found)
        outs("You're not using it.\n");
    return TOP;
}

void equ()
{
    outs("You are using:\n");
    bool any = false;
    for (int s = 0; s < NSLOTS; s++) {
        if (equipinv[s] == -1)
            continue;
        outf("%s %s\n", bpos[s], obj[equipinv[s]].small);
        any = true;
    }
    if (!any)
        outs(" Nothing.\n");
}
