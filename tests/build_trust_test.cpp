// What orlesk-build promises a builder: nothing journalled is lost and
// nothing is written outside the world's folder. Sessions run in-process,
// a kill being the end of the session's memory (and, in the sweeps, every
// file call failing from the Nth on); the program itself where its start
// and its messages are the point.
#include "fixture.h"
#include "editor/editor.h"
#include "world/world.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> shown()
{
    std::vector<std::string> out;
    for (int f = 0; f < NFILES; f++)
        out.push_back(ed_world().f[f] ? *ed_world().f[f] : "-");
    return out;
}

// A start of the editor as the program makes it: an interrupted save
// finished, the files loaded, the journal replayed. False when one step failed.
bool start(const std::string &dir, int *failed = nullptr)
{
    journal_forget();
    ed = session{};
    ed.dir = dir;
    ed.script = true;
    if (!recover_save(dir) || !load_world())
        return false;
    std::vector<std::string> lines;
    bool same = false;
    int bad = 0;
    if (journal_pending(lines, same)) {
        journal_setaside();
        bad = run_feed(lines);
        if (bad == 0)
            journal_replayed();
        else
            journal_restore();
    }
    if (failed)
        *failed = bad;
    return bad == 0;
}

// Lines run as a script runs them (multi-line texts included).
int run(const std::vector<std::string> &lines)
{
    bool was = ed.script;
    int bad = run_feed(lines);
    ed.script = was;
    return bad;
}

// The end of a session with nothing more written: a kill.
void kill_session() { journal_forget(); }

std::string world()
{
    files f = tiny_world();
    f.erase("player.dat");
    return make_dir(f);
}

// The sweeps' world, made afresh in one folder for each run.
std::string fresh_world()
{
    static std::string dir = world();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directory(dir);
    files f = tiny_world();
    f.erase("player.dat");
    for (const auto &[name, text] : f)
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir;
}

// ---- the journal through play, saves and failures ----

TEST(BuildTrust, WritingAnotherFolderLeavesTheJournal)
{
    std::string dir = world();
    ASSERT_TRUE(start(dir));
    ASSERT_EQ(run({"dig west Alpha"}), 0);
    auto want = shown();
    // What play does: the world as it stands into a trial folder.
    std::string trial = make_dir({});
    std::vector<std::pair<int, std::string>> files;
    for (int f = 0; f < NFILES; f++)
        files.push_back({f, *ed_world().f[f]});
    EXPECT_EQ(write_files(trial, files), "");
    EXPECT_EQ(slurp(trial + "/ways.dat"), want[F_WAYS]);
    kill_session();
    ASSERT_TRUE(start(dir));
    EXPECT_EQ(shown(), want);
}

// Undo and redo after a save replay onto the saved world: the session's
// world comes back whole, and a replay that cannot is a failure.
TEST(BuildTrust, UndoAndRedoAcrossASaveReplay)
{
    struct tcase {
        const char *name;
        std::vector<std::string> lines;
    } cases[] = {
        {"undo a saved dig, dig again, describe",
         {"dig west Alpha", "save", "undo", "dig west Beta", "desc", "Beta's hall.", "."}},
        {"undo a saved name", {"name X", "save", "undo"}},
        {"undo then redo across a save", {"name X", "name Y", "undo", "save", "redo", "undo", "undo"}},
        {"redo across two saves", {"dig south Down", "undo", "save", "redo", "save", "undo", "redo", "undo"}},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = world();
        ASSERT_TRUE(start(dir));
        ASSERT_EQ(run(c.lines), 0);
        auto want = shown();
        kill_session();
        ASSERT_TRUE(start(dir));
        EXPECT_EQ(shown(), want);
    }
}

