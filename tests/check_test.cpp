// The world checker, run as a program on small worlds: one fault each and
// the exact report expected, a clean world, the map, the command line.
#include "fixture.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The leading byte 1 marks a body that is an instruction to world_dir and not file text. No real
// body in the tables may begin with that byte, or it would be skipped when the files are written.
const char *const MISSING = "\x01missing";
// More bodies that stand for something other than a file's text.
const char *const FIFO = "\x01" "fifo";
// Becomes a symbolic link to a device that never reports an end, so a reader that opened it and
// looped to the end of file would not return.
const char *const DEVICE = "\x01" "link to /dev/zero";
// The literal is split because a hex escape takes as many hex digits as follow it: written in one
// piece, \x01f would be read as the single byte 0x1f and "older" would be left.
const char *const FOLDER = "\x01" "folder";

std::string help_for_all()
{
    std::string h;
    for (const char *t : {"!", "COLOR", "BRIEF", "DONATE", "DROP", "EQUIPMENT", "GET", "HOLD",
                          "INVENTORY", "LOOK", "RECITE", "REMOVE", "ROOMNUM", "SHELL", "VERBOSE",
                          "WARP", "WAYS", "WEAR", "WIELD", "QUICK"})
        h += std::string(t) + "\n about " + t + "\n~\n";
    // The last four characters are "~\n_\n". The fault table cuts off two of them to lose the end
    // marker, or four to leave the last entry open, so the ending must keep this exact form.
    return h + "_\n";
}

// Three rooms, every exit with a way back, a helmet in room 1, two dogs
// placed at random, help for every topic of the short screen.
files clean_world()
{
    return {
        {"room.dat", "~\nThe square.\nA wide square.\n~\nThe chapel.\nDonations land here.\n"
                     "~\nThe tower top.\n~\n_\n"},
        {"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n"},
        {"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA dented helmet lies here.\n"
                    "a dented helmet\nhelmet\ndented\nnull\ncap\n"},
        {"npc.dat", "TYPES OF NPC'S: 1\n2\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\n"
                    "A stray dog sniffs about.\na stray dog\ndog\nstray\nnull\nnull\n"},
        {"help.dat", help_for_all()},
    };
}

// A world in a temporary folder, removed again with the object.
struct world_dir {
    // Set once by the constructor and used by the destructor, so it must go on naming the folder
    // that this object made.
    std::string path;
    // Makes the folder and fills it before returning, so a checker started on the next line finds
    // the whole world. The object must stay in scope as long as a command uses the folder, and it
    // is not meant to be copied: a copy's destructor would remove the same folder.
    explicit world_dir(const files &f)
    {
        // A writable array and not a string literal, because mkdtemp puts the name it chose over
        // the six X characters.
        char tmpl[] = "/tmp/orlesk-check-XXXXXX";
        path = mkdtemp(tmpl);
        // Handles one entry in two stages: the marker bodies make a special file or nothing, then
        // ordinary text is written through a stream.
        for (auto &[name, body] : f) {
            std::string p = path + "/" + name;
            // Skipped before anything is created, so the checker meets a name that is not there at
            // all, which differs from an empty file.
            if (body == MISSING)
                continue;
            if (body == FIFO)
                mkfifo(p.c_str(), 0644);
            else if (body == DEVICE)
                symlink("/dev/zero", p.c_str());
            else if (body == FOLDER)
                std::filesystem::create_directory(p);
            // The special file already exists here. Going on to the stream would be wrong for each
            // kind: opening a FIFO for writing waits for a reader, the link would send the marker
            // text to the device, and a folder cannot be opened for writing.
            if (body[0] == '\x01')
                continue;
            // Binary mode keeps carriage returns and NUL bytes as the tests wrote them. The stream
            // is local to the loop body, so it is flushed and closed before the next file is
            // begun.
            std::ofstream out(p, std::ios::binary);
            out << body;
        }
    }
    // Removes a symbolic link itself and not what it points to, so the link to /dev/zero is
    // cleared away like a plain file.
    ~world_dir() { std::filesystem::remove_all(path); }
};

// What a finished command leaves behind for a test to compare: its captured output and how it
// ended.
struct result {
    // Holds standard output alone, unless the command line itself sends standard error to the same
    // place with 2>&1.
    std::string out;
    // The exit code of the command, or -1 when it did not exit by itself, for example when a
    // signal ended it. No expected code in these tests is -1, so a crash fails the comparison.
    int status;
};

