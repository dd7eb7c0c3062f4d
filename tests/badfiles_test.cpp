// Bad data files loaded by the real game: every case must end as documented
// or with a message naming the file, with exit status 1, and never with a
// crash, a hang or a sanitizer report.
#include "fixture.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <filesystem>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The tiny world with a lamp, a helmet, a guard and a second help entry.
files world()
{
    // Starts from the fixture's world and replaces three of its files; the rest stay as
    // tiny_world() makes them. Each call builds a new map, so a caller may index the result with
    // [] and spoil its copy without touching another case.
    files w = tiny_world();
    // The lamp lies in room 1, where KEYS types "get lamp"; the helmet has a wearing slot, its
    // worn value, which is also the last number on an object's numbers line.
    w["obj.dat"] = objfile({
        {.room = 1, .title = "A lamp lies here.", .small = "a brass lamp", .syn = {"lamp", "brass", "null", "null"}},
        {.room = 2, .ac = 1, .worn = 6, .title = "A helmet lies here.", .small = "a helmet",
         .syn = {"helmet", "null", "null", "null"}},
    });
    w["npc.dat"] = npcfile({{.title = "A guard stands here.", .small = "a guard",
                             .syn = {"guard", "null", "null", "null"},
                             .stats = "20,0,0,100,0,50,10,1,0,1,4,0"}});
    // The second entry shows whether "help drop" stops at the "~": the help cases with overlong
    // lines reject "GET" for that.
    w["help.dat"] = "DROP\n drop things\n~\nGET\n get things\n~\n_\n";
    return w;
}

// The ANSI notice and the banner each wait for a key; then a short game.
const char *const KEYS = "x\rlook\nget lamp\nscore\nhelp drop\nn\nlook\nsave\nquit\ny";
// Printed once play has begun with the usual player file, whose first three numbers are 27, 90 and
// 80. Cases expect it when the game must carry on and reject it when the game must end while
// loading.
const char *const PROMPT = "<27hp 90m 80mv leader: 100%>";
const char *const NEWBIE = "Ah, I see we have a new player!";
// The same message serves a failed load and a refused save; refused() tells the two apart by
// expecting it right after "Saving Tester...".
const char *const PLAYER_ERR = "\n\aError, cannot open PLAYER.DAT player data file.\n\n";
const char *const ASK = "For some reason I can't open your player data file (PLAYER.DAT) for\n"
                        "write access.  Do you still want to quit? (Y/N): ";

// What make_world puts in the file's place: TEXT writes the body, MISSING leaves nothing, LOOP
// makes a link to itself, and UNREADABLE writes the body and then takes all permissions away.
enum kind { TEXT, MISSING, DIRECTORY, LOOP, UNREADABLE, FIFO };

// Who plays: the suite's own user, or one without root's powers (nobody,
// when the suite runs as root), or nobody beside files of root's (skipped
// unless the suite runs as root).
enum player { SELF, UNPRIVILEGED, NOT_OWNER };

// One case, passed through make_world, play and the test Ends in that order. The file named here
// is replaced and the rest of the world is written as usual; plant runs in the forked child and
// check in the suite's process, so the two share no variables, only the folder and the process
// number.
struct badfile {
    // Becomes part of the googletest name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;   // test name
    std::string file;   // the data file replaced
    kind how = TEXT;
    std::string body;
    std::vector<std::string> expect;  // each must appear in the output
    std::vector<std::string> reject;  // none may appear
    // Written to the game's input in one go before any output is read, so the whole string has to
    // fit the pipe's buffer.
    std::string keys = KEYS;
    player who = SELF;
    mode_t mask = 022;  // the game's umask
    // Run in the game's own process just before it starts, with the
    // suite's privileges: false when the folder could not be made ready.
    std::function<bool(const std::string &dir, pid_t game)> plant;
    // Looks at the folder after the game.
    std::function<void(const std::string &dir, pid_t game)> check;
};

// Fills the members most cases need; who, mask, plant and check keep their defaults until the
// caller sets them on the returned value.
badfile bad(std::string name, std::string file, kind how, std::string body,
            std::vector<std::string> expect = {}, std::vector<std::string> reject = {},
            std::string keys = KEYS)
{
    badfile b;
    b.name = std::move(name);
    b.file = std::move(file);
    b.how = how;
    b.body = std::move(body);
    b.expect = std::move(expect);
    b.reject = std::move(reject);
    b.keys = std::move(keys);
    return b;
}

std::string rep(char c, size_t n) { return std::string(n, c); }

// A file that cannot be opened yields a text in angle brackets instead of an empty string, so a
// comparison with expected contents fails and shows the reason.
std::string slurp(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "<cannot be read: " + std::string(strerror(errno)) + ">";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// A scratch file of a save is left in the folder.
bool scratch_left(const std::string &dir)
{
    for (auto &e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename();
        // The length test comes first because n.size() - 4 would wrap round for a shorter name.
        // player.dat.new does not count: the cases plant it themselves and look at it with
        // trap_untouched.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".new") == 0 && n != "player.dat.new")
            return true;
    }
    return false;
}

// A linear congruential generator, so the same seed gives the same bytes on every run and a
// failure can be repeated. With `lines`, about one byte in sixteen becomes a line end, "~", "_" or
// a comma, which carries the garbage past the first line and into the parsers of records and
// markers.
std::string garbage(unsigned seed, size_t n, bool lines = false)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        // Unsigned arithmetic wraps by definition, so the sequence has no undefined overflow. The
        // byte is taken from bit 16 upwards because the low bits of such a generator repeat after
        // a short period.
        seed = seed * 1103515245u + 12345u;
        char c = (char)(seed >> 16);
        if (lines && (seed >> 24) % 16 == 0)
            c = "\n~_,"[(seed >> 8) % 4];
        s += c;
    }
    return s;
}

// The text with a NUL byte put at the start of line `line` (0-based).
std::string nulat(const std::string &s, int line)
{
    size_t p = 0;
    for (int i = 0; i < line; i++)
        p = s.find('\n', p) + 1;
    std::string r = s;
    r.insert(p, 1, '\0');
    return r;
}

// rooms(2) gives "~\nRoom 1.\n~\nRoom 2.\n~\n_\n": a separator before each room, one more to close
// the last, then the end marker.
std::string rooms(int count)
{
    std::string s;
    for (int i = 1; i <= count; i++)
        s += "~\nRoom " + std::to_string(i) + ".\n";
    return s + "~\n_\n";
}

// The number of records and the number in the header are given apart so that they can disagree.
// The header holds the highest index counted from 0, so a truthful file has one record more than
// it says: objects(50, 49) is 50 objects.
std::string objects(int records, int header)
{
    std::string s = "TYPES OF OBJ'S: " + std::to_string(header) + "\n";
    for (int i = 0; i < records; i++)
        s += "1,0,0,0,0,0,0,0\nA stone lies here.\na stone\nstone\nnull\nnull\nnull\n";
    return s;
}

// One type for each string in `counts`, all of them rats in room 1. The counts are strings so that
// numbers too large for an int can be written; unlike that of obj.dat, the header is the plain
// number of types.
std::string npcs(const std::vector<std::string> &counts)
{
    std::string s = "TYPES OF NPC'S: " + std::to_string(counts.size()) + "\n";
    for (const std::string &c : counts)
        s += c + "\n1,0,5,0,0,100,0,1,0,1,0,1,1,0\nA rat is here.\na rat\nrat\nnull\nnull\nnull\n";
    return s;
}

// Two objects, the first with the caller's parts. The helmet record after it gives an overlong
// line something to displace. The second synonym is a fixed "lamp", so "get lamp" in KEYS finds
// the object even when the first synonym is a row of 28 letters.
std::string obj_with(const std::string &numbers, const std::string &title, const std::string &small,
                     const std::string &syn)
{
    return "TYPES OF OBJ'S: 1\n" + numbers + "\n" + title + "\n" + small + "\n" + syn +
           "\nlamp\nnull\nbrass\n"
           "2,1,0,0,0,0,0,6\nA helmet lies here.\na helmet\nhelmet\nnull\nnull\nnull\n";
}

