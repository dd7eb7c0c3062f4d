// The world as the five files' texts, and what the game's readers find in it.
#include "editor/editor.h"
#include "world/world.h"
#include "game/state.h"
#include "tools/check_platform.h"
#include <algorithm>
#include <cstring>

// Cuts a data file's text into lines, splices new lines in, and finds out what a set of files
// means by running the game's own loaders over it. readworld and readfolder choose the source,
// then readsource runs the world check, the room printer and the object and NPC loaders, gathering
// the results in one meaning. differs then compares two of these. While the loaders run, reading
// and world_mark connect markthing to the meaning being filled, so one reading must finish before
// another starts.
const char *const filenames[NFILES] = {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"};

ftext maketext(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

bool same_text(const ftext &a, const ftext &b)
{
    // Two null texts count as equal here; a null and a real text do not.
    if (a == b)
        return true;
    return a && b && *a == *b;
}

namespace {
meaning *reading;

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
        x.count = maxnpc + 1;
        if (index > 0)
            reading->npcs[index - 1].title = npc[NPCBUF].title;
    }
}

}  // namespace

meaning readworld(const texts &t, const meaning *had)
{
    edplat_texts(t);
    return readsource(had);
}

meaning readfolder(const std::string &dir, const std::array<std::string, NFILES> &paths, const texts &known)
{
    edplat_folder(dir, paths);
    meaning m = readsource(nullptr, paths[F_ROOM].empty() ? nullptr : known.f[F_ROOM]);
    edplat_texts(ed.hist.empty() ? texts{} : ed_world());
    return m;
}

namespace {
texts diskread;   // the texts the meaning below is of
meaning diskmeant;

bool sametexts(const texts &a, const texts &b)
{
    for (int f = 0; f < NFILES; f++)
        if (a.f[f] != b.f[f])
            return false;
    return true;
}
}  // namespace

void disk_shown()
{
    if (sametexts(ed.now, ed.disk) && !sametexts(diskread, ed.disk)) {
        diskread = ed.disk;
        diskmeant = ed.m;
    }
}

const meaning &disk_meaning()
{
    if (!sametexts(diskread, ed.disk)) {
        diskmeant = readworld(ed.disk, &ed.m);
        diskread = ed.disk;
        edplat_texts(ed_world());
    }
    return diskmeant;
}

void shared_ends(const std::string &a, const std::string &b, size_t &pre, size_t &suf)
{
    size_t n = std::min(a.size(), b.size());
    // Block by block first: the files run to hundreds of megabytes.
    constexpr size_t B = 4096;
    pre = 0;
    while (pre + B <= n && memcmp(a.data() + pre, b.data() + pre, B) == 0)
        pre += B;
    while (pre < n && a[pre] == b[pre])
        pre++;
    suf = 0;
    while (suf + B <= n - pre && memcmp(a.data() + a.size() - suf - B, b.data() + b.size() - suf - B, B) == 0)
        suf += B;
    while (suf < n - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf])
        suf++;
}

namespace {
// The body of a room of `had` that lies in the same bytes as [a, b) of the
// room file now, or null. `pre` and `suf`: the bytes the two files share
// at their start and end; a room inside them lies where it lay, or shifted
// by the change in size. Rooms about the change are compared, byte for
// byte, with the same room and its two neighbours before (a dug or deleted
// room shifts the numbers by one).
bodyref samebody(const std::string &now, long a, long b, int r, const meaning &had, size_t pre, size_t suf)
{
    const std::string &old = *had.rooms;
    long shift = (long)old.size() - (long)now.size();
    long oa = -1;
    if ((size_t)b <= pre)
        oa = a;
    else if ((size_t)a >= now.size() - suf)
        oa = a + shift;
    if (oa >= 0) {
        auto it = std::lower_bound(had.span.begin() + 1, had.span.end(), std::make_pair(oa, 0L),
                                   [](const std::pair<long, long> &x, const std::pair<long, long> &y) {
                                       return x.first < y.first;
                                   });
        if (it != had.span.end() && it->first == oa && it->second - it->first == b - a)
            return had.body[it - had.span.begin()];
        return nullptr;
    }
    for (int o = r - 1; o <= r + 1; o++) {
        if (o < 1 || o >= (int)had.span.size())
            continue;
        auto [x, y] = had.span[o];
        if (y - x == b - a && x >= 0 && memcmp(old.data() + x, now.data() + a, (size_t)(b - a)) == 0)
            return had.body[o];
    }
    return nullptr;
}

int shown;  // the room the game's reader is run for

// The text of room `shown` of the source the editor's machine is set to, as
// a look prints it.
ftext printroom()
{
    std::string &out = checkplat_output();
    std::string kept = std::move(out);
    out.clear();
    checkplat_run([] { roomdesc(shown, 0); });
    ftext t = maketext(std::move(out));
    out = std::move(kept);
    return t;
}
}  // namespace