TEST(BuildTrust, AReplayThatFailsKeepsTheJournal)
{
    std::string dir = world();
    ASSERT_TRUE(start(dir));
    ASSERT_EQ(run({"name X", "dig west Alpha"}), 0);
    kill_session();
    std::string journal = slurp(tooldir(dir) + "/journal");
    // The world changed by hand meanwhile: the journal's dig no longer fits.
    std::ofstream(dir + "/ways.dat") << "2,3,2,3,2,3,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n";
    int failed = 0;
    EXPECT_FALSE(start(dir, &failed));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(slurp(tooldir(dir) + "/journal"), journal);
}

TEST(BuildTrust, AFailedFirstJournalWriteLosesNoLaterEdit)
{
    // The journal's own open and sync are the second (the first sync the new folder).
    for (auto [call, nth] : {std::pair{FC_WRITE, 1}, {FC_FSYNC, 2}, {FC_OPEN, 2}}) {
        SCOPED_TRACE(call);
        std::string dir = world();
        ASSERT_TRUE(start(dir));
        fault_set(nth, ENOSPC, false, call);
        EXPECT_EQ(run({"dig west Alpha"}), 1);
        fault_clear();
        ASSERT_EQ(run({"dig west Beta"}), 0);
        auto want = shown();
        kill_session();
        ASSERT_TRUE(start(dir));
        EXPECT_EQ(shown(), want);
        EXPECT_EQ(ed.m.w.nrooms, 4);
    }
}

TEST(BuildTrust, ALaterJournalWriteThatFailsIsRemade)
{
    for (int call : {FC_WRITE, FC_FDATASYNC}) {
        SCOPED_TRACE(call);
        std::string dir = world();
        ASSERT_TRUE(start(dir));
        ASSERT_EQ(run({"name First"}), 0);
        // The line fails, and so does the cutting back of it.
        fault_set(1, EIO, false, call);
        fault_set(1, EIO, false, FC_FSYNC);
        EXPECT_EQ(run({"dig west Alpha"}), 1);
        fault_clear();
        ASSERT_EQ(run({"dig west Beta", "desc", "Beta's hall.", "."}), 0);
        auto want = shown();
        kill_session();
        ASSERT_TRUE(start(dir));
        EXPECT_EQ(shown(), want);
    }
}

// ---- the sweep: a fault, or a kill, at every file call ----

struct scenario {
    const char *name;
    std::vector<std::string> before;  // edits made before the swept step
    std::vector<std::string> swept;   // the step swept
};

const std::vector<scenario> &scenarios()
{
    static const std::vector<scenario> s = {
        {"a save of all five files",
         {"onew ring", "mnew cat", "hedit zap", "ZAP", " zaps.", ".", "dig west Alpha", "name Hall"},
         {"save"}},
        {"journal writes", {"name Hall"}, {"dig west Alpha", "undo", "redo", "link north 2"}},
        {"a second save", {"dig west Alpha", "save", "undo"}, {"save"}},
    };
    return s;
}

using worldfiles = std::vector<std::string>;

// The invariant after any fault or kill: the next start brings the world
// on disk to a whole one that plays, and with the journal replayed to the
// one the session last stood at, or to the one its refused command would
// have made (journalled whole before a kill cut off the answer); no
// scratch file is left.
void check_after(const std::string &dir, const worldfiles &want, const std::vector<worldfiles> &orwant)
{
    testing::internal::CaptureStderr();
    bool started = start(dir);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << said;
    // One true thing said of what the kill left.
    int stories = 0;
    for (const char *s : {"finished a save", "rolled back a save", "putting the old files back"})
        stories += said.find(s) != std::string::npos;
    EXPECT_LE(stories, 1) << said;
    meaning m = readfolder(dir, {});
    EXPECT_FALSE(m.fatal);
    EXPECT_GE(m.w.nrooms, 3);
    for (const diagnostic &d : m.w.diags)
        EXPECT_NE(d.severity, REPORT_ERROR) << diagline(d);
    auto got = shown();
    EXPECT_TRUE(got == want || std::find(orwant.begin(), orwant.end(), got) != orwant.end())
        << "the world after the start is not the session's";
    for (const auto &e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".build-"), std::string::npos) << e.path();
}