// Two NPC types, the first with the caller's parts and the second a rat in room 1, which takes the
// displacement when a line of the first is too long.
std::string npc_with(const std::string &count, const std::string &numbers, const std::string &title,
                     const std::string &small, const std::string &syn)
{
    return "TYPES OF NPC'S: 2\n" + count + "\n" + numbers + "\n" + title + "\n" + small + "\n" + syn +
           "\nnull\nnull\nnull\n"
           "1\n1,1,5,0,0,100,0,1,0,1,0,1,1,0\nA rat is here.\na rat\nrat\nnull\nnull\nnull\n";
}

// The three lines of a player file. Of the numbers, the first three are hit, mana and movement
// points, the fifth is experience, the sixth gold and the seventh the level, as the messages
// expected by the cases show.
std::string player_with(const std::string &name, const std::string &title, const std::string &numbers)
{
    return name + "\n" + title + "\n" + numbers + "\n";
}

// The six data files, each with the form its name takes in the game's messages. cases() also walks
// this table to run the common cases, so a file added here gets them all.
const char *const CAPS[][2] = {
    {"room.dat", "ROOM.DAT"}, {"ways.dat", "WAYS.DAT"}, {"obj.dat", "OBJ.DAT"},
    {"npc.dat", "NPC.DAT"},   {"help.dat", "HELP.DAT"}, {"player.dat", "PLAYER.DAT"},
};

// A name that is not in the table comes back unchanged.
std::string caps(const std::string &file)
{
    for (auto &c : CAPS)
        if (file == c[0])
            return c[1];
    return file;
}

// "room.dat" gives "room": the dot may not stand in a test name.
std::string stem(const std::string &file)
{
    return file.substr(0, file.find('.'));
}

// What every file shares: its own text spoiled in the usual ways, and things
// that are not readable files at all.
void common(std::vector<badfile> &v, const std::string &file)
{
    // A copy of the file's good text, which the cases below spoil one way at a time.
    std::string body = world()[file];
    std::string s = stem(file);
    std::string open = "Error, cannot open " + caps(file);
    v.push_back(bad(s + "_empty", file, TEXT, ""));
    v.push_back(bad(s + "_garbage", file, TEXT, garbage(7, 4096)));
    v.push_back(bad(s + "_garbage_lines", file, TEXT, garbage(11, 3000, true)));
    // A carriage return left after a full stop would mean that the reader had not taken CR LF as
    // one line end, hence the rejected text; the next case asks the same of a lone CR.
    v.push_back(bad(s + "_crlf", file, TEXT, crlf(body, "\r\n"), {}, {".\r"}));
    v.push_back(bad(s + "_lone_cr", file, TEXT, crlf(body, "\r"), {}, {".\r"}));
    // Drops the last byte, the line end, so the last line is ended by the end of the file.
    v.push_back(bad(s + "_no_final_line_end", file, TEXT, body.substr(0, body.size() - 1)));
    v.push_back(bad(s + "_nul_first", file, TEXT, nulat(body, 1)));
    // The lambda is called on the spot and puts a NUL after each line end, the last one included.
    v.push_back(bad(s + "_nul_every_line", file, TEXT, [&] {
                     std::string r;
                     for (char c : body) {
                         r += c;
                         if (c == '\n')
                             r += '\0';
                     }
                     // The first line follows no line end, so its NUL is added here. It is built
                     // with a length because a plain "\0" literal would convert to an empty
                     // string.
                     return std::string(1, '\0') + r;
                 }()));
    // What must appear when the file is missing (gone), what must appear when it is there but
    // cannot be read (there), and what must not appear in the second group (never). By default
    // both expect the message that names the file.
    std::vector<std::string> gone = {open}, there = {open}, never;
    // The game plays on without its help file, so the prompt is expected as well, and the message
    // comes from the "help drop" in KEYS.
    if (file == "help.dat")
        gone = there = {PROMPT, "Error, cannot open HELP.DAT help data file."};
    if (file == "player.dat") {
        // Only a missing player file makes a new character; one that is
        // there but cannot be read ends the game as the other files do.
        gone = {NEWBIE};
        there = {PLAYER_ERR};
        never = {NEWBIE, PROMPT};
    }
    v.push_back(bad(s + "_missing", file, MISSING, "", gone));
    v.push_back(bad(s + "_directory", file, DIRECTORY, "", there, never));
    v.push_back(bad(s + "_symlink_loop", file, LOOP, "", there, never));
    // The body is written even though the game cannot read it, so that the player file's check can
    // prove it unchanged.
    v.push_back(bad(s + "_unreadable", file, UNREADABLE, body, there, never));
    // A FIFO would block the open until someone writes to it.
    v.push_back(bad(s + "_fifo", file, FIFO, "", there, never));
    // The loops count back over the five cases just pushed: size - 5 is the missing file, and size
    // - 4 begins with the folder, so the check covers only files that exist. A case pushed in
    // between, or another order, would hand the keys and the check to the wrong ones.
    if (file == "player.dat") {
        // The new character's name, the key after creation, then the game.
        for (size_t i = v.size() - 5; i < v.size(); i++)
            v[i].keys = "x\rNewbie\n\rlook\nsave\nquit\ny";
        // What could not be read is left as it was.
        for (size_t i = v.size() - 4; i < v.size(); i++)
            v[i].check = [how = v[i].how, body](const std::string &dir, pid_t) {
                std::string p = dir + "/player.dat";
                struct stat st;
                // lstat looks at the entry itself; stat would fail on the looping link.
                ASSERT_EQ(lstat(p.c_str(), &st), 0);
                if (how == DIRECTORY) {
                    EXPECT_TRUE(S_ISDIR(st.st_mode));
                } else if (how == LOOP) {
                    EXPECT_TRUE(S_ISLNK(st.st_mode));
                } else if (how == FIFO) {
                    EXPECT_TRUE(S_ISFIFO(st.st_mode));
                } else {
                    // The mode is compared before the next line changes it, and that change is
                    // needed because a suite not run as root could not read the text back.
                    EXPECT_EQ(st.st_mode & 07777, 0u);
                    chmod(p.c_str(), 0600);
                    EXPECT_EQ(slurp(p), body);
                }
                EXPECT_FALSE(scratch_left(dir));
            };
    }
}

// What play returns. `finished` means that the output pipe reached its end before the deadline;
// `status` stays -1 unless the process exited by itself, and `out` holds standard output and
// standard error in the order they came.
struct outcome {
    bool finished = false;  // ended by itself within the time
    bool signaled = false;
    int status = -1;
    std::string out;
    pid_t pid = -1;
};

// Runs the game in `dir` with `keys` waiting in a pipe, and reads everything
// it prints; the game is killed if it is not done within `seconds`.
// As root a file without read permission can still be read, so such cases
// run the game as nobody.
constexpr uid_t NOBODY = 65534;