// Runs the command through the system shell and waits for it, so redirections, "cd ... &&" and
// several arguments work as they would when typed.
result shell(const std::string &command)
{
    // The "r" mode connects the command's standard output to this stream; its standard error still
    // goes to the test's own unless redirected.
    FILE *p = popen(command.c_str(), "r");
    result r;
    char buf[4096];
    size_t n;
    // Reads until the command closes its end. Stopping early could leave a command with much
    // output, such as a map of 200 rooms, stuck on a full pipe or ended by a signal. The length is
    // passed to append because the output may hold NUL bytes.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    // Waits for the command and returns its wait status, which is not yet the exit code: an exit
    // code of 2 has to be taken out with WEXITSTATUS.
    int st = pclose(p);
    // WEXITSTATUS means something only after a normal exit, hence the test before it.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The checker with these arguments, as the shell reads them.
result run(const std::string &args)
{
    // The arguments are joined on without quotes, which lets a caller add redirections. It also
    // means a path must hold no blanks or shell characters; the folders made by world_dir fulfil
    // this.
    return shell(std::string(ORLESK_CHECK) + " " + args);
}

// Makes lines of an exact length for the rows that test a limit, where one character more or less
// decides between silence and a report.
std::string repeat(char c, int n)
{
    // The count must not be negative: the cast would turn -1 into the largest size there is, and
    // the string could not be built.
    return std::string((size_t)n, c);
}

// 201 rooms of one line each.
std::string rooms(int count)
{
    std::string s = "~\n";
    // Each pass adds a text line and the separator that closes the room, which is also the one
    // that opens the next. The count is free, so the same function gives the world that just fits
    // (200) and the one that is a room too large (201).
    for (int i = 1; i <= count; i++)
        s += "Room " + std::to_string(i) + ".\n~\n";
    // After the last closing separator comes the end marker, so the worlds built here draw no
    // report about an open room or a missing end.
    return s + "_\n";
}

// Rooms 1 to count in a line, north to the next and south back.
std::string chain(int count)
{
    // One row of six values per room, with only north and south ever filled.
    std::string s;
    // Room 1 gets 0 to the south from i - 1, and the last room gets 0 to the north by the test on
    // count. With 200 rooms the row of room 199 is "200,198,0,0,0,0,", and a 200 in an exit is a
    // blocked one, so room 200 exists but cannot be walked to. Two tests depend on that.
    for (int i = 1; i <= count; i++)
        s += std::to_string(i < count ? i + 1 : 0) + "," + std::to_string(i - 1) + ",0,0,0,0,\n";
    return s;
}

// One row of the table: what to change in the clean world and what the checker must then print.
struct fault {
    // Free text; casename turns it into the last part of the test's name, so two rows must still
    // differ after that conversion and its cut.
    const char *name;
    // Files not named here keep the text of clean_world, and a name may carry one of the marker
    // bodies.
    files change;           // files replaced (MISSING: removed)
    // A null pointer stands for a world that must draw no report; such rows mark the side of a
    // limit that is still allowed. The text also decides the exit code that Reported expects.
    const char *expected;   // the whole report
};

// A row must list side effects of its fault too. In the wrapped separator row, 79 x's are followed
// by "~ and more". The game's second piece starts with "~", so an extra room without text arises
// between it and the real separator, and the three rooms become four. ways.dat still has three
// rows, hence the third line of that report. Where several files are named, room.dat comes first.
// Many limits have a pair of rows, such as 79 and 80 characters for the screen's width, and should
// be changed together.
const fault faults[] = {
    // ---- room.dat ----
    {"room file missing", {{"room.dat", MISSING}},
     "room.dat:0: error: cannot open the file (missing or unreadable)\n"},
    {"wrapped line taken as a separator",
     {{"room.dat", "~\nThe square.\n" + repeat('x', 79) + "~ and more\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:3: error: line longer than 78 characters: its piece from character 80 begins with \"~\" and is taken as a room separator\n"
     "room.dat:3: warning: room 2 has no text\n"
     "ways.dat:4: error: the file ends after the row of room 3, but room.dat holds 4 rooms: room 4 gets no exits\n"},
    {"wrapped line taken as the end marker",
     {{"room.dat", "~\nThe square.\n~\nThe chapel.\n" + repeat('x', 79) + "_ and more\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:5: error: line longer than 78 characters: its piece from character 80 begins with \"_\" and is taken as the end marker\n"
     "ways.dat:1: error: the north exit of room 1 leads to room 2, which does not exist (rooms are 1 to 1; 0 is no exit, 200 a blocked one)\n"
     "ways.dat:1: error: the east exit of room 1 leads to room 3, which does not exist (rooms are 1 to 1; 0 is no exit, 200 a blocked one)\n"
     "ways.dat:2: warning: room.dat holds 1 room, but ways.dat has 3 rows: the rows after the row of room 1 are never read\n"},
    {"separator line too long",
     {{"room.dat", "~\nThe square.\n~\nThe chapel.\n~" + repeat('-', 78) + "The tower top.\n~\n_\n"}},
     "room.dat:5: error: separator line longer than 78 characters: its rest is shown as a line of room 3\n"},
    {"room without text",
     {{"room.dat", "~\nThe square.\n~\nThe chapel.\n~\n~\n_\n"}},
     "room.dat:5: warning: room 3 has no text\n"},
    {"empty brief line",
     {{"room.dat", "~\nThe square.\n~\n\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:4: warning: the first line of room 2, its brief form, is empty\n"},
    {"brief line too long",
     {{"room.dat", "~\n" + repeat('s', 80) + "\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:2: warning: the first line of room 1 is longer than 78 characters: brief mode shows only its first 79, without a line end\n"},
    // A screen line holds 79 characters: tabs go to the next multiple of 8
    // and a UTF-8 letter is one character. The first line has its own warning.
    {"room line at the screen's width", {{"room.dat", "~\nThe square.\n" + repeat('w', 79) + "\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     nullptr},
    {"room line one over the screen's width", {{"room.dat", "~\nThe square.\n" + repeat('w', 80) + "\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:3: warning: line 80 characters wide, more than the 79 of a screen line: the terminal wraps it mid-word\n"},
    {"room line widened by a tab", {{"room.dat", "~\nThe square.\n\t" + repeat('w', 72) + "\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:3: warning: line 80 characters wide, more than the 79 of a screen line: the terminal wraps it mid-word\n"},
    {"room line widened by tabs between words", {{"room.dat", "~\nThe square.\nww\tww\t" + repeat('w', 64) + "\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:3: warning: line 80 characters wide, more than the 79 of a screen line: the terminal wraps it mid-word\n"},
    {"room line of UTF-8 letters at the screen's width", {{"room.dat", "~\nThe square.\n" + repeat('w', 40) + [] { std::string s; for (int i = 0; i < 39; i++) s += "\xc3\xa9"; return s; }() + "\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     nullptr},
    {"room line too wide in a later room", {{"room.dat", "~\nThe square.\n~\nThe chapel.\n" + repeat('w', 120) + "\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:5: warning: line 120 characters wide, more than the 79 of a screen line: the terminal wraps it mid-word\n"},
    {"wide lines before the first room are never shown", {{"room.dat", repeat('w', 90) + "\n~\nThe square.\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     nullptr},
    {"last room not closed",
     {{"room.dat", "~\nThe square.\n~\nThe chapel.\n~\nThe tower top.\n_\n"}},
     "room.dat:6: error: text after the last separator is no room: close the last room with a \"~\" line\n"
     "ways.dat:1: error: the east exit of room 1 leads to room 3, which does not exist (rooms are 1 to 2; 0 is no exit, 200 a blocked one)\n"
     "ways.dat:3: warning: room.dat holds 2 rooms, but ways.dat has 3 rows: the rows after the row of room 2 are never read\n"},
    {"no end marker",
     {{"room.dat", "~\nThe square.\n~\nThe chapel.\n~\nThe tower top.\n~\n"}},
     "room.dat:8: warning: no end marker: the rooms end at the end of the file\n"},
    {"no rooms", {{"room.dat", "Just a note.\n_\n"}},
     "room.dat:1: error: no rooms: each room is the text between two lines that begin with \"~\"\n"},
    {"201 rooms", {{"room.dat", rooms(201)}},
     "room.dat:401: error: room 201 begins here: the file holds 201 rooms, at most 200 fit\n"},
    {"200 rooms fit but the last is out of reach", {{"room.dat", rooms(200)}, {"ways.dat", chain(200)}},
     "room.dat:399: warning: room 200 cannot be reached on foot from room 1 (an exit of value 200 is a blocked one: only fleeing takes it)\n"},

    // ---- ways.dat ----
    {"exit file missing", {{"ways.dat", MISSING}},
     "ways.dat:0: error: cannot open the file (missing or unreadable)\n"},
    {"exit to a room outside the world", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,4,\n0,0,1,0,0,0,\n"}},
     "ways.dat:2: error: the down exit of room 2 leads to room 4, which does not exist (rooms are 1 to 3; 0 is no exit, 200 a blocked one)\n"},
    {"negative exit", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,-1,0,0,\n"}},
     "ways.dat:3: error: the east exit of room 3 leads to room -1, which does not exist (rooms are 1 to 3; 0 is no exit, 200 a blocked one)\n"},
    {"something not a number", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,x,0,0,\n0,0,1,0,0,0,\n"}},
     "ways.dat:2: error: \"x\" where the east exit of room 2 should be: reading stops here and every later exit stays 0\n"},
    {"a row short of its file end", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,\n"}},
     "ways.dat:4: error: the file ends inside the row of room 3, before its down exit\n"},
    {"a row of seven values", {{"ways.dat", "2,0,0,3,0,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n"}},
     "ways.dat:1: error: the row of room 1 holds 7 numbers where a row needs 6: the 7th is read as the first exit of room 2, and the rows after it shift\n"},
    {"a row of five values", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,\n0,0,1,0,0,0,\n"}},
     "ways.dat:2: error: the row of room 2 holds 5 numbers where a row needs 6: the rest is read from line 3, and the rows after it shift\n"},
    {"rows beyond the last room", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n0,0,0,0,0,0,\n"}},
     "ways.dat:4: warning: room.dat holds 3 rooms, but ways.dat has 4 rows: the rows after the row of room 3 are never read\n"},
    {"text after the last row", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\nthe end\n"}},
     "ways.dat:4: warning: text after the row of room 3, the last room, is never read\n"},
    // One "~" line lost: room.dat holds a room less than ways.dat has rows.
    {"room count and exit rows disagree",
     {{"room.dat", "~\nThe square.\nA wide square.\nThe chapel.\nDonations land here.\n~\nThe tower top.\n~\n_\n"}},
     "ways.dat:1: error: the east exit of room 1 leads to room 3, which does not exist (rooms are 1 to 2; 0 is no exit, 200 a blocked one)\n"
     "ways.dat:3: warning: room.dat holds 2 rooms, but ways.dat has 3 rows: the rows after the row of room 2 are never read\n"},
    {"a room without its row", {{"ways.dat", "2,0,0,0,0,0,\n0,1,0,0,0,0,\n"}},
     "ways.dat:3: error: the file ends after the row of room 2, but room.dat holds 3 rooms: room 3 gets no exits\n"},
    {"two rows on one line", {{"ways.dat", "2,0,0,3,0,0, 0,1,0,0,0,0,\n0,0,1,0,0,0,\n"}},
     "ways.dat:1: error: the row of room 1 holds 12 numbers where a row needs 6: the 7th is read as the first exit of room 2, and the rows after it shift\n"},
    {"room out of reach", {{"ways.dat", "2,0,0,0,0,0,\n0,1,0,0,0,0,\n0,0,0,3,0,0,\n"}},
     "room.dat:7: warning: room 3 cannot be reached on foot from room 1\n"},
    {"reached only through a blocked exit", {{"ways.dat", "2,0,0,200,0,0,\n0,1,0,0,0,0,\n0,0,0,0,0,0,\n"}},
     "room.dat:7: warning: room 3 cannot be reached on foot from room 1\n"
     "room.dat:7: warning: room 3 has no exits: a wandering NPC there is trapped (the game halts on a trapped-NPC warning) and a fight there cannot be fled\n"},
    {"room without exits, named instead of its neighbour", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,0,0,0,0,\n"}},
     "room.dat:7: warning: room 3 has no exits: a wandering NPC there is trapped (the game halts on a trapped-NPC warning) and a fight there cannot be fled\n"},
    {"room whose only exit is blocked is no dead end", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n200,0,0,0,0,0,\n"}},
     "ways.dat:1: warning: the east exit of room 1 leads to room 3, which has no way back (write \"one-way\" on the separator line of room 1 if that is meant)\n"},
    {"exit without a way back", {{"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,0,0,0,2,\n"}},
     "ways.dat:1: warning: the east exit of room 1 leads to room 3, which has no way back (write \"one-way\" on the separator line of room 1 if that is meant)\n"
     "ways.dat:3: warning: the down exit of room 3 leads to room 2, which has no way back (write \"one-way\" on the separator line of room 3 if that is meant)\n"},
    {"one-way exits marked on purpose",
     {{"room.dat", "~ ONE-WAY east\nThe square.\n~\nThe chapel.\n~ one-way: the trapdoor\nThe tower top.\n~\n_\n"},
      {"ways.dat", "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,0,0,0,2,\n"}},
     nullptr},

    // ---- obj.dat ----
    {"object file missing", {{"obj.dat", MISSING}},
     "obj.dat:0: error: cannot open the file (missing or unreadable)\n"},
    {"object header misspelt", {{"obj.dat", "TYPES OF OBJECTS: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:1: error: the first line must be the header TYPES OF OBJ'S: N, where N is the number of the last object (objects count from 0)\n"},
    {"fifty-one objects", {{"obj.dat", "TYPES OF OBJ'S: 50\n"}},
     "obj.dat:1: error: the header announces 51 objects; at most 50 fit\n"},
    {"fewer objects than the header", {{"obj.dat", "TYPES OF OBJ'S: 1\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:1: error: the header announces 2 objects, but the file holds 1\n"},
    {"more objects than the header", {{"obj.dat", "TYPES OF OBJ'S: -1\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:1: error: the header announces 0 objects, but more follow from line 2\n"},
    {"object numbers line short", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: error: the numbers line of object 0 ends after 4 of its 8 numbers (food is missing)\n"},
    {"object numbers line with a word among them", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,one,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: error: the numbers line of object 0 holds \"o\" where damroll, number 4 of its 8, should be: it and the numbers after it are not read\n"},
    {"object title where the first numbers should be", {{"obj.dat", "TYPES OF OBJ'S: 0\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: error: the numbers line of object 0 holds \"A\" where curloc, number 1 of its 8, should be: it and the numbers after it are not read\n"},
    // A synonym line lost from object 0: object 1's numbers become its
    // fourth synonym, and object 1's title stands where its numbers should.
    {"object record a line short", {{"obj.dat", "TYPES OF OBJ'S: 1\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\ndented\ncap\n"
                                                "1,0,0,0,0,0,0,0\nA fountain.\na fountain\nfountain\nnull\nnull\nnull\n"}},
     "obj.dat:9: error: text where the numbers line of object 1 should be: object 0 (from line 2) is probably a line short (or has a line too many)\n"},
    {"object numbers line with one more", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6,9\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: error: the numbers line of object 0 goes on after its 8 numbers: the rest is taken as its title\n"},
    {"object title empty", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\n\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:3: warning: the title line of object 0 is empty or blank: the game swallows it and takes the next line as the title\n"},
    {"object title after blanks", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\n  A helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:3: warning: the title line of object 0 begins with blanks: the game swallows them\n"},
    {"object title at its limit", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\n" + repeat('t', 78) + "\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     nullptr},
    {"object title one over", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\n" + repeat('t', 79) + "\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:3: error: line longer than the 78 characters of the title: the rest shifts into the short name\n"},
    {"object synonym too long", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\n" + repeat('h', 29) + "\nnull\nnull\ncap\n"}},
     "obj.dat:5: error: line longer than the 28 characters of the first synonym: the rest shifts into the second synonym\n"},
    {"last synonym too long", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\n" + repeat('c', 30) + "\n"}},
     "obj.dat:8: error: line longer than the 28 characters of the fourth synonym: it loses its last character and the rest is never read\n"},
    {"last line without its line end", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap"}},
     "obj.dat:8: error: the fourth synonym line has no line end: its last character is lost\n"},
    {"object record cut short", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\n"}},
     "obj.dat:7: error: the file ends before the third synonym\n"},
    {"object in a room outside the world", {{"obj.dat", "TYPES OF OBJ'S: 0\n4,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: error: object 0 is placed in room 4, which does not exist (rooms are 1 to 3; 0 asks for a random one)\n"},
    {"object placed nowhere", {{"obj.dat", "TYPES OF OBJ'S: 0\n-1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: error: object 0 is placed in room -1, which does not exist (rooms are 1 to 3; 0 asks for a random one)\n"},
    {"random object in a one-room world",
     {{"room.dat", "~\nThe only room.\n~\n_\n"}, {"ways.dat", "1,0,0,0,0,0,\n"},
      {"obj.dat", "TYPES OF OBJ'S: 0\n0,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: warning: object 0 asks for a random room in a one-room world: it goes to room 1\n"},
    {"wearable object that cannot be taken", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\nNull\n"}},
     "obj.dat:8: warning: object 0 can be worn but its fourth synonym begins with null, so it can never be taken\n"},
    {"scroll that cannot be taken", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,0,0,0,0,0,1,0\nA scroll.\na scroll\nscroll\nnull\nnull\nnull\n"}},
     "obj.dat:8: warning: object 0 can be recited but its fourth synonym begins with null, so it can never be taken\n"},
    {"fixture that cannot be taken", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,0,0,0,0,0,0,0\nA fountain.\na fountain\nfountain\nnull\nnull\nnull\n"}},
     nullptr},
    {"object synonym after a blank", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\n helmet\nnull\nnull\ncap\n"}},
     "obj.dat:5: warning: synonym 1 of object 0 begins with a blank: the word as a player types it never matches\n"},
    {"object synonym before a blank", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap \n"}},
     "obj.dat:8: warning: synonym 4 of object 0 ends with a blank: the word as a player types it never matches\n"},
    {"object synonym of two words", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\ndented helmet\nnull\nnull\ncap\n"}},
     nullptr},
    {"object synonym with a letter beyond ASCII", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\ncasqu\xc3\xa9\nnull\ncap\n"}},
     "obj.dat:6: warning: synonym 2 of object 0 holds byte 0xc3, which the game's line input drops: no typed word matches it\n"},
    {"object synonym with a tab", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\nnull\nnull\nca\tp\n"}},
     "obj.dat:8: warning: synonym 4 of object 0 holds byte 0x09, which the game's line input drops: no typed word matches it\n"},
    {"object synonym of 19 characters", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\n" + repeat('h', 19) + "\nnull\nnull\ncap\n"}},
     nullptr},
    {"object synonym of 20 characters", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\n" + repeat('h', 20) + "\nnull\nnull\ncap\n"}},
     "obj.dat:5: warning: synonym 1 of object 0 has 20 characters: a typed word is cut to 19, so none matches it\n"},
    {"empty object synonym", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,6\nA helmet.\na helmet\nhelmet\n\nnull\ncap\n"}},
     "obj.dat:6: warning: synonym 2 of object 0 is empty, so every word names it\n"},
    {"no such equipment slot", {{"obj.dat", "TYPES OF OBJ'S: 0\n1,5,0,1,0,0,0,18\nA helmet.\na helmet\nhelmet\nnull\nnull\ncap\n"}},
     "obj.dat:2: warning: object 0 has worn 18, no equipment slot (0 to 17): it can never be equipped\n"},

    // ---- npc.dat ----
    {"NPC file missing", {{"npc.dat", MISSING}},
     "npc.dat:0: error: cannot open the file (missing or unreadable)\n"},
    {"NPC header misspelt", {{"npc.dat", "TYPES OF NPCS: 1\n"}},
     "npc.dat:1: error: the first line must be the header TYPES OF NPC'S: N, where N is the number of NPC types\n"},
    {"NPC count not a number", {{"npc.dat", "TYPES OF NPC'S: 1\ntwo\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:2: error: \"t\" where the count of NPC type 1 should be\n"},
    {"NPC count negative", {{"npc.dat", "TYPES OF NPC'S: 1\n-2\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:2: warning: NPC type 1 has the count -2: it makes no NPC\n"},
    {"a hundred NPCs fit", {{"npc.dat", "TYPES OF NPC'S: 1\n100\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     nullptr},
    {"a hundred and one NPCs", {{"npc.dat", "TYPES OF NPC'S: 2\n\n100\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA cat.\na cat\ncat\nnull\nnull\nnull\n"}},
     "npc.dat:12: error: NPC type 2 brings the NPCs to 101; at most 100 fit\n"},
    {"fewer NPC types than the header", {{"npc.dat", "TYPES OF NPC'S: 2\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:1: error: the header announces 2 NPC types, but the file holds 1\n"},
    {"more NPC types than the header", {{"npc.dat", "TYPES OF NPC'S: 0\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:1: error: the header announces 0 NPC types, but more follow from line 2\n"},
    {"NPC numbers line short", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,1,20,0,50,90,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:3: error: the numbers line of NPC type 1 ends after 7 of its 14 numbers (exp is missing)\n"},
    {"NPC numbers line with a letter among them", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,1,20,x,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:3: error: the numbers line of NPC type 1 holds \"x\" where maxmana, number 4 of its 14, should be: it and the numbers after it are not read\n"},
    {"NPC count line goes on", {{"npc.dat", "TYPES OF NPC'S: 1\n2 dogs\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:2: error: the count line of NPC type 1 goes on after its number: the rest is read as its numbers\n"},
    // A synonym line lost from type 1: type 2's count becomes its fourth
    // synonym, and type 2's numbers stand where its count should.
    {"NPC record a line short", {{"npc.dat", "TYPES OF NPC'S: 2\n2\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nstray\nnull\n"
                                             "1\n0,0,5,0,30,95,0,10,0,1,0,1,2,0\nA cat.\na cat\ncat\nnull\nnull\nnull\n"}},
     "npc.dat:10: error: a numbers line where the count of NPC type 2 should be: NPC type 1 (from line 2) is probably a line short (or has a line too many)\n"},
    // A line too many in type 1: its last synonym stands where type 2's count should.
    {"NPC record a line long", {{"npc.dat", "TYPES OF NPC'S: 2\n2\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nstray\nnull\nnull\nhound\n"
                                            "1\n0,0,5,0,30,95,0,10,0,1,0,1,2,0\nA cat.\na cat\ncat\nnull\nnull\nnull\n"}},
     "npc.dat:10: error: text where the count of NPC type 2 should be: NPC type 1 (from line 2) is probably a line short (or has a line too many)\n"},
    {"NPC title empty", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\n\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:4: warning: the title line of NPC type 1 is empty or blank: the game swallows it and takes the next line as the title\n"},
    {"NPC title too long", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\n" + repeat('d', 90) + "\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:4: error: line longer than the 78 characters of the title: the rest shifts into the short name\n"},
    {"NPC short name too long", {{"npc.dat", "TYPES OF NPC'S: 2\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\n" + repeat('d', 39) + "\ndog\nnull\nnull\nnull\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA cat.\na cat\ncat\nnull\nnull\nnull\n"}},
     "npc.dat:5: error: line longer than the 38 characters of the short name: the rest shifts into the first synonym\n"},
    {"NPC in a room outside the world", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n9,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "npc.dat:3: error: NPC type 1 is placed in room 9, which does not exist (rooms are 1 to 3; 0 asks for random ones)\n"},
    {"NPC in room 200 of a full world",
     {{"room.dat", rooms(200)}, {"ways.dat", chain(200)},
      {"npc.dat", "TYPES OF NPC'S: 1\n1\n200,0,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\nnull\nnull\nnull\n"}},
     "room.dat:399: warning: room 200 cannot be reached on foot from room 1 (an exit of value 200 is a blocked one: only fleeing takes it)\n"
     "npc.dat:3: error: NPC type 1 is placed in room 200, which no NPC may be in (rooms are 1 to 200; 0 asks for random ones)\n"},
    {"exit file without rows", {{"ways.dat", "\n"}},
     "ways.dat:2: error: the file holds no rows: no room gets exits\n"},
    {"NPC synonym too long to type", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\ndog\n" + repeat('s', 25) + "\nnull\nnull\n"}},
     "npc.dat:7: warning: synonym 2 of NPC type 1 has 25 characters: a typed word is cut to 19, so none matches it\n"},
    {"wandering NPC named null", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\nNull\ndog\nnull\nnull\n"}},
     "npc.dat:6: warning: NPC type 1 wanders, and its first synonym, its name in the news, is null: \"The null has arrived from ...\"\n"},
    {"stationary NPC named null", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,0,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\nnull\ndog\nnull\nnull\n"}},
     nullptr},
    {"empty NPC synonym", {{"npc.dat", "TYPES OF NPC'S: 1\n1\n0,1,20,0,50,90,0,100,10,1,0,1,4,0\nA dog.\na dog\n\nnull\nnull\nnull\n"}},
     "npc.dat:6: warning: synonym 1 of NPC type 1 is empty, so every word names it\n"},

    // ---- help.dat ----
    // The game plays on without help; the checker says what is lost.
    {"help file missing", {{"help.dat", MISSING}},
     "help.dat:0: warning: cannot open the file (missing or unreadable): the game plays without it, but every HELP SUBJECT answers only that it cannot open HELP.DAT (HELP alone still shows the short screen)\n"},
    {"topics of the short screen missing", {{"help.dat", "DROP\n drop things\n~\nGETTING STARTED\n walk about\n~\n_\n"}},
     "help.dat:0: warning: no entry for these topics of the short help screen: !, COLOR, BRIEF, DONATE, EQUIPMENT, HOLD, INVENTORY, LOOK, RECITE, REMOVE, ROOMNUM, SHELL, VERBOSE, WARP, WAYS, WEAR, WIELD, QUICK\n"},
    {"wrapped help line taken as a separator", {{"help.dat", repeat('h', 79) + "~x\n" + help_for_all()}},
     "help.dat:1: error: line longer than 78 characters: its piece from character 80 begins with \"~\" and is taken as a separator\n"},
    {"last help entry not closed", {{"help.dat", help_for_all().substr(0, help_for_all().size() - 4) + "_\n"}},
     "help.dat:60: error: the last entry is not closed by a \"~\" line: the end marker would be shown as part of it\n"},
    {"help line at the screen's width", {{"help.dat", "WIDE\n" + repeat('h', 79) + "\n~\n" + help_for_all()}},
     nullptr},
    {"help line one over the screen's width", {{"help.dat", "WIDE\n" + repeat('h', 80) + "\n~\n" + help_for_all()}},
     "help.dat:2: warning: line 80 characters wide, more than the 79 of a screen line: the terminal wraps it mid-word\n"},
    {"room line beginning with a NUL byte",
     {{"room.dat", "~\nThe square.\n" + std::string(1, '\0') + "A wide square.\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:3: warning: line begins with a NUL byte: the game shows nothing of it\n"},
    {"room line with a NUL byte in it",
     {{"room.dat", "~\nThe square.\nA wide" + std::string(1, '\0') + " square.\n~\nThe chapel.\n~\nThe tower top.\n~\n_\n"}},
     "room.dat:3: warning: NUL byte after character 6: the game shows the line cut short there\n"},
    {"help without an end marker", {{"help.dat", help_for_all().substr(0, help_for_all().size() - 2)}},
     "help.dat:61: warning: no end marker: the search ends at the end of the file\n"},
};

// Adds nothing to the base class, which supplies GetParam with one row of the table for each test.
class Faults : public testing::TestWithParam<fault> {};

// Runs once per row: it lays the row's files over a clean world, runs the checker on the folder
// and compares the whole output and the exit code.
TEST_P(Faults, Reported)
{
    // A reference into the parameter kept by the framework, which outlives the test body.
    const fault &f = GetParam();
    // Starting from a world with no reports means that whatever is printed comes from the row's
    // change.
    files world = clean_world();
    // Assignment replaces a file's text. The MISSING marker is copied like any text and gets its
    // meaning later, in world_dir.
    for (auto &[name, body] : f.change)
        world[name] = body;
    // Named, so that the folder lives until the test ends; an unnamed temporary would remove it
    // before the checker ran.
    world_dir dir(world);
    result r = run(dir.path);
    // A std::string cannot be built from a null pointer, so the silent rows become an empty text
    // here.
    std::string expected = f.expected ? f.expected : "";
    // The whole text is compared, so an additional warning fails the row as surely as a missing
    // one.
    EXPECT_EQ(r.out, expected);
    // One error anywhere gives exit code 1, while warnings alone give 0: "room without text"
    // expects 0 and "exit file missing" expects 1. The colons and blanks around the word keep a
    // message that merely mentions an error from counting.
    EXPECT_EQ(r.status, expected.find(": error: ") != std::string::npos ? 1 : 0);
}

// Cut at a word's end to at most 40 characters, so that a ctest line fits a screen.
std::string casename(const testing::TestParamInfo<fault> &info)
{
    // The framework takes only letters, digits and underscores in a parameter name, and stops on
    // two equal names in one suite.
    std::string s;
    // Each other character becomes one underscore, so "UTF-8" gives UTF_8 and a comma with a blank
    // gives two. The cast is needed because isalnum is undefined for negative values, which a
    // plain char can hold.
    for (const char *p = info.param.name; *p; p++)
        s += isalnum((unsigned char)*p) ? *p : '_';
    // Shorter names pass through whole, since cutting is needed only above 40.
    if (s.size() > 40) {
        // The search starts at index 40, one past the longest result, so a word that ends exactly
        // at 40 characters is kept. In "room_line_of_UTF_8_letters_at_the_screen_s_width" index 40
        // is the underscore after "screen", and the 40 characters before it stay. In
        // "object_title_where_the_first_numbers_should_be" the last one in range is at 36, which
        // drops "should_be".
        size_t cut = s.find_last_of('_', 40);
        // Without an underscore, or with one only at the very start, there is no word end to cut
        // at, so the name is cut hard at 40 and never becomes empty.
        s.resize(cut == std::string::npos || cut == 0 ? 40 : cut);
    }
    // Where two underscores stood together, the cut removes only the later one, and a name may
    // also end in punctuation. The size test keeps at least one character.
    while (s.size() > 1 && s.back() == '_')
        s.pop_back();
    // The result is shown after the suite and test name, as in
    // Check/Faults.Reported/room_file_missing.
    return s;
}

// Makes one separate test of each row, so a failing row does not stop the others and can be run
// alone by its name.
INSTANTIATE_TEST_SUITE_P(Check, Faults, testing::ValuesIn(faults), casename);

// A FIFO would block an open, /dev/zero never ends: the checker opens only
// plain files, as the game does, and names anything else at once.
TEST(Check, NoPlainFileIsAnErrorAtOnce)
{
    // Five files by three kinds give 15 worlds, each with a single file replaced, so every reader
    // in the checker meets every kind.
    for (const char *name : {"room.dat", "ways.dat", "obj.dat", "npc.dat", "help.dat"}) {
        for (const char *kind : {FIFO, DEVICE, FOLDER}) {
            // Adding 1 to the pointer steps over the marker byte, so the trace reads like
            // "room.dat a fifo". Without the trace a failure would not tell which of the 15 worlds
            // it came from.
            SCOPED_TRACE(std::string(name) + " a " + (kind + 1));
            files world = clean_world();
            world[name] = kind;
            world_dir dir(world);
            // The steady clock is not moved by changes of the system time, which could make the
            // measured span wrong or negative.
            auto start = std::chrono::steady_clock::now();
            // Should the checker hang, timeout ends it after 5 seconds with its own exit code 124.
            // The test then fails and goes on to the next kind instead of blocking the whole run.
            result r = shell("timeout 5 " + std::string(ORLESK_CHECK) + " " + dir.path);
            auto took = std::chrono::steady_clock::now() - start;
            // Unlike a missing help.dat, which is only a warning, a help.dat of the wrong kind is
            // an error like the other four, so one text serves for the five names.
            EXPECT_EQ(r.out, std::string(name) + ":0: error: cannot open the file: it is no plain file "
                             "but a folder, a FIFO or a device, which the game refuses as if it were missing\n");
            EXPECT_EQ(r.status, 1);
            // Stricter than the timeout: a checker that waited for a while and then gave the right
            // answer would still fail here.
            EXPECT_LT(took, std::chrono::seconds(1));
        }
    }
}

// The ground under the fault table: if this world drew a report, rows that leave the same file
// alone would show that report as well and fail with it.
TEST(Check, CleanWorldIsQuiet)
{
    world_dir dir(clean_world());
    result r = run(dir.path);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Check, BundledWorldIsClean)
{
    // Standard error is added to the captured text, so that a message there also breaks the
    // comparison with the empty string.
    result r = run(std::string(ORLESK_DATA) + " 2>&1");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

// A carriage return taken as part of a line would show up here, for instance as a byte in a
// synonym that no typed word can match, or as text after a row of numbers.
TEST(Check, CarriageReturnLineEndsAreLineEnds)
{
    files world = clean_world();
    // The loop binds references, so the bodies are changed inside the map itself, help.dat
    // included.
    for (auto &[name, body] : world)
        body = crlf(body);
    world_dir dir(world);
    result r = run(dir.path);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

// Tests the command without a DIR argument in two worlds, because silence alone would not prove
// that the current folder was read.
TEST(Check, CurrentFolderByDefault)
{
    world_dir clean(clean_world());
    // The cd happens in the shell started for this command and leaves the test program's own
    // folder as it was.
    result r = shell("cd " + clean.path + " && " + ORLESK_CHECK);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    files world = clean_world();
    // Erasing the entry leaves no file, with the same effect as the MISSING body.
    world.erase("ways.dat");
    world_dir broken(world);
    r = shell("cd " + broken.path + " && " + ORLESK_CHECK);
    // The report names the bare file and not the folder, so it is the same text as in the fault
    // table, where the folder is given.
    EXPECT_EQ(r.out, "ways.dat:0: error: cannot open the file (missing or unreadable)\n");
    EXPECT_EQ(r.status, 1);
}

// Compares a whole drawing, so that the order of nodes and edges and the escapes are fixed as
// well.
TEST(Map, ThreeRoomsWhole)
{
    files world = clean_world();
    // The quotes and the backslash have a meaning inside a DOT label and must come out escaped.
    // The note after "~ one-way:" belongs to the separator and must not reach the label of room 3,
    // which shows only the room's first line.
    world["room.dat"] = "~\nThe square.\nA wide square.\n~\nThe \"old\" chapel.\n"
                        "~ one-way: the chute\nThe tower top \\ roof.\n~\n_\n";
    // North and south a pair, east from 1 with no way back, a chute from 3
    // down to 2 with none either, a blocked exit up from 2.
    world["ways.dat"] = "2,0,0,3,0,0,\n0,1,0,0,200,0,\n0,0,0,0,0,2,\n";
    world_dir dir(world);
    // The east exit without a way back draws a warning on standard error; it is thrown away here
    // so that it does not mix with the test run's own output.
    result r = run("--map " + dir.path + " 2>/dev/null");
    // The pair 1 north and 2 south becomes the single edge n/s. East from 1 and down from 3 have
    // no way back and are dashed; the one-way mark of room 3 silences its warning but does not
    // change the line. The exit of value 200 needs a target although no room 200 exists, so the
    // extra node "flee" stands in for it.
    EXPECT_EQ(r.out,
              "digraph world {\n"
              "  node [shape=box];\n"
              "  r1 [label=\"1: The square.\\n(start)\", peripheries=2];\n"
              "  r2 [label=\"2: The \\\"old\\\" chapel.\\n(donations)\", style=filled, fillcolor=lightgrey];\n"
              "  r3 [label=\"3: The tower top \\\\ roof.\"];\n"
              "  flee [label=\"200: taken only when fleeing\", shape=octagon, color=red, fontcolor=red];\n"
              "  r1 -> r2 [label=\"n/s\"];\n"
              "  r1 -> r3 [label=\"east\", style=dashed];\n"
              "  r2 -> flee [label=\"up\", style=dotted, color=red, fontcolor=red];\n"
              "  r3 -> r2 [label=\"down\", style=dashed];\n"
              "}\n");
    // A world that has warnings but no errors still gives exit code 0 with a map.
    EXPECT_EQ(r.status, 0);
}

// Each exit is drawn once: paired with the opposite direction back when
// there is one, else with any other exit back, else alone.
TEST(Map, PassagesBothWaysAreOneEdge)
{
    files world = clean_world();
    // 1 and 2: north/south and up/down, and west with its way back taken;
    // 2 and 3: a bent passage, east from 2 and north back from 3; 3 loops
    // west onto itself.
    world["ways.dat"] = "2,0,2,0,2,0,\n0,1,0,3,0,1,\n2,0,3,0,0,0,\n";
    world_dir dir(world);
    result r = run("--map " + dir.path + " 2>/dev/null");
    std::string edges;
    // For each arrow, takes the line around it: from behind the previous line end up to and
    // including the next one. Node lines hold no arrow and drop out, which leaves the edges in the
    // order they were drawn. The first line of the output has no arrow, so there is a line end to
    // find before each edge.
    for (size_t at = r.out.find(" -> "); at != std::string::npos; at = r.out.find(" -> ", at + 1))
        edges += r.out.substr(r.out.rfind('\n', at) + 1, r.out.find('\n', at) - r.out.rfind('\n', at));
    // The edges follow the room numbers and, within a room, the order of the columns: north, west,
    // then up for room 1. The loop of room 3 shows that a room leading to itself is drawn once.
    EXPECT_EQ(edges,
              "  r1 -> r2 [label=\"n/s\"];\n"
              "  r1 -> r2 [label=\"west\"];\n"
              "  r1 -> r2 [label=\"u/d\"];\n"
              "  r2 -> r3 [label=\"e/n\"];\n"
              "  r3 -> r3 [label=\"west\"];\n");
}

// In a world of 200 rooms the exit to room 200 is still a blocked one, so
// it and the way back from 200 are no passage both ways.
TEST(Map, BlockedExitIsNoPassage)
{
    // Both files must be replaced together: 200 rooms with the three rows of the clean world would
    // draw errors about missing rows.
    files world = clean_world();
    world["room.dat"] = rooms(200);
    world["ways.dat"] = chain(200);
    world_dir dir(world);
    result r = run("--map " + dir.path + " 2>/dev/null");
    // An ordinary pair just below the limit, as a contrast: rooms 198 and 199 lead to each other
    // by 199 and 198, neither of which has a special meaning.
    EXPECT_NE(r.out.find("  r198 -> r199 [label=\"n/s\"];\n"), std::string::npos) << r.out;
    // Here room 200 exists, so the blocked exit points at its node and not at the extra "flee"
    // node that a smaller world gets.
    EXPECT_NE(r.out.find("  r199 -> r200 [label=\"north\", style=dotted, color=red, fontcolor=red];\n"),
              std::string::npos);
    // The way back from 200 to 199 is a normal exit. It must appear as an edge of its own, which
    // it would not if the two had been joined.
    EXPECT_NE(r.out.find("  r200 -> r199 [label=\"south\"];\n"), std::string::npos);
}

TEST(Map, UnreachableRoomSaidAndGreyedAndProblemsOnStandardError)
{
    files world = clean_world();
    // Room 3 leads east to itself only. It therefore counts as having an exit, which avoids the
    // warning about a room without any, but nothing leads to it from room 1.
    world["ways.dat"] = "2,0,0,0,0,0,\n0,1,0,0,0,0,\n0,0,0,3,0,0,\n";
    world_dir dir(world);
    // The two streams are captured by two runs on the same folder, one for each, so that neither
    // can hide text that went to the wrong one.
    result out = run("--map " + dir.path + " 2>/dev/null");
    EXPECT_NE(out.out.find("  r3 [label=\"3: The tower top.\\n(out of reach)\", color=gray, fontcolor=gray];\n"),
              std::string::npos)
        << out.out;
    // The order of the redirections matters: standard error is first sent to the pipe, then
    // standard output is thrown away. The other way round, both would be thrown away and the
    // result would be empty.
    result err = run("--map " + dir.path + " 2>&1 >/dev/null");
    // Exact equality also proves that no part of the map was written to standard error.
    EXPECT_EQ(err.out, "room.dat:7: warning: room 3 cannot be reached on foot from room 1\n");
    EXPECT_EQ(err.status, 0);
}

// The map as text, the same the editor draws, of the whole world; the
// problems still go to standard error.
TEST(Map, AsText)
{
    files world = clean_world();
    // East from 1 to 3 has no way back because row 3 is all zeros, so this world shows a two-way
    // line and a one-way arrow in one small drawing.
    world["ways.dat"] = "2,0,0,3,0,0,\n0,1,0,0,0,0,\n0,0,0,0,0,0,\n";
    world_dir dir(world);
    result r = run("--text-map " + dir.path + " 2>/dev/null");
    // North is upward, so room 2 stands above room 1 with a bar for the passage both ways, and
    // room 3 stands to the right behind an arrow. The key is part of the output.
    EXPECT_EQ(r.out, "From room 1:\n"
                     " [2 The chapel.]\n"
                     "  |\n"
                     " [1 The square. (start)]-->[3 The tower top.]\n"
                     "Key: --- | both ways; --> v ^ one way; X the void; : an exit not drawn;\n"
                     "     u d up, down\n");
    EXPECT_EQ(r.status, 0);
    result err = run("--text-map " + dir.path + " 2>&1 >/dev/null");
    // A search and not a full comparison, since this test is about where the problems go; their
    // wording is fixed in the fault table.
    EXPECT_NE(err.out.find("room 3 has no exits"), std::string::npos) << err.out;
    // The two kinds of map exclude each other: asking for both is a mistake in the command line,
    // with exit code 2.
    EXPECT_EQ(run("--text-map --map " + dir.path + " 2>/dev/null").status, 2);
}

TEST(Map, NoMapWithoutRooms)
{
    files world = clean_world();
    world.erase("room.dat");
    world_dir dir(world);
    result r = run("--map " + dir.path + " 2>/dev/null");
    // Nothing at all may be written, not even the opening line of a graph, so a tool reading the
    // map gets no half drawing. The missing file counts as an error, hence the exit code 1 below.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

TEST(CommandLine, HelpVersionAndMistakes)
{
    result help = run("--help");
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can only match at the very start, so this tests a prefix
    // without scanning the rest. The help text after the first line is free to change.
    EXPECT_EQ(help.out.rfind("Usage: orlesk-check [--map | --text-map] [DIR]\n", 0), 0u) << help.out;
    result version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("orlesk-check ", 0), 0u);
    // A bad option is named as the game names one, with the usage line.
    result bad = run("-x 2>&1");
    // Code 2 stands for a call that could not be carried out as given, apart from 1 for errors
    // found in a world; scripts can tell the two apart.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "orlesk-check: unknown option '-x'\n"
                       "Usage: orlesk-check [--map | --text-map] [DIR]\n"
                       "       orlesk-check --play TRANSCRIPT [--update] [DIR]\n"
                       "       orlesk-check --help | --version\n");
    // The calls from here on each get one thing wrong: an unknown long option, a folder that does
    // not exist, two folders, --update without --play, and --play without a transcript.
    EXPECT_EQ(run("--frobnicate 2>/dev/null").status, 2);
    EXPECT_EQ(run("/nonexistent/world 2>/dev/null").status, 2);
    EXPECT_EQ(run(". . 2>/dev/null").status, 2);
    EXPECT_EQ(run("--update . 2>/dev/null").status, 2);
    EXPECT_EQ(run("--play 2>/dev/null").status, 2);
}

// ---- transcripts ----

// The start of a game for a new character on a pipe: the keys it waits
// for, the name, and the key after it.
const char *const NEWGAME = ">\n>\n> Tester\n>\n";

// A transcript in the world's folder: typed lines, directives and comments,
// its expected lines filled in by --update.
struct played {
    // Must be declared before path: members are initialised in the order of their declaration, and
    // path is built from dir.path.
    world_dir dir;
    // The transcript lies in the world's own folder, so it is removed together with the world.
    std::string path;
    // Writes the world first and then the typed lines. The transcript has no expected output yet,
    // so a test normally calls play with --update before it compares.
    played(const files &world, const std::string &typed) : dir(world), path(dir.path + "/walk.txt")
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the checker is started.
        std::ofstream(path) << typed;
    }
    // Reads the file anew on each call, because --update rewrites it behind this object's back.
    std::string text() const { return read_file(path); }
    void write(const std::string &t) const { std::ofstream(path) << t; }
    // Replaces one world file after the recording, to see how the old transcript fares in the
    // changed world.
    void change(const std::string &file, const std::string &body) const
    {
        std::ofstream(dir.path + "/" + file) << body;
    }
    // With no options this compares the game with the recorded output; with "--update" it records.
    // Standard error is included, so that complaints about the transcript itself can be compared
    // too.
    result play(const std::string &opts = "") const
    {
        return run("--play " + path + " " + opts + " " + dir.path + " 2>&1");
    }
};

// The lines of a text that are not expected output.
std::string directives(const std::string &text)
{
    // Lets a test show that recording changed nothing the builder wrote. An output line that
    // begins with one of these signs is stored behind a backslash, so it is not mistaken for a
    // directive here. Each line gets a line end, whether or not the last one had it.
    std::string d;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && (l[0] == '>' || l[0] == '#' || l[0] == '@'))
            d += l + "\n";
    return d;
}

// The 1-based number of the first line of text that is `line`.
int lineof(const std::string &text, const std::string &line)
{
    // Used to build the expected position in a report. Asking the recorded text avoids fixed
    // numbers that would shift with each change to the game's opening.
    std::istringstream in(text);
    int n = 1;
    // The whole line must be equal, so "> n" does not match a longer typed line. The count goes up
    // only after a line that failed to match.
    for (std::string l; std::getline(in, l); n++)
        if (l == line)
            return n;
    // No line has the number 0, so a text that is absent gives an expected report that cannot
    // match.
    return 0;
}

// Follows NEWGAME and starts in room 1. The comment in the middle must survive recording, and the
// wait lets game time pass between two steps.
const char *const WALK = "# Round the square.\n"
                         "> look\n"
                         "# to the chapel and back\n"
                         "> n\n"
                         "> s\n"
                         "@wait 8\n"
                         "> e\n";

// The basic round: record, check what was written, then play again unchanged and expect silence.
TEST(Transcript, RecordedByUpdateThenPasses)
{
    played t(tiny_world(), std::string(NEWGAME) + WALK);
    result u = t.play("--update");
    // An update names the number of outputs it changed. The transcript held typed lines alone, so
    // each output the game gave counts as a change.
    EXPECT_EQ(u.out, t.path + ": 9 outputs updated\n");
    EXPECT_EQ(u.status, 0);
    std::string text = t.text();
    // Recording may add output lines only; the typed lines, comments and waits must come back in
    // the same order.
    EXPECT_EQ(directives(text), directives(std::string(NEWGAME) + WALK));
    // The typed line stands for its echo; the prompt ends the output.
    EXPECT_NE(text.find("# to the chapel and back\n"
                        "> n\n"
                        "The chapel.\n"
                        "Donations land here.\n"
                        "\n"
                        "<27hp 90m 79mv leader: 100%>\n"
                        "> s\n"),
              std::string::npos)
        << text;
    result r = t.play();
    // A transcript that agrees with the game prints nothing, as a clean world does.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    // The folder's own player file is neither used nor written.
    EXPECT_EQ(read_file(t.dir.path + "/player.dat"), tiny_world()["player.dat"]);
}

TEST(Transcript, AWordChangedIsShownAsADiff)
{
    played t(tiny_world(), std::string(NEWGAME) + WALK);
    // The recording must be made while the world is still whole, or the change below would be
    // recorded as correct.
    t.play("--update");
    files w = tiny_world();
    // One word differs in the text of room 2. The walk enters that room once, at "> n", so just
    // one of the recorded outputs can fail.
    t.change("room.dat", "~\nThe square.\nA wide square.\n~\nThe chapel.\nDonations fall here.\n"
                         "~\nThe tower top.\n~\n_\n");
    result r = t.play();
    EXPECT_EQ(r.status, 1);
    // The heading gives the typed line and its place in the transcript, while the numbers in the
    // @@ line count within that one output: two text lines, an empty one and the prompt make 4 on
    // both sides.
    EXPECT_EQ(r.out, t.path + ":" + std::to_string(lineof(t.text(), "> n")) + ": > n\n"
                     "--- expected\n"
                     "+++ got\n"
                     "@@ -1,4 +1,4 @@\n"
                     " The chapel.\n"
                     "-Donations land here.\n"
                     "+Donations fall here.\n"
                     " \n"
                     " <27hp 90m 79mv leader: 100%>\n");
}

TEST(Transcript, AnExitRemovedFailsAtTheWalkAndUpdateMendsIt)
{
    played t(tiny_world(), std::string(NEWGAME) + WALK);
    t.play("--update");
    // Kept because the update further down rewrites the file, and the expected line number and the
    // directives are those from before it.
    std::string before = t.text();
    // Only the fourth value of row 1, the east exit, is set to 0; north and south still work, so
    // the walk passes until "> e".
    t.change("ways.dat", "2,0,0,0,0,0,\n0,1,0,0,0,0,\n0,0,1,0,0,0,\n");
    result r = t.play();
    EXPECT_EQ(r.status, 1);
    // Two places differ: the refusal instead of the room, and the prompt. The refused step costs
    // no movement point, so the prompt shows 80mv where the recording had 79mv. The empty line
    // between them agrees and is shown as context.
    EXPECT_EQ(r.out, t.path + ":" + std::to_string(lineof(before, "> e")) + ": > e\n"
                     "--- expected\n"
                     "+++ got\n"
                     "@@ -1,3 +1,3 @@\n"
                     "-The tower top.\n"
                     "+Alas, you cannot go that way...\n"
                     " \n"
                     "-<27hp 90m 79mv leader: 100%>\n"
                     "+<27hp 90m 80mv leader: 100%>\n");
    result u = t.play("--update");
    // Only the differing output is replaced and counted, which shows that the earlier ones were
    // left alone.
    EXPECT_EQ(u.out, t.path + ": 1 output updated\n");
    EXPECT_EQ(directives(t.text()), directives(before));
    r = t.play();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    // Nothing to change: the file is left as it is.
    u = t.play("--update");
    // Silence is the sign that nothing was updated, in contrast to the message with a count.
    EXPECT_EQ(u.out, "");
}

// Heartbeats, wandering NPCs and a fight: the clock and the seed are the
// transcript's, so two runs give the same game.
TEST(Transcript, SameGameOnEveryRun)
{
    files w = tiny_world();
    nd guard, rat;
    // Placed in room 1, where the player starts, and with mobility 0, so he is sure to be there
    // when the fight is asked for.
    guard.room = 1, guard.mobility = 0, guard.title = "A guard is here.", guard.small = "a guard";
    guard.syn = {"guard", "null", "null", "warden"};
    // Three rats in random rooms that may wander give the random numbers something to decide in
    // placement and movement.
    rat.count = 3, rat.room = 0, rat.mobility = 1, rat.title = "A rat is here.", rat.small = "a rat";
    rat.syn = {"rat", "null", "null", "rodent"};
    w["npc.dat"] = npcfile({guard, rat});
    // The waits let the rats move before and after the fight, and fleeing adds one more random
    // choice.
    std::string typed = std::string(NEWGAME) + "@wait 40\n> look\n> kill guard\n@wait 10\n> flee\n"
                        "@wait 60\n> look\n";
    // Two worlds with the same files in different folders, so a game that depended on the path or
    // on the time of its start would record two different texts.
    played a(w, typed), b(w, typed);
    a.play("--update");
    b.play("--update");
    EXPECT_EQ(a.text(), b.text());
    // Equal texts would prove little if nothing random had happened, so these checks make sure
    // that an NPC did move and that the flight took place.
    EXPECT_NE(a.text().find(" has departed "), std::string::npos) << a.text();
    EXPECT_NE(a.text().find("You flee "), std::string::npos) << a.text();
    EXPECT_NE(a.text().find("> kill guard\n"), std::string::npos);
    // Replaying must agree with recording as well, not only one recording with another.
    EXPECT_EQ(a.play().out, "");
}

// Output lines that would read as directives are escaped and read back.
TEST(Transcript, OutputThatLooksLikeADirective)
{
    files w = tiny_world();
    // Room 1 now has a line for each sign that means something in a transcript, the escape sign
    // itself among them.
    w["room.dat"] = "~\nThe square.\n# a sign\n> an arrow\n@ at\n\\ a slash\n~\nThe chapel.\n~\n"
                    "The tower top.\n~\n_\n";
    played t(w, std::string(NEWGAME) + "> look\n");
    t.play("--update");
    // The backslash is doubled for the same reason the others get one: otherwise a real output
    // line beginning with a backslash could not be told from an escaped one when it is read back.
    EXPECT_NE(t.text().find("> look\nThe square.\n\\# a sign\n\\> an arrow\n\\@ at\n\\\\ a slash\n"),
              std::string::npos)
        << t.text();
    EXPECT_EQ(t.play().out, "");
}

TEST(Transcript, StartsFromANamedPlayerFile)
{
    files w = tiny_world();
    // The saved character stands in the world's folder next to the transcript, under a name other
    // than player.dat, so that it can only be reached by being named.
    w["hero.dat"] = "Hero\nthe Swordpupil\n27,90,80,0,0,20000,1\n";
    // With a saved character the game does not ask for a name, so there are three plain keys and
    // no typed name as in NEWGAME. The save command is there for the last check of this test.
    played t(w, "@player hero.dat\n>\n>\n>\n> save\n> score\n");
    t.play("--update");
    EXPECT_NE(t.text().find("Hero"), std::string::npos) << t.text();
    EXPECT_EQ(t.text().find("What is your name?"), std::string::npos) << t.text();
    EXPECT_EQ(t.play().out, "");
    // Although "save" was typed in both runs, the named file is unchanged, so a replay starts from
    // the same character each time.
    EXPECT_EQ(read_file(t.dir.path + "/hero.dat"), w["hero.dat"]);
}

// One transcript that must be refused or fail, with the words that the report must contain.
struct badscript {
    const char *name;
    std::string text;
    // 2 when the transcript itself cannot be used, 1 when it was played and the game did not
    // follow it.
    int status;
    std::string said;  // after the transcript's path
};

TEST(Transcript, MistakesAreNamedWithTheirLine)
{
    const badscript table[] = {
        {"unknown directive", ">\n@sleep 3\n", 2,
         ":2: unknown directive @sleep (there are @wait N and @player FILE; an output line "
         "beginning with @ is written \\@)\n"},
        {"wait without seconds", "@wait\n", 2,
         ":1: @wait takes a number of seconds from 1 to 86400, as in \"@wait 8\"\n"},
        {"wait too long", "@wait 86401\n", 2,
         ":1: @wait takes a number of seconds from 1 to 86400, as in \"@wait 8\"\n"},
        {"player after output", "Some output\n@player p.dat\n", 2,
         ":2: @player names the character once, at the top, before the game's first output\n"},
        {"missing player file", "@player nobody.dat\n", 2, ":1: cannot read the player file "},
        {"lines after the game ended", std::string(NEWGAME) + "> quit\n> look\n", 1,
         ": > look: the game had ended before this line\n"},
        // --update would take it for output and put the game's in its place.
        {"typed line without its space", std::string(NEWGAME) + ">look\n", 2,
         ":5: a typed line is written \"> look\", with a space after >; an output line beginning "
         "with > is written \\>\n"},
        {"binary junk", std::string("@\x1b[2J\x07") + std::string(100, 'x') + "\n", 2,
         ":1: unknown directive @?[2J?xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx... (there are"},
    };
    for (const badscript &b : table) {
        SCOPED_TRACE(b.name);
        played t(tiny_world(), b.text);
        // The row with status 1 has to be recorded first. Without that, the missing expected
        // outputs would be reported before the line after "quit" is reached.
        if (b.status == 1)
            t.play("--update");
        result r = t.play();
        EXPECT_EQ(r.status, b.status);
        // Complaints about the transcript start with the program's name; a failed play starts with
        // the transcript's path, like the diffs.
        std::string prefix = b.status == 2 ? "orlesk-check: " + t.path : t.path;
        EXPECT_EQ(r.out.find(prefix + ":"), 0u) << r.out;
        // Searched for and not compared whole, since some of the expected texts are only the
        // beginning of a message, such as the one followed by the player file's path.
        EXPECT_NE(r.out.find(b.said), std::string::npos) << r.out;
        // Neither a refusal nor a recording may lose or alter what the builder typed.
        EXPECT_EQ(directives(t.text()), directives(b.text));
    }
}

// A transcript as a builder's editor or keyboard may leave it: CR LF line
// ends (kept when it is rewritten), no line end at the end, a NUL typed
// (Ctrl-@), which the game ignores.
TEST(Transcript, TheFileAsItComes)
{
    // The NUL is added as a std::string of length 1, because a NUL inside a plain literal would
    // end the text there. The last line has no line end on purpose.
    played t(tiny_world(), ">\r\n>\r\n> Tester\r\n>\r\n# a comment\r\n> lo" + std::string(1, '\0') +
                               "ok\r\n> n");
    EXPECT_EQ(t.play("--update").status, 0);
    std::string text = t.text();
    // The first line feed must stand directly behind the first carriage return.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    size_t lf = 0, crlf = 0;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n')
            (i > 0 && text[i - 1] == '\r' ? crlf : lf)++;
    EXPECT_EQ(lf, 0u) << text;
    // The input had seven lines, so more than ten shows that the recorded output lines got the
    // same line ends, not just the typed ones.
    EXPECT_GT(crlf, 10u);
    // The game echoes the line without the NUL: its echo is output, and
    // the room's first line is whole.
    EXPECT_NE(text.find("ok\r\nlook\r\nThe square.\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("> n\r\nThe chapel.\r\n"), std::string::npos) << text;
    // The expected text ends in a line end although the input did not: output was recorded after
    // "> n", so that line had to be closed first. Splitting drops only the line feed, so the
    // carriage returns are compared here too.
    EXPECT_EQ(directives(text), directives(">\r\n>\r\n> Tester\r\n>\r\n# a comment\r\n> lo" +
                                           std::string(1, '\0') + "ok\r\n> n\r\n"));
    result r = t.play();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    // A folder is no transcript.
    result d = run("--play " + t.dir.path + " " + t.dir.path + " 2>&1");
    // Opening a folder can succeed on some systems and fail only at the first read, so this case
    // is tested apart from a file that does not exist.
    EXPECT_EQ(d.out, "orlesk-check: " + t.dir.path + ": cannot read the transcript: Is a directory\n");
    EXPECT_EQ(d.status, 2);
}

// A world that cannot be loaded is reported in the checker's usual form and with code 1, not as a
// fault of the transcript or as a diff against an empty game.
TEST(Transcript, AWorldTheGameCannotLoad)
{
    files w = tiny_world();
    w.erase("ways.dat");
    played t(w, std::string(NEWGAME));
    result r = t.play();
    // Compared whole: no output of the game and no line of the transcript may follow the report.
    EXPECT_EQ(r.out, "ways.dat:0: error: cannot open the file (missing or unreadable)\n");
    EXPECT_EQ(r.status, 1);
}

}  // namespace