bodyref bodyof(std::string printed)
{
    auto b = std::make_shared<roombody>();
    b->text = maketext(std::move(printed));
    return b;
}

// A room's text depends on its bytes alone: read from past a separator to
// where the next one begins. So it is read from a file of just those
// bytes between two separators, by the game's own reader.
const std::string &bodytext(const bodyref &b)
{
    if (!b->text) {
        texts t;
        t.f[F_ROOM] = maketext("~\n" + b->file->substr((size_t)b->from, (size_t)(b->to - b->from)) + "~\n_\n");
        edplat_push(t);
        shown = 1;
        b->text = printroom();
        edplat_pop();
    }
    return *b->text;
}

bool same_body(const bodyref &a, const bodyref &b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->file && b->file && a->to - a->from == b->to - b->from &&
        ((a->file == b->file && a->from == b->from) ||
         memcmp(a->file->data() + a->from, b->file->data() + b->from, (size_t)(a->to - a->from)) == 0))
        return true;
    return bodytext(a) == bodytext(b);
}

meaning readsource(const meaning *had, ftext rooms)
{
    meaning m;
    unsigned long ends = checkplat_ends();
    m.w = check_world(".");
    m.fatal = checkplat_ends() != ends;
    if (!m.w.rooms)
        return m;
    m.rooms = rooms ? rooms : edplat_text(F_ROOM);
    if (!had || !had->rooms || had->span.empty() || !m.rooms)
        had = nullptr;
    size_t pre = 0, suf = 0;
    if (had && had->rooms != m.rooms)
        shared_ends(*had->rooms, *m.rooms, pre, suf);
    else if (had)
        pre = m.rooms->size();
    // The whole text of each room, as a look prints it: read when asked
    // for, from the bytes the room index says it lies in, or shared with
    // the world before where those bytes are the same.
    m.body.assign(m.w.nrooms + 1, nullptr);
    m.span.assign(m.w.nrooms + 1, {-1, -1});
    for (int r = 1; r <= m.w.nrooms; r++) {
        long a = -1, b = -1;
        if (m.rooms && roomspan(r, &a, &b)) {
            m.span[r] = {a, b};
            if (had && (m.body[r] = samebody(*m.rooms, a, b, r, *had, pre, suf)))
                continue;
            auto lazy = std::make_shared<roombody>();
            lazy->file = m.rooms;
            lazy->from = a;
            lazy->to = b;
            m.body[r] = lazy;
            continue;
        }
        shown = r;
        m.body[r] = bodyof("");
        std::const_pointer_cast<roombody>(m.body[r])->text = printroom();
    }
    // Objects and NPC types where the file puts them, random ones as 0.
    reading = &m;
    world_mark = markthing;
    ends = checkplat_ends();
    checkplat_run(initobj);
    checkplat_run(initnpc);
    world_mark = nullptr;
    m.fatal |= checkplat_ends() != ends;
    reading = nullptr;
    // What the readers loaded, copied out here once: the rest of the editor
    // reads these, never the game's tables.
    m.objrec.assign(obj, obj + std::clamp(maxobj + 1, 0, OBJSIZE));
    m.npcrec.assign(npc, npc + std::clamp(maxnpc + 1, 0, NPCBUF));
    m.filenpc = filenpc;
    m.objs.resize(m.objrec.size());
    for (size_t a = 0; a < m.objrec.size(); a++)
        m.objs[a].title = m.objrec[a].title;
    if (!m.npcs.empty())
        m.npcs.back().title = npc[NPCBUF].title;
    // Each type's count: the copies made before the next type began.
    for (size_t k = 0; k < m.npcs.size(); k++) {
        int upto = k + 1 < m.npcs.size() ? m.npcs[k + 1].count : (int)m.npcrec.size();
        m.npcs[k].count = upto - m.npcs[k].count;
    }
    return m;
}

std::string differs(const meaning &want, const meaning &got)
{
    const worldview &a = want.w, &b = got.w;
    if (a.rooms != b.rooms || a.nrooms != b.nrooms)
        return "the number of rooms is " + std::to_string(b.nrooms) + ", not " + std::to_string(a.nrooms);
    for (int r = 1; r <= a.nrooms; r++) {
        if (!same_body(want.body[r], got.body[r]))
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