// With `c` null nothing is planted and the umask is 022, as loads_again needs for its second run.
// The child exits with 124 when plant fails and 125 when the game cannot be started, and Ends
// tells both from the game's own status.
outcome play(const std::string &dir, const std::string &keys, bool unprivileged, int seconds = 20,
             const badfile *c = nullptr)
{
    outcome r;
    // The build may sit where nobody cannot reach: give nobody its own copy.
    std::string bin = ORLESK_BIN;
    if (unprivileged) {
        bin = dir + "/orlesk-copy";
        // Overwriting is allowed because loads_again plays a second time in the same folder, where
        // the first copy still lies.
        std::filesystem::copy_file(ORLESK_BIN, bin, std::filesystem::copy_options::overwrite_existing);
        chmod(bin.c_str(), 0755);
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        // Runs in the child, before the privileges are dropped and before the exec. An exec keeps
        // the process number, so getpid() here is already the game's, and files can be planted
        // under the very names it will try.
        if (c && c->plant && !c->plant(dir, getpid()))
            _exit(124);
        // Set after plant, so that folders and files planted there get the suite's umask and not
        // the one under test.
        umask(c ? c->mask : 022);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (unprivileged && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            _exit(125);
        // Done as the player. mkdtemp makes the folder with mode 0700, so an unprivileged case
        // must have opened it to others in make_world or plant; otherwise this fails and the test
        // is skipped.
        if (chdir(dir.c_str()) != 0)
            _exit(125);
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Standard error shares the pipe, so sanitizer reports and error messages end up in the
        // text that Ends searches.
        dup2(out[1], 2);
        close(in[0]);
        // The game would otherwise hold the writing end of its own input and wait for ever once
        // the keys ran out.
        close(in[1]);
        close(out[0]);
        close(out[1]);
        // A sanitizer report must not pass for the game's own status 1.
        setenv("ASAN_OPTIONS", "exitcode=86:detect_leaks=0", 1);
        setenv("UBSAN_OPTIONS", "exitcode=86:print_stacktrace=1", 1);
        unsetenv("NO_COLOR");
        // The process image is replaced here; the next line is reached only if that fails.
        execl(bin.c_str(), "orlesk", (char *)nullptr);
        _exit(125);
    }
    close(in[0]);
    // The parent's copy of the writing end has to go, or the read below would never see the end of
    // the output.
    close(out[1]);
    // The keys fit the pipe; a game that ends without reading them is fine.
    if (write(in[1], keys.data(), keys.size()) < 0) {
    }
    // Closing tells the game that no more keys come, so one that reads past them meets the end of
    // its input.
    close(in[1]);
    time_t deadline = time(nullptr) + seconds;
    for (;;) {
        // Worked out anew in each round, so a game that prints without end is stopped at the
        // deadline as surely as one that stays silent.
        int left = (int)(deadline - time(nullptr));
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p = {out[0], POLLIN, 0};
        // A timeout and an interrupted wait both go back to the deadline test, which decides
        // whether to kill.
        if (poll(&p, 1, left * 1000) <= 0)
            continue;
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        // The end comes when the last holder of the writing end has closed it, normally by the
        // game's exit.
        if (n <= 0) {
            r.finished = true;
            break;
        }
        r.out.append(buf, (size_t)n);
    }
    close(out[0]);
    int st = 0;
    // Reaps the child on both ways out of the loop; after the kill above it reports a signal,
    // which is why Ends tests `finished` first.
    waitpid(pid, &st, 0);
    r.pid = pid;
    r.signaled = WIFSIGNALED(st);
    if (WIFEXITED(st))
        r.status = WEXITSTATUS(st);
    return r;
}

// Builds a new folder under /tmp with the whole world in it except c.file, then puts the case's
// own thing under that name. The caller deletes the folder with remove_world.
std::string make_world(const badfile &c)
{
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/orlesk-bad-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    files f = world();
    for (auto &[name, body] : f) {
        if (name == c.file)
            continue;
        FILE *out = fopen((dir + "/" + name).c_str(), "wb");
        fwrite(body.data(), 1, body.size(), out);
        fclose(out);
    }
    std::string p = dir + "/" + c.file;
    switch (c.how) {
    case TEXT:
    case UNREADABLE: {
        FILE *out = fopen(p.c_str(), "wb");
        fwrite(c.body.data(), 1, c.body.size(), out);
        fclose(out);
        if (c.how == UNREADABLE) {
            // Mode 0 does not stop root, so Ends plays such a case as nobody when the suite runs
            // as root.
            chmod(p.c_str(), 0);
            chmod(dir.c_str(), 0777);  // the unprivileged game may save there
        }
        break;
    }
    case MISSING: break;
    case DIRECTORY: mkdir(p.c_str(), 0755); break;
    case FIFO: mkfifo(p.c_str(), 0644); break;
    case LOOP:
        // The target is the link's own name, which resolves in the same folder, so following it
        // never ends and an open fails with ELOOP.
        if (symlink(c.file.c_str(), p.c_str()) != 0)
            ADD_FAILURE() << "symlink: " << strerror(errno);
        break;
    }
    return dir;
}

void remove_world(const std::string &dir)
{
    chmod(dir.c_str(), 0700);  // a case may have left it read-only
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        ADD_FAILURE() << cmd;
}

// Long output is cut to its first and last 1500 characters, so a failure report keeps both the
// start of the game and the way it ended.
std::string shown(const std::string &s)
{
    return s.size() > 3000 ? s.substr(0, 1500) + "\n[...]\n" + s.substr(s.size() - 1500) : s;
}

// ---- the player file: where a save goes, and what it leaves alone ----

const char *const SAVE_KEYS = "x\rexp\n777\nsave\nquit\ny";
// The 777 typed after "exp" comes back as the fifth number, which tells a real save from the old
// text; loads_again looks for the same value.
const char *const SAVED = "Tester\nthe Swordpupil\n27,90,80,0,777,20000,1\n";
// As SAVE_KEYS, with a name and the key after creation put in front, for cases that have no
// character to load. The final "y" matters only when quit asks its question.
const char *const NEW_KEYS = "x\rNewbie\n\rexp\n777\nsave\nquit\ny";
const char *const NEW_SAVED = "Newbie\nthe Swordpupil\n27,90,80,0,777,20000,1\n";
// Put into planted files and compared afterwards, so that anything written through a link or over
// a planted file shows.
const char *const MINE = "a file of the player's\n";

using plantfn = std::function<bool(const std::string &dir, pid_t game)>;
using checkfn = std::function<void(const std::string &dir, pid_t game)>;

// The result of fclose counts too, because buffered text may reach the disk only there.
bool put(const std::string &path, const std::string &body)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(body.data(), 1, body.size(), f);
    return fclose(f) == 0;
}

// The mode of the entry itself, a link not followed, and 0 when nothing is there. The type bits
// are included, so callers mask with 07777 before they compare.
mode_t mode_of(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A missing entry gives (uid_t)-1, which matches no real owner.
uid_t owner_of(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : (uid_t)-1;
}

// Empty when the path is missing or no link. readlink adds no NUL, so the string is built from the
// length it returns.
std::string link_of(const std::string &path)
{
    char buf[4096];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? "" : std::string(buf, (size_t)n);
}

// Makes path the player's when the player is not the suite's user.
bool own(const std::string &path, player who)
{
    // Nothing needs changing when the suite's own user plays, and without root that is so for
    // UNPRIVILEGED as well. lchown changes a link itself and not the file it points to.
    return who == SELF || geteuid() != 0 || lchown(path.c_str(), NOBODY, NOBODY) == 0;
}

// The folder's files other than the world, the game's copy and what the case made.
std::vector<std::string> extra(const std::string &dir, const std::vector<std::string> &known)
{
    // Callers compare the result with an empty list, so a failure prints the names of the stray
    // files.
    std::vector<std::string> v;
    for (auto &e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename();
        if (world().count(n) || n == "orlesk-copy" ||
            std::find(known.begin(), known.end(), n) != known.end())
            continue;
        v.push_back(n);
    }
    return v;
}

// A case whose save must succeed: the usual player file, SAVE_KEYS, and neither the error nor
// quit's question in the output. Callers with a new character replace keys and expect afterwards.
badfile saves(std::string name, plantfn plant, checkfn check, player who = SELF)
{
    badfile b = bad(std::move(name), "player.dat", TEXT, world()["player.dat"], {"Saving Tester...\n"},
                    {PLAYER_ERR, ASK}, SAVE_KEYS);
    b.plant = std::move(plant);
    b.check = std::move(check);
    b.who = who;
    return b;
}

// The save is refused as opening the file for writing would be: quit asks,
// and the file is left as it was.
badfile refused(std::string name, plantfn plant, player who, mode_t mode)
{
    // The two expected texts cover two attempts: the save command fails with the error, and quit
    // then fails with the same error followed by its question, which the last "y" answers.
    badfile b = bad(std::move(name), "player.dat", TEXT, world()["player.dat"],
                    {std::string("Saving Tester...\n") + PLAYER_ERR, std::string(PLAYER_ERR) + ASK}, {},
                    SAVE_KEYS);
    b.plant = std::move(plant);
    b.who = who;
    // Contents, mode and folder are all compared, so a refused save that truncated the file,
    // changed its mode or left a scratch file behind fails.
    b.check = [mode](const std::string &dir, pid_t) {
        EXPECT_EQ(slurp(dir + "/player.dat"), world()["player.dat"]);
        EXPECT_EQ(mode_of(dir + "/player.dat") & 07777, mode);
        EXPECT_EQ(extra(dir, {}), std::vector<std::string>{});
    };
    return b;
}

// What can be planted beside player.dat, and how each must look afterwards.
enum trapkind { LINK_TO_MINE, DANGLING_OUTSIDE, OWN_FILE };

// Puts one trap under `name`; false when it could not be made, which ends the case with status
// 124.
bool plant_trap(const std::string &dir, const std::string &name, trapkind k)
{
    std::string p = dir + "/" + name;
    switch (k) {
    case LINK_TO_MINE:
        // The result is ignored because the folder exists already when several traps are planted
        // in one case.
        mkdir((dir + "/keep").c_str(), 0755);
        return put(dir + "/keep/mine", MINE) && symlink("keep/mine", p.c_str()) == 0;
    // The target lies beside the test folder and does not exist; a save that wrote through the
    // link would create it.
    case DANGLING_OUTSIDE: return symlink((dir + "-outside").c_str(), p.c_str()) == 0;
    case OWN_FILE: return put(p, MINE);
    }
    return false;
}

// The counterpart of plant_trap: `k` must be the kind planted under that name, since it decides
// what is compared.
void trap_untouched(const std::string &dir, const std::string &name, trapkind k)
{
    std::string p = dir + "/" + name;
    switch (k) {
    case LINK_TO_MINE:
        EXPECT_EQ(link_of(p), "keep/mine") << name;
        EXPECT_EQ(slurp(dir + "/keep/mine"), MINE) << name;
        break;
    case DANGLING_OUTSIDE:
        EXPECT_EQ(link_of(p), dir + "-outside") << name;
        // symlink_status does not follow links, so even a dangling link at that place would be
        // noticed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir + "-outside"))) << name;
        // remove_world deletes only the test folder, so a file made out here by a failing save is
        // cleared separately.
        remove((dir + "-outside").c_str());
        break;
    case OWN_FILE: EXPECT_EQ(slurp(p), MINE) << name; break;
    }
}

// The name for the given process and save number: next_name(1234, 2) is "player.dat.1234.2.new".
std::string next_name(pid_t game, int save) { return "player.dat." + std::to_string(game) + "." + std::to_string(save) + ".new"; }

// A process that is gone, for the names of a killed game's leftovers.
pid_t dead_pid()
{
    // The wait matters: until it is reaped, an ended child still occupies its process number and
    // would look alive.
    pid_t p = fork();
    if (p == 0)
        _exit(0);
    waitpid(p, nullptr, 0);
    return p;
}

bool backdate(const std::string &path, int seconds)
{
    // t[0] is the access time and t[1] the modification time, both set to `seconds` ago. The
    // no-follow flag ages a link itself instead of its target.
    timespec t[2];
    clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= seconds;
    t[1] = t[0];
    return utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW) == 0;
}

