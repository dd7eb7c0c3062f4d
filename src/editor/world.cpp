// The world as the five files' texts, and what the game's readers find in it.
#include "editor/editor.h"
#include "world/world.h"
#include "game/state.h"
#include "tools/check_platform.h"
#include <cstring>

const char *const filenames[NFILES] = {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"};

ftext maketext(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

bool same_text(const ftext &a, const ftext &b)
{
    if (a == b)
        return true;
    return a && b && *a == *b;
}

namespace {
meaning *reading;

int madesofar()
{
    int c = 0;
    while (c < NPCBUF && npc[c].title[0] != '\0')
        c++;
    return c;
}

void markthing(const char *file, int line, int index, const char *)
{
    if (strcmp(file, "obj.dat") == 0 && index >= 0 && index < OBJSIZE) {
        // Called before a room is drawn for it: the record holds the file's value.
        if ((int)reading->objs.size() <= index)
            reading->objs.resize(index + 1);
        reading->objs[index].line = line;
        reading->objs[index].room = obj[index].curloc;
    } else if (strcmp(file, "npc.dat") == 0 && index >= 0 && index < NPCBUF) {
        if ((int)reading->npcs.size() <= index)
            reading->npcs.resize(index + 1);
        thing &x = reading->npcs[index];
        x.line = line;
        x.room = npc[NPCBUF].curloc;
        x.mobile = npc[NPCBUF].mobility != 0;
        // The copies of the types before are made, and the buffer still
        // holds the texts of the type before.
        x.count = madesofar();
        if (index > 0)
            reading->npcs[index - 1].title = npc[NPCBUF].title;
    }
}

}  // namespace

meaning readworld(const texts &t)
{
    edplat_texts(t);
    return readsource();
}

meaning readfolder(const std::string &dir, const std::array<std::string, NFILES> &paths)
{
    edplat_folder(dir, paths);
    meaning m = readsource();
    edplat_texts(ed.hist.empty() ? texts{} : ed_world());
    return m;
}

meaning readsource()
{
    meaning m;
    unsigned long ends = checkplat_ends();
    m.w = check_world(".");
    m.fatal = checkplat_ends() != ends;
    if (!m.w.rooms)
        return m;
    // The whole text of each room, as a look prints it.
    m.body.assign(m.w.nrooms + 1, "");
    static int want;  // the room the game's reader is run for
    for (want = 1; want <= m.w.nrooms; want++) {
        checkplat_output().clear();
        checkplat_run([] { roomdesc(want, 0); });
        m.body[want] = checkplat_output();
    }
    // Objects and NPC types where the file puts them, random ones as 0.
    reading = &m;
    world_mark = markthing;
    ends = checkplat_ends();
    checkplat_run(initobj);
    m.objs.resize(maxobj + 1 > 0 ? maxobj + 1 : 0);
    for (int a = 0; a <= maxobj; a++)
        m.objs[a].title = obj[a].title;
    for (n &x : npc)
        x.title[0] = '\0';
    checkplat_run(initnpc);
    world_mark = nullptr;
    m.fatal |= checkplat_ends() != ends;
    if (!m.npcs.empty())
        m.npcs.back().title = npc[NPCBUF].title;
    // Each type's count: the copies made before the next type began.
    for (size_t k = 0; k < m.npcs.size(); k++) {
        int upto = k + 1 < m.npcs.size() ? m.npcs[k + 1].count : maxnpc + 1;
        m.npcs[k].count = upto - m.npcs[k].count;
    }
    reading = nullptr;
    return m;
}

std::string differs(const meaning &want, const meaning &got)
{
    const worldview &a = want.w, &b = got.w;
    if (a.rooms != b.rooms || a.nrooms != b.nrooms)
        return "the number of rooms is " + std::to_string(b.nrooms) + ", not " + std::to_string(a.nrooms);
    for (int r = 1; r <= a.nrooms; r++) {
        if (want.body[r] != got.body[r])
            return "the text of room " + std::to_string(r) + " is not what was meant";
        for (int k = 1; k <= 6; k++)
            if (a.exits[r][k] != b.exits[r][k])
                return "the " + std::string(dirword(k)) + " exit of room " + std::to_string(r) +
                       " reads as " + std::to_string(b.exits[r][k]) + ", not " +
                       std::to_string(a.exits[r][k]);
        if (a.note[r] != b.note[r])
            return "the note of room " + std::to_string(r) + " is not what was meant";
    }
    if (want.objs.size() != got.objs.size())
        return "the number of objects changed";
    for (size_t i = 0; i < want.objs.size(); i++)
        if (want.objs[i].room != got.objs[i].room || want.objs[i].title != got.objs[i].title)
            return "object " + std::to_string(i) + " is not what was meant";
    if (want.npcs.size() != got.npcs.size())
        return "the number of NPC types changed";
    for (size_t i = 0; i < want.npcs.size(); i++)
        if (want.npcs[i].room != got.npcs[i].room)
            return "NPC type " + std::to_string(i + 1) + " is not what was meant";
    return "";
}
