// Loading the world from disk, and loading it anew under unsaved edits.
#include "editor/editor.h"

texts read_world(const std::string &dir)
{
    texts t;
    for (int f = 0; f < NFILES; f++) {
        bool ok = false;
        std::string s = read_file(dir + "/" + filenames[f], ok);
        if (ok)
            t.f[f] = maketext(std::move(s));
    }
    return t;
}

bool load_world()
{
    texts t = read_world(ed.dir);
    history_open(t);
    if (ed.here > ed.m.w.nrooms)
        ed.here = ed.before = 1;
    return ed.m.w.rooms && !ed.m.fatal && ed.m.w.nrooms >= 1;
}

bool reload_replay()
{
    std::vector<std::string> lines;
    bool same = false;
    journal_pending(lines, same);
    if (!load_world())
        return fail("The files on disk cannot be loaded now (type check after mending them).");
    journal_setaside();
    int failed = run_feed(lines);
    // The journal is the session's again: what replayed, each failure named above.
    journal_replayed();
    say("Loaded the files anew and replayed the unsaved edits onto them%s; type save to save.\n",
        failed ? (" (" + std::to_string(failed) + " failed)").c_str() : "");
    return failed == 0;
}