// A second run loads what the first one saved.
void loads_again(const std::string &dir, const std::string &exp, bool unprivileged = false)
{
    // Plays in the same folder with no case given, so nothing is planted again and the files are
    // met just as the first run left them.
    outcome again = play(dir, "x\rscore\nquit\n", unprivileged);
    EXPECT_NE(again.out.find("You have scored " + exp + " exp"), std::string::npos) << shown(again.out);
}

void savecases(std::vector<badfile> &v)
{
    // Planted where the scratch file might go: at the name saves once used,
    // and at the very names this game will try (which hold its process number).
    const trapkind kinds[] = {LINK_TO_MINE, DANGLING_OUTSIDE, OWN_FILE};
    // Runs parallel to kinds: the same position must mean the same trap, or the test names would
    // lie.
    const char *const kindname[] = {"link_to_mine", "dangling_link_outside", "own_file"};
    for (trapkind k : kinds) {
        v.push_back(saves(
            std::string("player_planted_") + kindname[k],
            [k](const std::string &dir, pid_t) { return plant_trap(dir, "player.dat.new", k); },
            [k](const std::string &dir, pid_t) {
                trap_untouched(dir, "player.dat.new", k);
                EXPECT_EQ(slurp(dir + "/player.dat"), SAVED);
                EXPECT_FALSE(scratch_left(dir));
            }));
    }
    // Two thousand of the names a neighbour could foresee, taken before the
    // game starts: the save lands all the same.
    constexpr int PLANTED = 2000;
    // The copying captures are needed: these lambdas run long after savecases has returned, when
    // its local kinds array is gone.
    v.push_back(saves(
        "player_planted_at_2000_foreseeable_names",
        [=](const std::string &dir, pid_t game) {
            // The three traps take turns: name 1 gets the dangling link, name 2 the plain file,
            // name 3 the link to the player's file. The check has to use the same i % 3.
            for (int i = 1; i <= PLANTED; i++)
                if (!plant_trap(dir, next_name(game, i), kinds[i % 3]))
                    return false;
            return true;
        },
        [=](const std::string &dir, pid_t game) {
            for (int i = 1; i <= PLANTED; i++)
                trap_untouched(dir, next_name(game, i), kinds[i % 3]);
            EXPECT_EQ(slurp(dir + "/player.dat"), SAVED);
            // Lists all that the case itself made, so whatever else is found in the folder was
            // left by the save.
            std::vector<std::string> known = {"keep"};
            for (int i = 1; i <= PLANTED; i++)
                known.push_back(next_name(game, i));
            EXPECT_EQ(extra(dir, known), std::vector<std::string>{});
        }));

    // Leftovers of killed games: only a regular file of the game's naming,
    // the player's own, of a game that is gone and untouched for long, goes.
    v.push_back(saves(
        "player_leftovers_of_killed_games",
        [](const std::string &dir, pid_t) {
            // One dead process number for all the names, so that they differ from each other only
            // in the property under test.
            std::string d = std::to_string(dead_pid());
            auto at = [&](const std::string &n) { return dir + "/" + n; };
            bool ok = put(at("player.dat." + d + ".1.new"), MINE) && put(at("player.dat." + d + ".2.new"), MINE) &&
                      symlink("keep/mine", at("player.dat." + d + ".3.new").c_str()) == 0 &&
                      mkdir(at("player.dat." + d + ".4.new").c_str(), 0755) == 0 &&
                      mkdir(at("keep").c_str(), 0755) == 0 && put(at("keep/mine"), MINE) &&
                      link(at("keep/mine").c_str(), at("player.dat." + d + ".5.new").c_str()) == 0 &&
                      put(at("player.dat.1.6.new"), MINE) && put(at("player.dat.new"), MINE) &&
                      put(at("player.dat." + d + ".new"), MINE) && put(at("player.dat." + d + ".7.new.bak"), MINE) &&
                      put(at("xplayer.dat." + d + ".8.new"), MINE) && put(at("player.dat." + d + ".9.new"), MINE);
            // Only root may give a file away; elsewhere the ninth file stays the player's own.
            if (geteuid() == 0)
                ok = ok && chown(at("player.dat." + d + ".9.new").c_str(), NOBODY, NOBODY) == 0;
            for (auto &e : std::filesystem::directory_iterator(dir)) {
                std::string n = e.path().filename();
                // Everything is made an hour old except file 2, so age alone separates it from
                // file 1.
                if (n != "player.dat." + d + ".2.new")
                    ok = ok && backdate(e.path(), 3600);
            }
            // plant runs in the forked child and its variables are lost to the suite, so the
            // number is handed to check in a file.
            return ok && put(at("dead"), d);
        },
        [](const std::string &dir, pid_t) {
            std::string d = slurp(dir + "/dead");
            EXPECT_FALSE(std::filesystem::exists(dir + "/player.dat." + d + ".1.new")) << "a killed game's leftover";
            std::vector<std::string> stay = {
                "player.dat." + d + ".2.new",  // too recent: its game may be elsewhere, still saving
                "player.dat." + d + ".3.new",  // a link
                "player.dat." + d + ".4.new",  // a folder
                "player.dat." + d + ".5.new",  // a second name of another file
                "player.dat.1.6.new",          // its game is alive
                "player.dat.new", "player.dat." + d + ".new", "player.dat." + d + ".7.new.bak",
                "xplayer.dat." + d + ".8.new",  // not of the game's naming
            };
            // Without root this file is old and the player's own, just like file 1, so nothing is
            // asserted about it.
            if (geteuid() == 0)
                stay.push_back("player.dat." + d + ".9.new");  // another user's
            // Asks after the entry itself, so the link counts as present whatever its target.
            for (auto &n : stay)
                EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir + "/" + n))) << n;
            EXPECT_EQ(slurp(dir + "/keep/mine"), MINE);
            EXPECT_EQ(slurp(dir + "/player.dat"), SAVED);
        }));

    // The file there but not the player's to read.
    badfile priv = bad("player_another_users_private_file", "player.dat", TEXT, world()["player.dat"], {PLAYER_ERR},
                       {NEWBIE, PROMPT}, SAVE_KEYS);
    // The file stays root's while nobody plays, and mode 0600 then shuts the player out.
    priv.who = NOT_OWNER;
    priv.plant = [](const std::string &dir, pid_t) {
        // The folder is open to all, so only the file's own mode can be what refuses the player.
        return chmod((dir + "/player.dat").c_str(), 0600) == 0 && chmod(dir.c_str(), 0777) == 0;
    };
    priv.check = [](const std::string &dir, pid_t) {
        EXPECT_EQ(slurp(dir + "/player.dat"), world()["player.dat"]);
        EXPECT_EQ(owner_of(dir + "/player.dat"), 0u);
        EXPECT_EQ(extra(dir, {}), std::vector<std::string>{});
    };
    v.push_back(priv);

    // The file there but not the player's to write.
    auto read_only_file = [](mode_t folder) {
        // Builds a plant function for a folder mode. The file is the player's own but has no write
        // permission; with folder mode 0777 it could still be replaced by a rename, and the save
        // must be refused all the same.
        return [folder](const std::string &dir, pid_t) {
            std::string p = dir + "/player.dat";
            return own(p, UNPRIVILEGED) && chmod(p.c_str(), 0444) == 0 && chmod(dir.c_str(), folder) == 0;
        };
    };
    v.push_back(refused("player_read_only_file", read_only_file(0777), UNPRIVILEGED, 0444));
    v.push_back(refused("player_read_only_file_in_read_only_folder", read_only_file(0555), UNPRIVILEGED, 0444));
    v.push_back(refused(
        "player_another_users_file_in_folder",
        [](const std::string &dir, pid_t) { return chmod(dir.c_str(), 0777) == 0; }, NOT_OWNER, 0644));

    // A folder that takes no scratch file: the file is rewritten where it
    // is, its mode and owner kept, the rest of a longer old text gone.
    badfile inplace = saves(
        "player_read_only_folder",
        [](const std::string &dir, pid_t) {
            std::string p = dir + "/player.dat";
            // The text is made longer than what the save writes, so equality with SAVED also
            // proves that the tail was cut off. The folder mode 0555 lets the player in but allows
            // no new entry.
            return put(p, world()["player.dat"] + "notes of an older save\n") && own(p, UNPRIVILEGED) &&
                   chmod(p.c_str(), 0640) == 0 && chmod(dir.c_str(), 0555) == 0;
        },
        [](const std::string &dir, pid_t) {
            EXPECT_EQ(slurp(dir + "/player.dat"), SAVED);
            EXPECT_EQ(mode_of(dir + "/player.dat") & 07777, 0640u);
            // When the suite is not root the file was never given away, so its owner is the
            // suite's user.
            EXPECT_EQ(owner_of(dir + "/player.dat"), geteuid() == 0 ? NOBODY : geteuid());
            EXPECT_EQ(extra(dir, {}), std::vector<std::string>{});
        },
        UNPRIVILEGED);
    v.push_back(inplace);

    // The old file's owner too, where the player may give files away (root).
    v.push_back(saves(
        "player_keeps_its_owner",
        [](const std::string &dir, pid_t) {
            std::string p = dir + "/player.dat";
            // The player here is the suite's user. As root the file first goes to nobody, so a
            // save that replaced it without giving the new file back would leave it root's.
            return chmod(p.c_str(), 0640) == 0 && (geteuid() != 0 || chown(p.c_str(), NOBODY, NOBODY) == 0);
        },
        [](const std::string &dir, pid_t) {
            EXPECT_EQ(slurp(dir + "/player.dat"), SAVED);
            EXPECT_EQ(owner_of(dir + "/player.dat"), geteuid() == 0 ? NOBODY : geteuid());
            EXPECT_EQ(mode_of(dir + "/player.dat") & 07777, 0640u);
        }));

    // The old file's mode, whatever the umask; a new file gets 0666 less the umask.
    struct modecase {
        const char *name;
        mode_t mode;  // 0: no player file
        mode_t mask;
        mode_t want;
    };
    // The wanted mode for an existing file ignores the umask: with 077 a newly created file would
    // get 0600, yet 0640 must stay 0640. For a new file, 0666 less 022 gives 0644.
    const modecase modes[] = {
        {"0600_umask_022", 0600, 022, 0600}, {"0600_umask_000", 0600, 0, 0600},
        {"0640_umask_077", 0640, 077, 0640}, {"0666_umask_077", 0666, 077, 0666},
        {"new_umask_022", 0, 022, 0644},     {"new_umask_077", 0, 077, 0600},
        {"new_umask_000", 0, 0, 0666},
    };
    for (const modecase &m : modes) {
        badfile b = saves(
            std::string("player_mode_") + m.name,
            [m](const std::string &dir, pid_t) {
                std::string p = dir + "/player.dat";
                // Mode 0 stands for no player file, so the usual one written by make_world is
                // removed.
                return m.mode ? chmod(p.c_str(), m.mode) == 0 : unlink(p.c_str()) == 0;
            },
            [m](const std::string &dir, pid_t) {
                EXPECT_EQ(slurp(dir + "/player.dat"), m.mode ? SAVED : NEW_SAVED);
                EXPECT_EQ(mode_of(dir + "/player.dat") & 07777, m.want);
                EXPECT_FALSE(scratch_left(dir));
            });
        b.mask = m.mask;
        // Without a file the game makes a new character first, which needs other keys and prints
        // other messages.
        if (!m.mode) {
            b.keys = NEW_KEYS;
            b.expect = {NEWBIE, "Saving Newbie...\n"};
        }
        v.push_back(b);
    }

    // player.dat a link: the save replaces the file it points to, beside it,
    // the link stays, and the next run loads the saved character.
    struct linkcase {
        const char *name;
        const char *target;  // what player.dat points to; "@" stands for the folder
        const char *file;    // the file that holds the character, "@" again
    };
    // In the chain, player.dat points to second.link, and that one to store/real.dat.
    // "@-elsewhere" becomes a folder beside the test folder, so the save has to work outside it;
    // the dangling link names a file that the save must create.
    const linkcase links[] = {
        {"relative", "store/real.dat", "@/store/real.dat"},
        {"absolute_elsewhere", "@-elsewhere/real.dat", "@-elsewhere/real.dat"},
        {"chain", "second.link", "@/store/real.dat"},
        {"dangling", "store/fresh.dat", "@/store/fresh.dat"},
    };
    // Replaces the first "@" with the folder: "@/store/real.dat" in /tmp/x gives
    // "/tmp/x/store/real.dat". A text without "@" comes back as it is.
    auto at = [](std::string s, const std::string &dir) {
        size_t k = s.find('@');
        return k == std::string::npos ? s : s.replace(k, 1, dir);
    };
    // The same links in a sticky folder everyone may write, as /tmp: the
    // player's own are followed there too.
    for (bool sticky : {false, true})
        for (const linkcase &l : links) {
            bool fresh = std::string(l.name) == "dangling";
            bool chain = std::string(l.name) == "chain";
            player who = sticky ? UNPRIVILEGED : SELF;
            // Must agree with what Ends works out for this case, so that the second run plays as
            // the same user as the first.
            bool unprivileged = sticky && geteuid() == 0;
            badfile b = saves(
                std::string("player_symlink_") + l.name + (sticky ? "_sticky" : ""),
                [=](const std::string &dir, pid_t) {
                    std::string file = at(l.file, dir);
                    std::string folder = file.substr(0, file.rfind('/'));
                    std::string p = dir + "/player.dat", second = dir + "/second.link";
                    mkdir(folder.c_str(), 0755);
                    // Moves the usual player file to where the link will point, so the character
                    // is loaded through the link before it is saved through it.
                    if (!fresh && rename(p.c_str(), file.c_str()) != 0)
                        return false;
                    if (fresh && unlink(p.c_str()) != 0)
                        return false;
                    if (chain && (symlink("store/real.dat", second.c_str()) != 0 || !own(second, who)))
                        return false;
                    // Links, target folder and file all go to the player, since the sticky cases
                    // test links the player owns. The folder's mode comes last: 01777 is the
                    // sticky bit with write permission for everyone.
                    return symlink(at(l.target, dir).c_str(), p.c_str()) == 0 && own(p, who) &&
                           own(folder, who) && (fresh || own(file, who)) &&
                           (!sticky || chmod(dir.c_str(), 01777) == 0);
                },
                [=](const std::string &dir, pid_t) {
                    std::string file = at(l.file, dir);
                    std::string folder = file.substr(0, file.rfind('/'));
                    // The link must still be a link with the same target; a save that renamed its
                    // scratch file over player.dat would have replaced it.
                    EXPECT_EQ(link_of(dir + "/player.dat"), at(l.target, dir));
                    EXPECT_EQ(slurp(file), fresh ? NEW_SAVED : SAVED);
                    EXPECT_FALSE(scratch_left(dir));
                    EXPECT_FALSE(scratch_left(folder));
                    loads_again(dir, "777", unprivileged);
                    // The "elsewhere" folder lies outside the test folder, where the remove_world
                    // in Ends does not reach.
                    if (folder != dir + "/store")
                        remove_world(folder);
                },
                who);
            if (fresh) {
                b.keys = NEW_KEYS;
                b.expect = {NEWBIE, "Saving Newbie...\n"};
            }
            v.push_back(b);
        }

    // A neighbour's links in a sticky folder everyone may write: followed
    // only where the kernel's rule for such folders would follow them (the
    // player's own links, or the folder owner's), whatever the machine's
    // setting, at every hop. The game plays as nobody; the neighbour is
    // another user. Refused, the file counts as unreadable and nothing of
    // the player's is touched.
    struct neighbourcase {
        const char *name;
        const char *target;     // what player.dat points to
        const char *trap;       // the neighbour's link in shared/, or none
        const char *trap_to;    // and where it points
        bool folder_owners;     // the folder and the links are the neighbour's own
    };
    // In "a_folder_on_the_way" the path shared/way/mine goes through the neighbour's link way to
    // ../keep and so ends at keep/mine: the file's name is no link, but a folder before it is. In
    // the last case the neighbour owns both the link and the folder, so the link is followed.
    const neighbourcase neighbours[] = {
        {"to_the_players_file", "keep/mine", nullptr, nullptr, false},
        {"dangling_into_my_folder", "keep/fresh", nullptr, nullptr, false},
        {"second_in_a_chain", "shared/trap", "shared/trap", "../keep/mine", false},
        {"a_folder_on_the_way", "shared/way/mine", "shared/way", "../keep", false},
        {"of_the_owner_followed", "keep/mine", nullptr, nullptr, true},
    };
    // A user number that is neither root's nor nobody's, so the link's owner is not the player
    // and, unless the case changes it, not the folder's owner.
    constexpr uid_t NEIGHBOUR = 1;
    for (const neighbourcase &n : neighbours) {
        badfile b = saves(
            std::string("player_neighbours_link_") + n.name,
            [=](const std::string &dir, pid_t) {
                std::string p = dir + "/player.dat", keep = dir + "/keep";
                uid_t linker = n.trap ? NOBODY : NEIGHBOUR;  // a chain begins with the player's own link
                // keep and the character in it belong to the player, so if the game did follow the
                // link, the file permissions would not stop the save.
                bool ok = mkdir(keep.c_str(), 0755) == 0 && lchown(keep.c_str(), NOBODY, NOBODY) == 0 &&
                          rename(p.c_str(), (keep + "/mine").c_str()) == 0 &&
                          lchown((keep + "/mine").c_str(), NOBODY, NOBODY) == 0 &&
                          symlink(n.target, p.c_str()) == 0 && lchown(p.c_str(), linker, linker) == 0 &&
                          chmod(dir.c_str(), 01777) == 0;
                // The trap gets a sticky folder of its own, which tests the rule at a later hop:
                // player.dat itself is then the player's own link and may be followed.
                if (n.trap) {
                    std::string shared = dir + "/shared", trap = dir + "/" + n.trap;
                    ok = ok && mkdir(shared.c_str(), 0755) == 0 && chmod(shared.c_str(), 01777) == 0 &&
                         symlink(n.trap_to, trap.c_str()) == 0 && lchown(trap.c_str(), NEIGHBOUR, NEIGHBOUR) == 0;
                }
                // Makes the link's owner and the folder's owner the same user, the one arrangement
                // here in which another user's link is followed.
                if (n.folder_owners)
                    ok = ok && chown(dir.c_str(), NEIGHBOUR, NEIGHBOUR) == 0;
                return ok;
            },
            [=](const std::string &dir, pid_t) {
                EXPECT_EQ(link_of(dir + "/player.dat"), n.target);
                EXPECT_EQ(slurp(dir + "/keep/mine"), n.folder_owners ? SAVED : world()["player.dat"]);
                EXPECT_EQ(owner_of(dir + "/keep/mine"), NOBODY);
                EXPECT_EQ(mode_of(dir + "/keep/mine") & 07777, 0644u);
                // Were the dangling link taken for a missing player file, a new character would be
                // saved here.
                EXPECT_FALSE(std::filesystem::exists(dir + "/keep/fresh"));
                EXPECT_FALSE(scratch_left(dir + "/keep"));
                EXPECT_EQ(extra(dir, {"keep", "shared"}), std::vector<std::string>{});
            },
            NOT_OWNER);
        if (!n.folder_owners) {
            // A refused link counts as an unreadable file and not as a missing one, so neither the
            // new player's greeting nor the prompt may appear.
            b.expect = {PLAYER_ERR};
            b.reject = {NEWBIE, PROMPT};
        }
        v.push_back(b);
    }
}