// One run of a scenario with plan() setting the faults before the swept
// step, its next start killed at call `at` when `restartfault`. Returns
// the calls the step made; `states` (when given empty) gets the world
// after each swept command, else is what a run without faults made.
long sweep_once(const scenario &sc, const std::function<void()> &plan, bool restartfault, long at,
                std::vector<worldfiles> &states)
{
    std::string dir = fresh_world();
    EXPECT_TRUE(start(dir));
    EXPECT_EQ(run(sc.before), 0);
    bool record = states.empty();
    if (record)
        states.push_back(shown());
    plan();
    for (const std::string &l : sc.swept) {
        run({l});
        if (record)
            states.push_back(shown());
    }
    worldfiles now = shown();
    std::vector<worldfiles> next;
    for (size_t i = 0; i + 1 < states.size(); i++)
        if (states[i] == now)
            next.push_back(states[i + 1]);
    long calls = fault_calls();
    fault_clear();
    kill_session();
    if (restartfault) {
        // The next start is killed too, at its call `at`; the one after ends it.
        fault_set(at, EIO, true);
        start(dir);
        fault_clear();
        kill_session();
    }
    check_after(dir, now, next);
    return calls;
}

struct nosync {
    nosync() { fault_nosync(true); }
    ~nosync() { fault_nosync(false); }
};