// Puts together all cases: those common to the six files, then for each file its limits and
// malformed values, and last the saves. The names at, under and over refer to the longest line
// that still fits.
std::vector<badfile> cases()
{
    std::vector<badfile> v;
    for (auto &c : CAPS)
        common(v, c[0]);

    const std::string w = world()["room.dat"];
    // A piece holds 79 characters with the line end, so 78 letters and their line end fill it
    // exactly, while 79 letters push the line end into the next piece.
    const std::string l77 = rep('a', 77), l78 = rep('b', 78), l79 = rep('c', 79), l1000 = rep('d', 1000);
    auto room1 = [&](const std::string &line) {
        return "~\nThe square.\n" + line + "\nThe end of the square.\n~\nThe chapel.\n~\nThe tower.\n~\n_\n";
    };
    // Read whole, or in pieces of 79 printed one after the other: the line shows whole either way.
    v.push_back(bad("room_line_under", "room.dat", TEXT, room1(l77), {l77 + "\nThe end of the square.\n"}));
    v.push_back(bad("room_line_at", "room.dat", TEXT, room1(l78), {l78 + "\nThe end of the square.\n"}));
    v.push_back(bad("room_line_over", "room.dat", TEXT, room1(l79), {l79 + "\nThe end of the square.\n"}));
    v.push_back(bad("room_line_far_over", "room.dat", TEXT, room1(l1000), {l1000 + "\nThe end of the square.\n"}));
    // The 79 letters fill the first piece, so the second begins with "~" in the middle of a line.
    // No text is expected; the case asks only what Ends asks of each run.
    v.push_back(bad("room_separator_inside_long_line", "room.dat", TEXT, room1(rep('e', 79) + "~tail")));
    v.push_back(bad("room_200", "room.dat", TEXT, rooms(200), {"Room 1.\n", "Room 200.\n"}, {},
                 "x\rwarp\n200\n\nlook\nquit\n"));
    v.push_back(bad("room_201", "room.dat", TEXT, rooms(201),
                 {"\n\aError, ROOM.DAT holds 201 rooms; at most 200 fit.\n\n"}, {PROMPT}));
    // The message gives the full 5000, so counting has to go on after the limit of 200 is passed.
    v.push_back(bad("room_5000", "room.dat", TEXT, rooms(5000), {"ROOM.DAT holds 5000 rooms"}, {PROMPT}));
    v.push_back(bad("room_no_end_marker", "room.dat", TEXT, "~\nThe square.\n~\nThe chapel.\n~\nThe tower.\n~\n",
                 {"The square.\n", "The chapel.\n"}));
    v.push_back(bad("room_last_unclosed", "room.dat", TEXT, "~\nThe square.\n~\nThe chapel.\n~\nThe tower.\n",
                 {"The square.\n", "The chapel.\n"}));
    v.push_back(bad("room_no_separator", "room.dat", TEXT, "Just some text.\n_\n",
                 {"\n\aError, ROOM.DAT holds no rooms.\n\n"}, {PROMPT, "Just some text."}));
    // The first "~" opens room 1 and the second closes it empty, so the chapel is room 2. Text
    // before the first separator belongs to no room and must not be shown.
    v.push_back(bad("room_empty_room", "room.dat", TEXT, "Notes.\n~\n~\nThe chapel.\n~\n_\n", {"The chapel.\n"},
                 {"Notes."}));

    // Exits: values outside the world are no exits; bad characters stop the reading.
    v.push_back(bad("ways_outside_world", "ways.dat", TEXT, "5,-1,201,32767,-32768,4,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n",
                 {"Alas, you cannot go that way...\n"}, {"The chapel.\n"}));
    v.push_back(bad("ways_huge_numbers", "ways.dat", TEXT,
                 rep('9', 1000) + ",-" + rep('9', 50) + ",99999999999,0,0,0,\n0,1,0,0,0,0,\n",
                 {"Alas, you cannot go that way...\n"}));
    // The blanks count as white space before the first number and not as a row, so going north
    // still leads to room 2.
    v.push_back(bad("ways_long_blank_line", "ways.dat", TEXT, rep(' ', 5000) + "\n2,0,0,3,0,0,\n0,1,0,0,0,0,\n",
                 {"The chapel.\n"}));
    // The exit north is read before the "x" is met and must keep its value.
    v.push_back(bad("ways_stray_character", "ways.dat", TEXT, "2,0,x,3,0,0,\n0,1,0,0,0,0,\n", {"The chapel.\n"}));
    v.push_back(bad("ways_signs_only", "ways.dat", TEXT, "-,+,--,++,\n", {"Alas, you cannot go that way...\n"}));
    v.push_back(bad("ways_extra_rows", "ways.dat", TEXT, world()["ways.dat"] + rep('1', 10) + ",\n5,5,5,5,5,5,\n",
                 {"The chapel.\n"}));
    v.push_back(bad("ways_blocked", "ways.dat", TEXT, "200,0,0,0,0,0,\n", {"Alas, you cannot go that way...\n"}));

    // Objects.
    const std::string lamp = "1,0,0,0,0,0,0,0";
    v.push_back(bad("obj_49", "obj.dat", TEXT, objects(50, 49), {"A stone lies here.\n"}));
    v.push_back(bad("obj_50", "obj.dat", TEXT, objects(51, 50),
                 {"\n\aError, OBJ.DAT names 51 objects; at most 50 fit.\n\n"}, {PROMPT}));
    // The 16 characters of "TYPES OF OBJ'S: " put the header's digit at index 16. The number is
    // clamped to 32767, and as the highest index it means one object more, hence 32768.
    v.push_back(bad("obj_header_huge", "obj.dat", TEXT, objects(1, 0).replace(16, 1, "99999999999999999999"),
                 {"OBJ.DAT names 32768 objects; at most 50 fit."}, {PROMPT}));
    v.push_back(bad("obj_header_negative", "obj.dat", TEXT, objects(2, -5), {PROMPT}, {"A stone lies here."}));
    // The file ends after 2 of the 41 records the header promises, and those two must still be in
    // the game.
    v.push_back(bad("obj_header_short_of_records", "obj.dat", TEXT, objects(2, 40), {"A stone lies here.\n"}));
    // The header line is 18 characters long with its digit and line end, so the text left begins
    // with the first object's numbers.
    v.push_back(bad("obj_header_missing", "obj.dat", TEXT, objects(1, 0).substr(18), {PROMPT}));
    v.push_back(bad("obj_title_at", "obj.dat", TEXT, obj_with(lamp, l78, "a brass lamp", "lamp"),
                 {l78 + "\n", "You get a brass lamp.\n"}));
    // One character too long for the title, so the rest shifts into the lines after it; the game
    // must still reach the prompt.
    v.push_back(bad("obj_title_over", "obj.dat", TEXT, obj_with(lamp, l79, "a brass lamp", "lamp"), {PROMPT}));
    v.push_back(bad("obj_title_far_over", "obj.dat", TEXT, obj_with(lamp, l1000, "a brass lamp", "lamp"), {PROMPT}));
    v.push_back(bad("obj_small_at", "obj.dat", TEXT, obj_with(lamp, "A lamp.", rep('s', 38), "lamp"),
                 {"You get " + rep('s', 38) + ".\n"}));
    v.push_back(bad("obj_small_far_over", "obj.dat", TEXT, obj_with(lamp, "A lamp.", rep('s', 1000), "lamp"), {PROMPT}));
    // With 28 letters the first synonym just fits, and the lamp is then taken by its second
    // synonym.
    v.push_back(bad("obj_syn_at", "obj.dat", TEXT, obj_with(lamp, "A lamp.", "a brass lamp", rep('y', 28)),
                 {"You get a brass lamp.\n"}));
    v.push_back(bad("obj_syn_far_over", "obj.dat", TEXT, obj_with(lamp, "A lamp.", "a brass lamp", rep('y', 1000)),
                 {PROMPT}));
    v.push_back(bad("obj_numbers_huge", "obj.dat", TEXT,
                 obj_with("99999999999,-99999999999,99999,99999,99999,99999,99999,99999", "A lamp.", "a lamp", "lamp"),
                 {PROMPT}, {"A lamp.\n"}));
    // The last number is the slot the object is worn in. The keys try the commands that deal with
    // worn and held things, so a slot of 99 used as an index would be caught by the sanitizer.
    v.push_back(bad("obj_slot_outside", "obj.dat", TEXT,
                 obj_with("1,0,0,0,0,0,0,99", "A lamp.", "a brass lamp", "lamp"), {"You can't wear that!\n"}, {},
                 "x\rget lamp\nwear lamp\nwield lamp\nhold lamp\nremove lamp\nequ\nquit\n"));
    v.push_back(bad("obj_slot_negative", "obj.dat", TEXT,
                 obj_with("1,0,0,0,0,0,0,-3", "A lamp.", "a brass lamp", "lamp"), {"You can't wear that!\n"}, {},
                 "x\rget lamp\nwear lamp\nremove lamp\nequ\nquit\n"));
    v.push_back(bad("obj_room_outside", "obj.dat", TEXT, obj_with("-7,0,0,0,0,0,0,0", "A lamp.", "a lamp", "lamp"),
                 {"You do not see that here.\n"}));

    // NPCs.
    const std::string guard = "1,0,20,0,0,100,0,50,10,1,0,1,4,0";
    // The counts of all types add up: 60 and 40 make exactly the 100 that fit, and 41 in the next
    // case is one too many.
    v.push_back(bad("npc_100", "npc.dat", TEXT, npcs({"60", "40"}), {"A rat is here.\n"}));
    v.push_back(bad("npc_101", "npc.dat", TEXT, npcs({"60", "41"}), {"\n\aError, NPC.DAT makes more than 100 NPCs.\n\n"},
                 {PROMPT}));
    v.push_back(bad("npc_count_huge", "npc.dat", TEXT, npcs({"99999999999"}), {"NPC.DAT makes more than 100 NPCs."},
                 {PROMPT}));
    // A negative count makes no NPC, and the type after it must still be read from the right
    // place.
    v.push_back(bad("npc_count_negative", "npc.dat", TEXT, npcs({"-2", "1"}), {"A rat is here.\n"}));
    // The header line of npcs({"1"}) is 18 characters long, as in obj.dat, and is swapped for one
    // that promises far more types than the file holds.
    v.push_back(bad("npc_header_huge", "npc.dat", TEXT,
                 "TYPES OF NPC'S: 99999999999\n" + npcs({"1"}).substr(18), {"A rat is here.\n"}));
    v.push_back(bad("npc_header_negative", "npc.dat", TEXT, "TYPES OF NPC'S: -3\n" + npcs({"1"}).substr(18), {PROMPT},
                 {"A rat is here."}));
    v.push_back(bad("npc_title_at", "npc.dat", TEXT, npc_with("1", guard, l78, "a guard", "guard"), {l78 + "\n"}));
    v.push_back(bad("npc_title_far_over", "npc.dat", TEXT, npc_with("1", guard, l1000, "a guard", "guard"), {PROMPT}));
    v.push_back(bad("npc_small_far_over", "npc.dat", TEXT, npc_with("1", guard, "A guard.", rep('s', 1000), "guard"),
                 {PROMPT}));
    v.push_back(bad("npc_syn_far_over", "npc.dat", TEXT, npc_with("1", guard, "A guard.", "a guard", rep('y', 1000)),
                 {PROMPT}));
    // The room number stays 1, so the guard must still be seen there while nearly all his other
    // numbers are out of range.
    v.push_back(bad("npc_numbers_huge", "npc.dat", TEXT,
                 npc_with("1", "1,0,99999,-99999,99999,99999,99999,99999999999,99999,99999,99999,99999,99999,99999",
                          "A guard.", "a guard", "guard"),
                 {"A guard.\n"}));
    // Room 999 does not exist. The twenty empty lines keep the game going before quit, so a ghost
    // that turned up later would be caught too.
    v.push_back(bad("npc_room_outside", "npc.dat", TEXT,
                 npc_with("3", "999,1,5,0,0,100,0,1,0,1,0,1,1,0", "A ghost.", "a ghost", "ghost"), {PROMPT},
                 {"A ghost."}, "x\rlook\n" + std::string(20, '\r') + "quit\n"));

    // Help.
    auto help = [&](const std::string &line) { return "DROP\n" + line + "\n~\nGET\n get things\n~\n_\n"; };
    v.push_back(bad("help_line_under", "help.dat", TEXT, help(l77), {"DROP\n" + l77 + "\n"}, {"GET"}));
    v.push_back(bad("help_line_at", "help.dat", TEXT, help(l78), {"DROP\n" + l78 + "\n"}, {"GET"}));
    v.push_back(bad("help_line_over", "help.dat", TEXT, help(l79), {"DROP\n" + l79 + "\n"}, {"GET"}));
    v.push_back(bad("help_line_far_over", "help.dat", TEXT, help(l1000), {"DROP\n" + l1000 + "\n"}, {"GET"}));
    v.push_back(bad("help_no_end_marker", "help.dat", TEXT, "DROP\n drop things\n", {"DROP\n drop things\n"}));
    v.push_back(bad("help_topic_too_long", "help.dat", TEXT, world()["help.dat"],
                 {"Help could not be found for that topic.\n"}, {},
                 "x\rhelp " + rep('q', 50) + "\nquit\n"));

    // The player file, hand-edited or cut short.
    const std::string nums = "27,90,80,0,0,20000,1";
    // Fifteen characters of a name are kept; in the next two cases 16 and 5000 are both cut to the
    // same 15.
    v.push_back(bad("player_name_at", "player.dat", TEXT, player_with(rep('n', 15), "the Swordpupil", nums),
                 {"Saving " + rep('n', 15) + "...\n"}));
    v.push_back(bad("player_name_over", "player.dat", TEXT, player_with(rep('n', 16), "the Swordpupil", nums),
                 {"Saving " + rep('n', 15) + "...\n"}));
    v.push_back(bad("player_name_far_over", "player.dat", TEXT, player_with(rep('n', 5000), "the Swordpupil", nums),
                 {"Saving " + rep('n', 15) + "...\n"}));
    v.push_back(bad("player_title_at", "player.dat", TEXT, player_with("Tester", rep('t', 69), nums),
                 {"Tester " + rep('t', 69) + " (level 1)"}));
    v.push_back(bad("player_title_far_over", "player.dat", TEXT, player_with("Tester", rep('t', 5000), nums),
                 {"Tester " + rep('t', 69) + " (level 1)"}));
    // Each number stops at the end of its type: 32767 and -32768 for 16 bits, 4294967295 for the
    // unsigned 32-bit experience. The level is held to 30, the highest there is.
    v.push_back(bad("player_numbers_huge", "player.dat", TEXT,
                 player_with("Tester", "the Swordpupil", "99999,99999,-99999,99999999999,99999999999,99999,99999"),
                 {"You have 32767(32767) hit, 32767(32767) mana and -32768(-32768) movement points.\n",
                  "You have scored 4294967295 exp, and have 32767 gold coins.\n", "(level 30)"}));
    v.push_back(bad("player_numbers_negative", "player.dat", TEXT,
                 player_with("Tester", "the Swordpupil", "-5,-5,-5,-5,-5,-5,-5"),
                 {"You have scored 0 exp", "(level 1)"}));
    v.push_back(bad("player_level_over", "player.dat", TEXT, player_with("Tester", "the Swordpupil", "27,90,80,0,0,20000,31"),
                 {"You're already at the highest level possible!\n", "(level 30)"}));
    // The prompt's percentage would divide by a maximum of zero here; it must show 0%.
    v.push_back(bad("player_zero_maxima", "player.dat", TEXT, player_with("Tester", "the Swordpupil", "0,0,0,0,0,0,1"),
                 {"<0hp 0m 0mv leader: 0%>"}));
    v.push_back(bad("player_cut_in_number", "player.dat", TEXT, "Tester\nthe Swordpupil\n27,9", {"Saving Tester...\n"}));
    v.push_back(bad("player_name_only", "player.dat", TEXT, "Tester", {"Saving Tester...\n"}));
    // Reading stops at the "x", so 27 is the only number taken and mana stays 0.
    v.push_back(bad("player_stray_characters", "player.dat", TEXT, "Tester\nthe Swordpupil\n27,x0,80\n",
                 {"You rise a level!", "hit, 0(0) mana"}));
    savecases(v);
    return v;
}

// Found by googletest through the namespace of badfile, so it has to stay in the same one; without
// it a failure would print the raw bytes of the structure.
void PrintTo(const badfile &c, std::ostream *os)
{
    *os << c.name;
}

class BadFile : public testing::TestWithParam<badfile> {};

// Runs one case from folder to verdict. All cases share the same demands: the game ends in time,
// by itself, with status 1 and no sanitizer report, and it either reached play or named the file.
// The case's own texts are checked after that.
TEST_P(BadFile, Ends)
{
    const badfile &c = GetParam();
    // A game that ends before it reads its keys closes the pipe, and the write in play would then
    // kill the whole suite with this signal.
    signal(SIGPIPE, SIG_IGN);
    if (c.who == NOT_OWNER && geteuid() != 0)
        GTEST_SKIP() << "files of another user's need the tests to run as root";
    std::string dir = make_world(c);
    bool unprivileged = (c.how == UNREADABLE || c.who != SELF) && geteuid() == 0;
    outcome r = play(dir, c.keys, unprivileged, 20, &c);
    // Must come before remove_world, because it looks at the files the game left. It is skipped
    // when the game never ran.
    if (r.status != 125 && r.status != 124 && c.check)
        c.check(dir, r.pid);
    remove_world(dir);
    // The empty output tells a failed start from a game that ran and happened to return the same
    // status.
    if (r.status == 125 && r.out.empty())
        GTEST_SKIP() << "could not start the game as an unprivileged user, which a file without read "
                        "permission needs when the tests run as root";
    ASSERT_NE(r.status, 124) << "the folder could not be made ready";

    ASSERT_TRUE(r.finished) << "the game hung\n" << shown(r.out);
    ASSERT_FALSE(r.signaled) << shown(r.out);
    // The game's own exit status is 1 after play and after an error alike; a sanitizer would give
    // 86.
    EXPECT_EQ(r.status, 1) << shown(r.out);
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
    // Either the game is played, or it ends with a message that names the file.
    bool played = r.out.find("leader: ") != std::string::npos;
    // Without a prompt the game ended while loading, and then it must have said which file was at
    // fault.
    if (!played) {
        EXPECT_NE(r.out.find(caps(c.file)), std::string::npos) << shown(r.out);
    }
    for (const std::string &e : c.expect)
        EXPECT_NE(r.out.find(e), std::string::npos) << "expected: " << shown(e) << "\n" << shown(r.out);
    for (const std::string &e : c.reject)
        EXPECT_EQ(r.out.find(e), std::string::npos) << "not expected: " << e << "\n" << shown(r.out);
}

// Each case becomes a test of its own, such as Files/BadFile.Ends/room_201, which is the name to
// filter by when running just one.
INSTANTIATE_TEST_SUITE_P(Files, BadFile, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<badfile> &i) { return i.param.name; });

}  // namespace