void sweep(const scenario &sc, int err, bool persist)
{
    nosync fast;
    std::vector<worldfiles> states;
    long n = sweep_once(sc, [] { fault_set(1L << 30, EIO); }, false, 0, states);
    ASSERT_GT(n, 5);
    for (long k = 1; k <= n + 1; k++) {
        SCOPED_TRACE(std::string(sc.name) + ", call " + std::to_string(k));
        sweep_once(sc, [&] { fault_set(k, err, persist); }, false, 0, states);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(BuildTrustSweep, AFaultAtEveryCall)
{
    for (const scenario &sc : scenarios())
        sweep(sc, ENOSPC, false);
}

TEST(BuildTrustSweep, AKillAtEveryCall)
{
    for (const scenario &sc : scenarios())
        sweep(sc, EIO, true);
}

// A failed rename mid-save starts the putting back; a kill at every step
// of it, and then at steps of the next start's recovery.
TEST(BuildTrustSweep, AKillWhileTheOldFilesArePutBack)
{
    const scenario &sc = scenarios()[0];
    nosync fast;
    std::vector<worldfiles> states;
    sweep_once(sc, [] {}, false, 0, states);
    // Renames 1 to 5 are the backup's, 6 the intent's, 7 to 11 the world's.
    for (int rename = 8; rename <= 11; rename++) {
        long n = sweep_once(sc, [&] { fault_set(rename, EIO, false, FC_RENAME); fault_set(1L << 30, EIO); },
                            false, 0, states);
        for (long k = 1; k <= n + 1; k++) {
            SCOPED_TRACE("rename " + std::to_string(rename) + ", kill at call " + std::to_string(k));
            auto plan = [&] {
                fault_set(rename, EIO, false, FC_RENAME);
                fault_set(k, EIO, true);
            };
            sweep_once(sc, plan, false, 0, states);
            for (long r = 1; r <= 40; r += 3)
                sweep_once(sc, plan, true, r, states);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

TEST(BuildTrustSweep, AKillDuringTheRecovery)
{
    const scenario &sc = scenarios()[0];
    nosync fast;
    std::vector<worldfiles> states;
    long n = sweep_once(sc, [] { fault_set(1L << 30, EIO); }, false, 0, states);
    // Killed at steps of the save, then again at each step of the next start.
    for (long k = n / 2; k <= n; k += 11)
        for (long r = 1; r <= 60; r += 2) {
            SCOPED_TRACE("kill at " + std::to_string(k) + ", start killed at " + std::to_string(r));
            sweep_once(sc, [&] { fault_set(k, EIO, true); }, true, r, states);
            if (::testing::Test::HasFatalFailure())
                return;
        }
}

// The map's and the trial's writes are the save's safe write: a fault at
// any call leaves each file whole, old or new, no scratch file beside it,
// and the world's journal as it was.
TEST(BuildTrustSweep, TheMapAndTheTrialWriteWholeOrNothing)
{
    nosync fast;
    std::string dir = world();
    ASSERT_TRUE(start(dir));
    ASSERT_EQ(run({"dig west Alpha"}), 0);
    std::string journal = slurp(tooldir(dir) + "/journal");
    std::string out = make_dir({});
    std::string map = out + "/world.dot";
    std::ofstream(map) << "old\n";
    ASSERT_EQ(run({"map " + map}), 0);
    std::string drawn = slurp(map);
    std::vector<std::pair<int, std::string>> files;
    for (int f = 0; f < NFILES; f++)
        files.push_back({f, *ed_world().f[f]});
    auto nostray = [](const std::string &folder) {
        for (const auto &e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".build-"), std::string::npos) << e.path();
    };
    for (long k = 1; k <= 60; k++) {
        SCOPED_TRACE("call " + std::to_string(k));
        std::ofstream(map) << "old\n";
        fault_set(k, EIO);
        run({"map " + map});
        fault_clear();
        EXPECT_TRUE(slurp(map) == "old\n" || slurp(map) == drawn);
        nostray(out);
        std::string trial = make_dir({});
        fault_set(k, EIO);
        std::string e = write_files(trial, files);
        fault_clear();
        for (const auto &[f, text] : files) {
            std::string p = trial + "/" + filenames[f];
            EXPECT_TRUE(e.empty() ? slurp(p) == text : !fs::exists(p) || slurp(p) == text) << p;
        }
        if (e.empty() || e.find("as they were") != std::string::npos)
            nostray(trial);
        fs::remove_all(trial);
        EXPECT_EQ(slurp(tooldir(dir) + "/journal"), journal);
    }
}

// ---- a random command sequence against a model of the world ----

// What the model keeps: the rooms' exits and how many objects and NPC types.
struct model {
    std::vector<std::array<int, 7>> ex;  // [room][1..6]
    int objs = 0, npcs = 0;
    bool operator==(const model &o) const { return ex == o.ex && objs == o.objs && npcs == o.npcs; }
};

model of_session()
{
    model m;
    m.ex.resize(ed.m.w.nrooms + 1);
    for (int r = 1; r <= ed.m.w.nrooms; r++)
        for (int k = 1; k <= 6; k++)
            m.ex[r][k] = ed.m.w.exits[r][k];
    m.objs = (int)ed.m.objs.size();
    m.npcs = (int)ed.m.npcs.size();
    return m;
}

std::string describe(const model &m)
{
    std::string s = std::to_string(m.ex.size() - 1) + " rooms, " + std::to_string(m.objs) + " objects, " +
                    std::to_string(m.npcs) + " NPC types;";
    for (size_t r = 1; r < m.ex.size(); r++) {
        s += " " + std::to_string(r) + ":";
        for (int k = 1; k <= 6; k++)
            s += std::to_string(m.ex[r][k]) + (k < 6 ? "," : "");
    }
    return s;
}

// The model's reading of one command; false when the editor must refuse it.
bool predict(model &m, const std::string &cmd, const std::vector<std::string> &w, int here)
{
    auto dir = [&](const std::string &d) { return dirnum(d); };
    if (cmd == "dig") {
        int k = dir(w[1]);
        if (m.ex[here][k] != 0 || m.ex.size() - 1 >= 199)
            return false;
        int n = (int)m.ex.size();
        m.ex.push_back({});
        m.ex[here][k] = n;
        m.ex[n][dirs[k].opposite] = here;
        return true;
    }
    if (cmd == "link") {
        // An exit there already to t gets its way back, if that is free.
        int k = dir(w[1]), t = atoi(w[2].c_str()), &back = m.ex[t][dirs[k].opposite];
        if (t == here || (m.ex[here][k] != 0 && m.ex[here][k] != t) || (m.ex[here][k] == t && back != 0))
            return false;
        m.ex[here][k] = t;
        if (back == 0)
            back = here;
        return true;
    }
    if (cmd == "unlink") {
        int k = dir(w[1]), t = m.ex[here][k];
        if (t == 0)
            return false;
        m.ex[here][k] = 0;
        if (t != BLOCKED && m.ex[t][dirs[k].opposite] == here)
            m.ex[t][dirs[k].opposite] = 0;
        return true;
    }
    if (cmd == "delroom") {
        if (here <= 2)
            return false;
        m.ex.erase(m.ex.begin() + here);
        for (size_t r = 1; r < m.ex.size(); r++)
            for (int k = 1; k <= 6; k++) {
                int &v = m.ex[r][k];
                v = v == here ? 0 : v > here && v != BLOCKED ? v - 1 : v;
            }
        return true;
    }
    if (cmd == "onew" || cmd == "mnew") {
        (cmd == "onew" ? m.objs : m.npcs)++;
        return true;
    }
    if (cmd == "odel" || cmd == "mdel") {
        int n = atoi(w[1].c_str());
        int &c = cmd == "odel" ? m.objs : m.npcs;
        if (cmd == "odel" ? n < 0 || n >= c : n < 1 || n > c)
            return false;
        c--;
        return true;
    }
    return false;
}

TEST(BuildTrustModel, RandomCommandsAgreeWithTheModel)
{
    nosync fast;
    const char *env = getenv("ORLESK_BUILD_FUZZ_SECONDS");
    double seconds = env ? atof(env) : 3;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds((long)(seconds * 1000));
    static const char *const ways[] = {"north", "south", "east", "west", "up", "down"};
    long commands = 0;
    // A failure names its seed; ORLESK_BUILD_FUZZ_SEED starts there.
    const char *first = getenv("ORLESK_BUILD_FUZZ_SEED");
    for (unsigned seed = first ? (unsigned)atol(first) : 1; std::chrono::steady_clock::now() < until; seed++) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
        std::string dir = fresh_world();
        ASSERT_TRUE(start(dir));
        // The model's history as the editor's: states since the world was
        // opened, and those the journal holds since the last save.
        std::vector<model> hist = {of_session()}, journal;
        model saved = hist[0];
        int cur = 0;
        std::vector<std::string> done;
        for (int step = 0; step < 60; step++, commands++) {
            model want = hist[cur];
            int here = ed.here, nrooms = (int)want.ex.size() - 1;
            std::string line;
            int what = pick(14);
            if (what <= 2)
                line = "dig " + std::string(ways[pick(6)]) + " R" + std::to_string(step);
            else if (what == 3)  // never to itself: the model keeps to exits between rooms
                line = "link " + std::string(ways[pick(6)]) + " " + std::to_string(1 + (here + pick(nrooms - 1)) % nrooms);
            else if (what == 4)
                line = "unlink " + std::string(ways[pick(6)]);
            else if (what == 5)
                line = "delroom";
            else if (what == 6)
                line = "undo";
            else if (what == 7)
                line = "redo";
            else if (what == 8)
                line = "save";
            else if (what == 9)
                line = pick(2) ? "onew thing" : "mnew beast";
            else if (what == 10)
                line = pick(2) ? "odel " + std::to_string(pick(want.objs + 1)) : "mdel " + std::to_string(1 + pick(want.npcs + 1));
            else if (what == 11)
                line = "kill";
            else
                line = "goto " + std::to_string(1 + pick(nrooms));
            done.push_back(line);
            SCOPED_TRACE("seed " + std::to_string(seed) + ": " + [&] {
                std::string all;
                for (const std::string &l : done)
                    all += l + "; ";
                return all;
            }());
            std::vector<std::string> w = words(line);
            if (line == "kill") {
                kill_session();
                ASSERT_TRUE(start(dir));
                hist = {saved};
                for (const model &j : journal)
                    hist.push_back(j);
                cur = (int)hist.size() - 1;
            } else if (w[0] == "goto") {
                ASSERT_EQ(run({line}), 0);
            } else if (line == "save") {
                ASSERT_EQ(run({line}), 0);
                saved = hist[cur];
                journal.clear();
            } else if (line == "undo" || line == "redo") {
                int to = cur + (line == "undo" ? -1 : 1);
                bool can = to >= 0 && to < (int)hist.size();
                ASSERT_EQ(run({line}), can ? 0 : 1);
                if (can) {
                    cur = to;
                    journal.push_back(hist[cur]);
                }
            } else {
                bool ok = predict(want, w[0], w, here);
                ASSERT_EQ(run({line}), ok ? 0 : 1) << "at room " << here << " of " << describe(hist[cur]);
                if (ok) {
                    hist.resize(cur + 1);
                    hist.push_back(want);
                    cur++;
                    journal.push_back(want);
                }
            }
            ASSERT_EQ(describe(of_session()), describe(hist[cur])) << "at room " << here;
        }
    }
    RecordProperty("commands", (int)commands);
}

// ---- the editor's folder leads nowhere else ----

struct result {
    int status;
    std::string out, err;
};

// The program on dir with `script` on standard input.
result program(const std::string &dir, const std::string &script, const std::string &opts = "")
{
    std::string base = dir + ".run";
    std::ofstream(base + ".in", std::ios::binary) << script;
    std::string cmd = std::string("'") + ORLESK_BUILD + "' " + opts + " '" + dir + "' <'" + base + ".in' >'" +
                      base + ".out' 2>'" + base + ".err'";
    int st = system(cmd.c_str());
    result r{WIFEXITED(st) ? WEXITSTATUS(st) : 128, slurp(base + ".out"), slurp(base + ".err")};
    for (const char *e : {".in", ".out", ".err"})
        fs::remove(base + e);
    return r;
}

// A scratch root beside the world with a file of its own to protect.
struct planted {
    std::string dir = world();
    std::string root = make_dir({});
    std::string passwd = root + "/etc/passwd";
    std::string was = "root:x:0:0::/root:/bin/sh\n";
    planted()
    {
        fs::create_directory(root + "/etc");
        std::ofstream(passwd) << was;
    }
};

TEST(BuildTrust, PlantedLinksAndIntentsAreRefused)
{
    {
        SCOPED_TRACE("the journal a link");
        planted p;
        fs::create_directory(tooldir(p.dir));
        fs::create_symlink(p.passwd, tooldir(p.dir) + "/journal");
        result r = program(p.dir, "name X\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("journal"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(p.passwd), p.was);
    }
    {
        SCOPED_TRACE("the folder a link");
        planted p;
        fs::create_directory_symlink(p.root + "/etc", tooldir(p.dir));
        result r = program(p.dir, "name X\nsave\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("is a link"), std::string::npos) << r.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(p.root + "/etc"), {}), 1);
    }
    for (std::string line : {"{root}/etc/.passwd.build-AAAAAA", "passwd .passwd.build-AAAAAA",
                             "room.dat ../../{root}/etc/.passwd.build-AAAAAA", "room.dat .room.dat.build-AAA/x"}) {
        SCOPED_TRACE(line);
        planted p;
        line.replace(line.find("{root}") == std::string::npos ? line.size() : line.find("{root}"),
                     line.find("{root}") == std::string::npos ? 0 : 6, p.root);
        std::ofstream(p.root + "/etc/.passwd.build-AAAAAA") << "planted\n";
        fs::create_directory(tooldir(p.dir));
        std::ofstream(tooldir(p.dir) + "/intent") << "orlesk-build save\n" << line << "\n";
        std::string rooms = slurp(p.dir + "/room.dat");
        result r = program(p.dir, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("nothing was renamed"), std::string::npos) << r.err;
        EXPECT_EQ(slurp(p.passwd), p.was);
        EXPECT_EQ(slurp(p.dir + "/room.dat"), rooms);
        EXPECT_TRUE(fs::exists(p.root + "/etc/.passwd.build-AAAAAA"));
    }
    {
        SCOPED_TRACE("the backup folder a link");
        planted p;
        fs::create_directory(tooldir(p.dir));
        fs::create_directory_symlink(p.root + "/etc", tooldir(p.dir) + "/backup");
        result r = program(p.dir, "name X\nsave\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(p.root + "/etc"), {}), 1);
    }
}

// ---- where undo and redo leave the builder ----

TEST(BuildTrust, UndoReturnsToTheRoomOfTheEdit)
{
    struct tcase {
        const char *name;
        std::string script;
        int renamed;  // the room the closing "name X" renames
    } cases[] = {
        {"undo of delroom", "dig west A\ndig west B\ndig west C\ngoto 6\ngoto 4\ndelroom\nundo\nname X\n", 4},
        {"redo of delroom", "dig west A\ndig west B\ngoto 4\ndelroom\nundo\ngoto 5\nredo\nname X\n", 4},
        {"undo of dig", "goto 2\ndig north A\ngoto 1\nundo\nname X\n", 2},
        {"redo of dig", "goto 2\ndig north A\nundo\ngoto 1\nredo\nname X\n", 4},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = world();
        result r = program(dir, c.script + "save\n");
        ASSERT_EQ(r.status, 0) << r.err;
        meaning m = readfolder(dir, {});
        for (int room = 1; room <= m.w.nrooms; room++)
            EXPECT_EQ(bodytext(m.body[room]).rfind("X", 0) == 0, room == c.renamed) << "room " << room << ": " << bodytext(m.body[room]);
    }
}

// ---- smaller truths ----

TEST(BuildTrust, ScriptsAreToldTheTruth)
{
    struct tcase {
        const char *name;
        std::string script;
        int status;
        const char *err;  // in standard error, "" for nothing asked
    } cases[] = {
        {"@N reported on its own line", "name A\n@99 name B\n", 1, "line 2: @99 name B: no such room"},
        {"undo takes no words", "name A\nundo extra\n", 1, "line 2: undo takes no words"},
        {"save takes no words", "save extra\n", 1, "save takes no words"},
        {"back takes no words", "back extra\n", 1, "back takes no words"},
        {"help zz finds ZZZ", "hedit zz\nZZZ\n Sleep.\n.\nsave\n", 0, ""},
        {"a script that ends unsaved says so", "name A\n", 0, "kept in"},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = world();
        result r = program(dir, c.script);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST(BuildTrust, AScriptsReplayThatFailsEndsWithStatusOne)
{
    std::string dir = world();
    ASSERT_EQ(program(dir, "name X\ndig west Alpha\n").status, 0);
    std::string journal = slurp(tooldir(dir) + "/journal");
    std::ofstream(dir + "/ways.dat") << "2,3,2,3,2,3,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n";
    result r = program(dir, "", "--replay");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("edit 2 (@1 dig west Alpha) failed"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(tooldir(dir) + "/journal"), journal);
}

TEST(BuildTrust, DelroomDropsTheOneWayClauseOfItsExit)
{
    std::string dir = world();
    result r = program(dir, "dig west A\ngoto 2\nnote keep this\nlink down 4 one-way\ngoto 4\ndelroom\nsave\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(trim(readfolder(dir, {}).w.note[2]), "keep this");
}

TEST(BuildTrust, AFailedReadOfTheCommandsIsNoEndOfInput)
{
    std::string dir = world();
    program(dir, "name A\n");
    // A folder on standard input: the read fails (EISDIR).
    std::string cmd = std::string("'") + ORLESK_BUILD + "' --replay '" + dir + "' <'" + dir + "' 2>'" + dir +
                      ".err' >/dev/null";
    int st = system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 1);
    EXPECT_NE(slurp(dir + ".err").find("cannot read the commands"), std::string::npos) << slurp(dir + ".err");
    EXPECT_NE(slurp(tooldir(dir) + "/journal").find("name A"), std::string::npos);
    fs::remove(dir + ".err");
}

}  // namespace
